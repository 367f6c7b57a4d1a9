/*
 * Drives vd::identity_screen with scripted keys and checks both what it draws on the console and
 * which bytes it changes in the fixture's record_. A test prepares record_, hands the screen and
 * its keys to run, then reads the console or compares the record. Scripts without Esc leave the
 * screen standing and expect false from run, while scripts ending in Esc leave it and expect true.
 * The current field is recognised by its colours alone.
 */
#include "editor/screens.h"
#include "platform/console.h"
#include "sub_screen_fixture.h"
#include "tests/support/record_offsets.h"

namespace {

using namespace subtest;

constexpr std::size_t kPortrait = vd::rec::kPortrait;

// The field's first label character carries the field's colours.
int highlighted_field() {
    std::vector<Cell> fields;
    // Rows are pushed from the top down, so the index that comes back is the field number: the
    // Race label in row 2 is field 1.
    for (int row = 1; row <= 5; ++row) fields.push_back({1, row});
    return highlighted(fields);
}

class IdentityTest : public SubScreenTest {
  protected:
    void set_identity(std::uint8_t portrait, std::uint8_t race, std::uint8_t gender,
                      std::uint8_t cls, std::uint8_t rank) {
        auto& r = record_;
        r[vd::rec::kPortrait] = portrait;
        r[vd::rec::kRace] = race;
        r[vd::rec::kGender] = gender;
        r[vd::rec::kClass] = cls;
        r[vd::rec::kRank] = rank;
    }
};

TEST_F(IdentityTest, DrawsFieldsWithNamesAndTheThreeLists) {
    set_identity(12, 7, 1, 13, 3);
    ASSERT_FALSE(run(vd::identity_screen, {}));
    EXPECT_EQ(platform::row_text(1, 1, 20), "Portrait: 12        ");
    EXPECT_EQ(platform::row_text(2, 1, 20), "    Race: 7 (Dracon)");
    EXPECT_EQ(platform::row_text(3, 1, 20), "  Gender: 1 (Female)");
    EXPECT_EQ(platform::row_text(4, 1, 20), "   Class: 13 (Ninja)");
    EXPECT_EQ(platform::row_text(5, 1, 20), "    Rank: 3         ");

    // In the race and class lists entry n stands in row 3 + n, so race 10 is in row 13 and class
    // 13 in row 16. A further class would land in row 17, which has to stay blank.
    EXPECT_EQ(text_at(40, 2, 6), "Races:");
    EXPECT_EQ(text_at(42, 3, 9), " 0) Human");
    EXPECT_EQ(text_at(42, 13, 8), "10) Mook");
    EXPECT_EQ(text_at(40, 15, 8), "Genders:");
    EXPECT_EQ(text_at(42, 16, 8), " 0) Male");
    EXPECT_EQ(text_at(42, 17, 10), " 1) Female");
    EXPECT_EQ(text_at(60, 2, 8), "Classes:");
    EXPECT_EQ(text_at(62, 3, 11), " 0) Fighter");
    EXPECT_EQ(text_at(62, 16, 9), "13) Ninja");
    EXPECT_EQ(platform::row_text(17, 62, 80), std::string(19, ' '));  // no 15th class
    EXPECT_EQ(platform::attr_at(42, 3), kNormalAttr);

    EXPECT_EQ(platform::row_trimmed(25),
              " ESC-Exit/Save   Enter-Edit Value   Arrows-move   F1-HELP");
    EXPECT_EQ(platform::attr_at(2, 25), kLegendAttr);
    EXPECT_EQ(highlighted_field(), 0);
}

TEST_F(IdentityTest, NumbersWithoutANameShowAQuestionMark) {
    struct Case {
        std::uint8_t race, gender, cls;
        const char* race_row;
        const char* gender_row;
        const char* class_row;
    };
    // Race 10 still has a name; race 11, gender 2 and class 14 are the first numbers past their
    // lists. 255 is the largest value a byte holds, so the name lookup has to cope with the whole
    // range.
    const Case cases[] = {
        {10, 0, 0, "    Race: 10 (Mook)", "  Gender: 0 (Male)", "   Class: 0 (Fighter)"},
        {11, 2, 14, "    Race: 11 (?)", "  Gender: 2 (?)", "   Class: 14 (?)"},
        {255, 255, 255, "    Race: 255 (?)", "  Gender: 255 (?)", "   Class: 255 (?)"},
    };
    for (const Case& c : cases) {
        set_identity(0, c.race, c.gender, c.cls, 0);
        ASSERT_FALSE(run(vd::identity_screen, {}));
        EXPECT_EQ(trimmed_text(2, 1, 39), c.race_row);
        EXPECT_EQ(trimmed_text(3, 1, 39), c.gender_row);
        EXPECT_EQ(trimmed_text(4, 1, 39), c.class_row);
    }
}

TEST_F(IdentityTest, EditsStoreTheLowEightBitsInTheFieldsOwnByte) {
    struct Case {
        int field;
        std::string text;
        std::uint8_t stored;
    };
    // The stored byte is the typed number modulo 256: 300 - 256 = 44, 256 gives 0 and -1 gives
    // 255. Empty text and text with no number in it give 0.
    const Case cases[] = {
        {0, "256", 0},  {4, "300", 44}, {1, "255", 255}, {2, "1", 1},
        {3, "-1", 255}, {1, "", 0},     {3, "99", 99},   {2, "abc", 0},
    };
    for (const Case& c : cases) {
        // A fresh pattern for each case keeps the previous edit out of the comparison. Comparing
        // the whole record also catches a write that spills into a neighbouring byte.
        record_ = patterned_record();
        vd::CharacterRecord expected = record_;
        // The five fields are consecutive bytes from kPortrait in screen order, so the field
        // number is also the byte offset.
        expected[kPortrait + c.field] = c.stored;
        std::vector<int> keys = repeat(key::kDown, c.field);
        keys.push_back(key::kEnter);
        for (int k : typed(c.text)) keys.push_back(k);
        keys.push_back(key::kEsc);
        ASSERT_TRUE(run(vd::identity_screen, keys)) << c.text;
        EXPECT_EQ(record_, expected) << "field " << c.field << " text " << c.text;
    }
}

TEST_F(IdentityTest, TheRedrawAfterAnEditShowsTheNewName) {
    set_identity(0, 0, 0, 0, 0);
    // No Esc follows the edit, so the redrawn screen is still there to be read.
    ASSERT_FALSE(run(vd::identity_screen,
                     keys_then({key::kDown, key::kEnter}, {key::kCtrlY, '8', key::kEnter})));
    EXPECT_EQ(trimmed_text(2, 1, 39), "    Race: 8 (Felpurr)");
    EXPECT_EQ(highlighted_field(), 1);
}

TEST_F(IdentityTest, OnlyEnterOpensTheEditor) {
    const vd::CharacterRecord before = record_;
    // The '5' before the first Enter must be ignored. The two Enters then open the editor and
    // close it again with the value untouched.
    ASSERT_TRUE(
        run(vd::identity_screen, {'5', key::kEnter, key::kEnter, key::kF5, 'x', key::kEsc}));
    EXPECT_EQ(record_, before);
}

TEST_F(IdentityTest, UpAndDownWrapOverTheFiveFields) {
    struct Case {
        int start;
        int key;
        int end;
    };
    const Case cases[] = {
        {0, key::kUp, 4},   {4, key::kDown, 0}, {2, key::kUp, 1},
        {1, key::kDown, 2}, {3, key::kLeft, 3}, {3, key::kRight, 3},
    };
    for (const Case& c : cases) {
        // The screen starts on field 0, so c.start presses of Down reach the starting field before
        // the key under test.
        ASSERT_FALSE(run(vd::identity_screen, keys_then(repeat(key::kDown, c.start), {c.key})));
        EXPECT_EQ(highlighted_field(), c.end) << "start " << c.start << " key " << c.key;
    }
}

TEST_F(IdentityTest, HelpPageAndEscLeaveTheWholeScreenWindow) {
    ASSERT_FALSE(run(vd::identity_screen, {key::kF1}));
    EXPECT_EQ(platform::row_trimmed(1), "F1 - help screen");
    EXPECT_EQ(platform::row_trimmed(2),
              "  Ctrl-Z - Undo the last change (again: the one before); Ctrl-Y - redo it");
    EXPECT_EQ(platform::row_trimmed(5),
              "-- Hit any Key to continue --     (Alt+1 .. Alt+0 work as F1 .. F10)");

    // The 'q' only dismisses the help page; the redraw must keep field 1 current, and Esc then
    // leaves.
    ASSERT_TRUE(run(vd::identity_screen, {key::kDown, key::kF1, 'q', key::kEsc}));
    EXPECT_EQ(highlighted_field(), 1);
    EXPECT_EQ(platform::attr_at(40, 25), kHighlightAttr);
    EXPECT_EQ(con::window_top(), 1);
    EXPECT_EQ(con::window_bottom(), 25);
}

}  // namespace
