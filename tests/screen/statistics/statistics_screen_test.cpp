// The statistics screen driven by keys on a headless console: what it draws,
// where the highlight goes, and what each key leaves in the record.
#include "editor/statistics_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/screen_settings.h"
#include "editor/screens.h"
#include "model/character_record.h"
#include "platform/keys.h"
#include "tests/support/record_offsets.h"
#include "tests/support/screen_recorder.h"

namespace {

using vd::test_support::attr;
using namespace vd;

// The two differ only in the second argument, so a field's state can be read from its attribute
// byte alone, whatever text it holds.
constexpr std::uint8_t kNormal = attr(14, 1);
constexpr std::uint8_t kHighlight = attr(14, 3);

// A multiplier of 7 makes neighbouring bytes differ, so a value read from or written to the wrong
// offset shows up. Byte 368 (STRENGTH) becomes 368 * 7 + 3 = 2579, cut to 19, which the safe
// editing cases rely on.
CharacterRecord sample_record() {
    CharacterRecord r{};
    for (std::size_t i = 0; i < r.size(); ++i) r[i] = static_cast<std::uint8_t>(i * 7 + 3);
    const char name[] = "ISELDA";
    // sizeof counts the closing NUL, so bytes 0 to 6 are replaced and the pattern goes on from
    // byte 7.
    std::copy(name, name + sizeof name, r.begin());
    return r;
}

class StatisticsScreenTest : public ::testing::Test {
  protected:
    // Tests with a table of cases call this again for each case, so it has to reset everything a
    // run can change: colours, settings, record and recorder. A fresh recorder also makes the
    // pictures count from 0 again.
    void SetUp() override {
        screen_colours = kDefaultScreenColours;
        settings = {};
        build_statistics_fields();
        record = sample_record();
        display = &vd::test_support::attach_recorder();
    }

    CharacterRecord record{};
    CharacterSettings settings;

    // Runs the screen over the keys and a final Esc.
    void run(const std::vector<int>& keys) {
        // The recorder takes one picture for each key waited for: pictures[i] is the screen just
        // before key i, and the last one is the screen before the final Esc. What that Esc itself
        // changes is in no picture.
        for (int k : keys) display->push_key(k);
        display->push_key(key::kEsc);
        EXPECT_EQ(statistics_screen(record, settings), 0);
        // A key left over would mean that the screen ended before the script did.
        EXPECT_EQ(display->keys_left(), 0u);
    }
    // The field drawn in the highlight colours in a picture; -1 when not exactly one.
    static int highlighted(const vd::test_support::Picture& p) {
        // Only the first cell of each field is looked at, at the position given in the field
        // table, so the table must be built beforehand. A second match gives -1 at once, which
        // catches an old highlight that was not taken away.
        int found = -1;
        for (int i = 0; i < kStatisticsFieldCount; ++i) {
            const FieldDescriptor& d = statistics_fields[i];
            if (p.attr_at(d.column, d.row) == kHighlight) {
                if (found >= 0) return -1;
                found = i;
            }
        }
        return found;
    }
    // The highlight starts on field 0 and Down goes up by one index, so n presses reach field n.
    std::vector<int> downs(int n) { return std::vector<int>(n, key::kDown); }

