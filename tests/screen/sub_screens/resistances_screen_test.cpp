/*
 * Drives vd::resistances_screen with scripted keys over two columns of 13 one-byte values, the
 * base and the current resistances in record_. Tests number the fields 0 to 25, down the left
 * column and then the right. field_cell turns that number into a screen position and field_offset
 * into a byte of the record, so the two mappings have to agree. As long as a script has no Esc the
 * screen stays up to be read, and run is expected to give false.
 */
#include <algorithm>
#include <cstring>

#include "editor/screens.h"
#include "platform/console.h"
#include "sub_screen_fixture.h"
#include "tests/support/record_offsets.h"

namespace {

using namespace subtest;

constexpr std::size_t kBase = vd::rec::kBaseResistances;
constexpr std::size_t kCurrent = vd::rec::kCurrentResistances;
constexpr std::uint8_t kTitleAttr = 0x0E;  // 14 on 0

// Field f: base resistance f (column 3) or current resistance f - 13 (column 23).
Cell field_cell(int f) {
    // Field 14, for example, lies in column 23, row 4 + 14 % 13 = 5, beside field 1.
    return {f < 13 ? 3 : 23, 4 + f % 13};
}

int highlighted_field() {
    std::vector<Cell> cells;
    // Cells are pushed in field order, so the index found is the field number.
    for (int f = 0; f < 26; ++f) cells.push_back(field_cell(f));
    return highlighted(cells);
}

std::size_t field_offset(int f) {
    // Each column has its own block in the record; field 25 is byte 12 of the current block.
    return f < 13 ? kBase + f : kCurrent + f - 13;
}

class ResistancesTest : public SubScreenTest {
  protected:
    void set_name(const char* name) {
        // The eight bytes are cleared first, so a short name ends in zeros. A name of eight
        // letters fills them all and has no terminator; longer ones are cut.
        std::memset(&record_[0], 0, 8);
        std::memcpy(&record_[0], name, std::min<std::size_t>(8, std::strlen(name)));
    }
};

TEST_F(ResistancesTest, DrawsTitlesAndBothColumns) {
    set_name("BOB");
    // The values tell row and column apart: row 11 holds r = 7, so it must show 7 on the left and
    // 207 on the right.
    for (int r = 0; r < 13; ++r) {
        record_[kBase + r] = static_cast<std::uint8_t>(r);
        record_[kCurrent + r] = static_cast<std::uint8_t>(200 + r);
    }
    ASSERT_FALSE(run(vd::resistances_screen, {}));
    EXPECT_EQ(platform::row_trimmed(1), "NAME: BOB - Edit Resistances");
    EXPECT_EQ(platform::attr_at(1, 1), kTitleAttr);
    EXPECT_EQ(platform::attr_at(40, 1), kNormalAttr);  // only the text is on black
    EXPECT_EQ(text_at(1, 3, 17), "Base Resistances:");
    EXPECT_EQ(text_at(20, 3, 20), "Current Resistances:");
    EXPECT_EQ(platform::attr_at(20, 3), kTitleAttr);

    EXPECT_EQ(trimmed_text(4, 1, 40), "       Fire : 0            Fire : 200");
    EXPECT_EQ(trimmed_text(11, 1, 40), "         ?? : 7              ?? : 207");
    EXPECT_EQ(trimmed_text(16, 1, 40), "      Death : 12          Death : 212");
    EXPECT_EQ(trimmed_text(7, 3, 22), "Paralysis : 3");
    EXPECT_EQ(trimmed_text(14, 23, 40), "LifeForce : 210");
    EXPECT_EQ(platform::row_trimmed(17), "");

    EXPECT_EQ(platform::row_trimmed(25),
              " ESC-Exit/Save   Enter-Edit Value   Arrows-move   F1-HELP");
    EXPECT_EQ(platform::attr_at(2, 25), kLegendAttr);
    EXPECT_EQ(highlighted_field(), 0);
}

TEST_F(ResistancesTest, AnEightLetterNameEndsAtItsEighthByte) {
    set_name("ABCDEFGH");
    // The letter right after the name would show up in the title if reading ran past the eighth
    // byte.
    record_[8] = 'Z';
    ASSERT_FALSE(run(vd::resistances_screen, {}));
    EXPECT_EQ(platform::row_trimmed(1), "NAME: ABCDEFGH - Edit Resistances");
}

TEST_F(ResistancesTest, MovesSwitchColumnsAndWrap) {
    struct Case {
        int start;
        int key;
        int end;
    };
    // Left and Right both come to (field + 13) % 26, which changes the column and keeps the row:
    // from 25, 38 - 26 = 12. Up and Down run through all 26 fields, so Down from 12 goes to the
    // top of the right column and Up from 0 to field 25.
    const Case cases[] = {
        {1, key::kRight, 14}, {14, key::kLeft, 1}, {0, key::kLeft, 13},  {0, key::kUp, 25},
        {12, key::kDown, 13}, {25, key::kDown, 0}, {13, key::kRight, 0}, {25, key::kRight, 12},
        {12, key::kLeft, 25}, {13, key::kUp, 12},  {5, key::kF5, 5},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(run(vd::resistances_screen, keys_then(repeat(key::kDown, c.start), {c.key})));
        EXPECT_EQ(highlighted_field(), c.end) << "start " << c.start << " key " << c.key;
    }
}

TEST_F(ResistancesTest, EditsStoreTheLowEightBitsWithoutARangeCheck) {
    struct Case {
        int field;
        std::string text;
        std::uint8_t stored;
    };
    // Values wrap modulo 256, so 300 gives 44 and -2 gives 254. Parsing stops at the first
    // character that is not part of a number, so "9x" gives 9. Fields 12 and 13 test both sides of
    // the change of column.
    const Case cases[] = {
        {0, "300", 44}, {0, "255", 255}, {12, "", 0},  {13, "128", 128},
        {25, "256", 0}, {20, "-2", 254}, {7, "9x", 9},
    };
    for (const Case& c : cases) {
        record_ = patterned_record();
        vd::CharacterRecord expected = record_;
        // The rest of the record keeps its pattern, so a write to the wrong column or a
        // neighbouring byte is caught.
        expected[field_offset(c.field)] = c.stored;
        std::vector<int> keys = repeat(key::kDown, c.field);
        keys.push_back(key::kEnter);
        for (int k : typed(c.text)) keys.push_back(k);
        keys.push_back(key::kEsc);
        ASSERT_TRUE(run(vd::resistances_screen, keys)) << c.text;
        EXPECT_EQ(record_, expected) << "field " << c.field << " text " << c.text;
    }
}

TEST_F(ResistancesTest, EditedValueIsShownAfterTheRedraw) {
    // Right goes from field 0 to 13, the current Fire value. The redraw must show the stored byte,
    // 44, and not the typed 300.
    ASSERT_FALSE(run(vd::resistances_screen, keys_then({key::kRight, key::kEnter},
                                                       {key::kCtrlY, '3', '0', '0', key::kEnter})));
    EXPECT_EQ(trimmed_text(4, 23, 40), "     Fire : 44");
    EXPECT_EQ(highlighted_field(), 13);
}

TEST_F(ResistancesTest, OnlyEnterOpensTheEditor) {
    const vd::CharacterRecord before = record_;
    // The digit and F2 come before any editor is open and must do nothing; the two Enters open and
    // close it without a change.
    ASSERT_TRUE(run(vd::resistances_screen, {'7', key::kF2, key::kEnter, key::kEnter, key::kEsc}));
    EXPECT_EQ(record_, before);
}

TEST_F(ResistancesTest, HelpPageThenEscBackToTheWholeScreen) {
    ASSERT_FALSE(run(vd::resistances_screen, {key::kF1}));
    EXPECT_EQ(platform::row_trimmed(1), "F1 - help screen");
    EXPECT_EQ(platform::attr_at(1, 1), kHighlightAttr);  // cleared in the colours of the moment

    // The second F1 dismisses the help page instead of opening it again, so a single Esc is enough
    // to leave.
    ASSERT_TRUE(run(vd::resistances_screen, {key::kF1, key::kF1, key::kEsc}));
    EXPECT_EQ(platform::row_trimmed(3), "Base Resistances:  Current Resistances:");
    EXPECT_EQ(platform::attr_at(80, 25), kHighlightAttr);
    EXPECT_EQ(con::window_top(), 1);
    EXPECT_EQ(con::window_bottom(), 25);
}

}  // namespace