    vd::test_support::RecordingDisplay* display = nullptr;
};

TEST_F(StatisticsScreenTest, DrawsTheFixedTextsAndEveryField) {
    run({});
    const vd::test_support::Picture& p = display->pictures.at(0);
    EXPECT_EQ(p.text(1, 1, 12), "NAME: ISELDA");
    EXPECT_EQ(p.attr_at(1, 1), attr(14, 0));
    struct Anchor {
        int column, row;
        const char* text;
        std::uint8_t colour;
    };
    const Anchor anchors[] = {
        {1, 11, "--- MISCELANEOUS ---", attr(14, 0)},
        {1, 15, "--- HP & STAMINA ---", attr(14, 0)},
        {1, 20, "--- SPELL POINTS ---", attr(14, 0)},
        {30, 11, "--- SKILLS ---", attr(14, 0)},
        {1, 24, "  ESC-Exit/Save     Enter-Change Stat    Arrows-move   F1-HELP", attr(3, 1)},
        {1, 3, "    STRENGTH: ", kHighlight},
        {1, 10, "       KARMA: ", kNormal},
        {1, 12, "Exp Points: ", kNormal},
        {1, 19, "  MAX Stam: ", kNormal},
        {1, 22, "  MAX Fire: ", kNormal},
        {30, 1, "     Water: ", kNormal},
        {30, 10, "MAX Divine: ", kNormal},
        {30, 12, "Wand & dagger: ", kNormal},
        {30, 23, "    Climbing: ", kNormal},
        {60, 1, "       Scout: ", kNormal},
        {60, 22, "   Kirijitsu: ", kNormal},
    };
    for (const Anchor& a : anchors) {
        const std::string text = a.text;
        // The end column is inclusive, hence the - 1. The blanks inside the quotes are compared
        // too, which pins the alignment of the labels.
        EXPECT_EQ(p.text(a.row, a.column, a.column + static_cast<int>(text.size()) - 1), text);
        EXPECT_EQ(p.attr_at(a.column, a.row), a.colour) << text;
    }
    // Values follow their labels: STRENGTH is byte 368, Exp Points the long at 12.
    const std::string strength = std::to_string(record[368]) + " ";
    // The label fills columns 1 to 14, so the value starts at 15. With 19 stored, columns 15 to 17
    // must read "19 "; the blank rules out a longer number that merely begins with 19.
    EXPECT_EQ(p.text(3, 15, 14 + static_cast<int>(strength.size())), strength);
    // The long is stored low byte first. The top byte is widened to unsigned before the shift, so
    // that a value of 128 or more could not overflow a signed int.
    const std::int32_t exp =
        static_cast<std::int32_t>(record[12] | record[13] << 8 | record[14] << 16 |
                                  static_cast<std::uint32_t>(record[15]) << 24);
    EXPECT_EQ(p.trimmed(12).substr(12, std::to_string(exp).size()), std::to_string(exp));
    EXPECT_TRUE(p.all_attr(25, 1, 80, kNormal)) << "the screen is cleared in the normal colours";
    EXPECT_EQ(p.cursor_shape, platform::CursorShape::hidden);
    EXPECT_EQ(highlighted(p), 0);
}

TEST_F(StatisticsScreenTest, FieldTableBindsTheRecordOffsets) {
    const struct {
        int index;
        int offset;
        int bytes;
    } cases[] = {{0, 368, 1}, {7, 375, 1}, {8, 12, 4},   {10, 20, 4},  {11, 24, 2},  {14, 30, 2},
                 {15, 40, 2}, {26, 62, 2}, {27, 376, 1}, {38, 387, 1}, {39, 388, 1}, {60, 409, 1}};
    // Each offset is checked both through the lookup function and in the table's own descriptor,
    // so the two cannot drift apart. The one-byte fields lie in two runs: index 7 ends at byte 375
    // and index 27 goes on at 376.
    for (const auto& c : cases) {
        EXPECT_EQ(statistics_field_offset(c.index), c.offset) << c.index;
        EXPECT_EQ(statistics_fields[c.index].field.offset(), std::size_t(c.offset)) << c.index;
        EXPECT_EQ(statistics_fields[c.index].field.bytes(), c.bytes) << c.index;
    }
}

struct Jump {
    int start;
    int key;
    int end;
};

TEST_F(StatisticsScreenTest, HighlightMovesAndJumpsColumnsByIndex) {
    using namespace key;
    // Right adds 17 up to field 16 and 22 from 17 to 38; from 39 on it subtracts 39. Left does the
    // reverse. A landing in the first column is held at 16, its last field: 60 - 39 = 21 and 34 -
    // 17 = 17 both end at 16. Up and Down wrap between 0 and 60.
    const Jump jumps[] = {
        {0, kUp, 60},     {60, kDown, 0},   {5, kDown, 6},    {0, kRight, 17},  {16, kRight, 33},
        {17, kRight, 39}, {33, kRight, 55}, {34, kRight, 56}, {38, kRight, 60}, {39, kRight, 0},
        {55, kRight, 16}, {56, kRight, 16}, {60, kRight, 16}, {0, kLeft, 39},   {16, kLeft, 55},
        {17, kLeft, 0},   {27, kLeft, 10},  {33, kLeft, 16},  {34, kLeft, 16},  {38, kLeft, 16},
        {39, kLeft, 17},  {60, kLeft, 38},
    };
    for (const Jump& j : jumps) {
        SetUp();
        // Field 60 is reached by wrapping upwards from 0 with a single key.
        std::vector<int> keys = j.start == 60 ? std::vector<int>{kUp} : downs(j.start);
        keys.push_back(j.key);
        run(keys);
        // The key under test is the last in the list, so the picture at size - 1 shows the screen
        // waiting for it. Checking the start there keeps a wrong approach from passing as a wrong
        // jump.
        const vd::test_support::Picture& before = display->pictures.at(keys.size() - 1);
        const vd::test_support::Picture& after = display->pictures.back();
        ASSERT_EQ(highlighted(before), j.start);
        EXPECT_EQ(highlighted(after), j.end) << "from " << j.start << " key " << j.key;
    }
}

TEST_F(StatisticsScreenTest, FunctionKeysStoreTheirNumberCutToTheFieldWidth) {
    struct Case {
        int index;
        int key;
        std::uint32_t stored;
    };
    using namespace key;
    // A one-byte field keeps the low eight bits: F6 gives 1000, and 1000 - 3 * 256 = 232. Two
    // bytes hold 65535 whole, and in the four-byte field 8 the upper two bytes must become zero.
    const Case cases[] = {
        {0, kF3, 18},    {0, kF4, 100},  {0, kF5, 255},   {0, kF6, 232},    {0, kF7, 255},
        {0, kF8, 255},   {11, kF3, 18},  {11, kF6, 1000}, {11, kF7, 32767}, {11, kF8, 65535},
        {8, kF8, 65535}, {8, kF6, 1000}, {27, kF4, 100},  {60, kF8, 255},
    };
    for (const Case& c : cases) {
        SetUp();
        std::vector<int> keys = c.index == 60 ? std::vector<int>{kUp} : downs(c.index);
        keys.push_back(c.key);
        run(keys);
        CharacterRecord expected = sample_record();
        const int offset = statistics_field_offset(c.index);
        const int bytes = statistics_fields[c.index].field.bytes();
        // All bytes of the field are written, low byte first, so old pattern bytes left in the
        // upper half of a wide field would fail the comparison of the whole record.
        for (int b = 0; b < bytes; ++b)
            expected[offset + b] = static_cast<std::uint8_t>(c.stored >> (8 * b));
        EXPECT_EQ(record, expected) << "field " << c.index << " key " << c.key;
    }
}

TEST_F(StatisticsScreenTest, SafeEditingChecksEnterButNotAnEditOpenedByAnotherKey) {
    struct Case {
        bool safe;
        std::vector<int> keys;
        std::uint8_t strength;
    };
    using namespace key;
    // Strength starts at 19, so 19 means that the 25 was refused. Without safe editing 300 is cut
    // to one byte, 300 - 256 = 44. In the last case Right and Left go from field 0 to 17 and back,
    // and F8 stores 255 even with safe editing on.
    const Case cases[] = {
        {true, {kEnter, kCtrlY, '2', '5', kEnter}, 19},
        {true, {'7', kCtrlY, '2', '5', kEnter}, 25},  // the opening 7 is not typed
        {false, {kEnter, kCtrlY, '2', '5', kEnter}, 25},
        {false, {kEnter, kCtrlY, '3', '0', '0', kEnter}, 44},
        {true, {kF3, kRight, kLeft, kF8}, 255},
    };
    for (const Case& c : cases) {
        SetUp();
        settings.safe_editing = c.safe;
        run(c.keys);
        EXPECT_EQ(record[368], c.strength);
        CharacterRecord rest = record;
        rest[368] = sample_record()[368];
        EXPECT_EQ(rest, sample_record()) << "only STRENGTH changes";
    }
}

TEST_F(StatisticsScreenTest, TheKeyEndingAnEditDoesNotMoveTheHighlight) {
    // The second Down only closes the edit that Enter opened on field 1; had it moved the
    // highlight as well, field 2 would be lit.
    run({key::kDown, key::kEnter, key::kDown});
    EXPECT_EQ(highlighted(display->pictures.back()), 1);
    EXPECT_EQ(display->pictures.back().cursor_shape, platform::CursorShape::hidden);
}

TEST_F(StatisticsScreenTest, HelpPageThenTheScreenAgainWithTheSameHighlight) {
    run({key::kDown, key::kDown, key::kF1, 'x'});
    // Pictures 0 to 2 precede the two Downs and F1, so picture 3 is the help page waiting for its
    // key. The x is used up there and must not reach the fields.
    const vd::test_support::Picture& help = display->pictures.at(3);
    EXPECT_EQ(help.trimmed(2), " General Help:");
    EXPECT_EQ(help.trimmed(9), "  F3 - insert 18      { good for Statistics }");
    EXPECT_EQ(help.trimmed(19), "  Ctrl-S - Edit Spells");
    EXPECT_EQ(help.trimmed(20),
              "  Ctrl-Z - Undo the last change (again: the one before); Ctrl-Y - redo it");
    EXPECT_EQ(help.trimmed(23),
              "-- Hit any Key to continue --     (Alt+1 .. Alt+0 work as F1 .. F10)");
    EXPECT_EQ(help.attr_at(1, 1), kHighlight);
    const vd::test_support::Picture& again = display->pictures.back();
    EXPECT_EQ(again.text(1, 1, 12), "NAME: ISELDA");
    EXPECT_EQ(highlighted(again), 2);
    EXPECT_EQ(record, sample_record());
}

TEST_F(StatisticsScreenTest, EscClearsTheLastLineAndRestoresTheCursor) {
    run({key::kDown});
    // These checks read the live video memory, because the work done on Esc comes after the last
    // picture.
    EXPECT_EQ(platform::row_trimmed(25), "");
    EXPECT_EQ(platform::attr_at(1, 25), kHighlight);
    EXPECT_EQ(platform::attr_at(80, 25), kHighlight);
    EXPECT_EQ(platform::video().cursor_shape, platform::CursorShape::normal);
    EXPECT_EQ(platform::row_text(24, 1, 14), "  ESC-Exit/Sav");
}

// Moving the highlight redraws the two fields concerned and nothing else.
TEST_F(StatisticsScreenTest, AMoveChangesOnlyThePreviousAndTheCurrentField) {
    run({key::kDown, key::kRight});
    const auto& p = display->pictures;
    ASSERT_EQ(p.size(), 3u);
    for (std::size_t step = 1; step < p.size(); ++step) {
        std::vector<int> changed_rows;
        for (int row = 1; row <= 25; ++row) {
            for (int col = 1; col <= 80; ++col) {
                // Text and colour are both compared, and one differing cell is enough to list the
                // row once.
                if (p[step].attr_at(col, row) != p[step - 1].attr_at(col, row) ||
                    p[step].char_at(col, row) != p[step - 1].char_at(col, row)) {
                    changed_rows.push_back(row);
                    break;
                }
            }
        }
        // Down goes from field 0 on row 3 to field 1 on row 4. Right then goes from field 1 to 18,
        // the second field of the middle column, on row 2, so rows 2 and 4 change.
        const std::vector<int> expected =
            step == 1 ? std::vector<int>{3, 4} : std::vector<int>{2, 4};
        EXPECT_EQ(changed_rows, expected) << "step " << step;
    }
}

TEST_F(StatisticsScreenTest, SpellBookFromHereChangesTheSameRecord) {
    // The Esc given here leaves the spell book; the one that run() adds leaves the statistics
    // screen. The last picture therefore shows the statistics screen drawn again.
    run({key::kCtrlS, key::kF2, key::kEsc});
    for (int b = 0; b < rec::kSpellBytes; ++b) EXPECT_EQ(record[rec::kSpellsKnown + b], 0xFF);
    EXPECT_EQ(display->pictures.back().text(1, 1, 12), "NAME: ISELDA");
}

}  // namespace
