/*
 * Drives the three menu calls with scripted keys on a headless screen and checks the cells,
 * colours, console state and return values that result. Tests of an open menu let the key script
 * run out, which throws out of the waiting call and leaves the menu drawn; tests of a result end
 * the script with a key that chooses. Behaviour the kinds share goes through open_menu, with
 * first_item_row and item_column absorbing the difference in layout. Expected positions are worked
 * out from the text lengths and the item count on a screen counted from 1, so texts and expected
 * cells must change together.
 */
#include "toolkit/menus.h"

#include <gtest/gtest.h>

#include <string>

#include "menu_fixture.h"
#include "toolkit/screen_primitives.h"

namespace {

using platform::attr_at;
using platform::char_at;
using platform::row_text;

// These lengths fix the layout. The wider of title and longest item gives W, here 12 with the
// title and 10 without; the centred frame starts at column 40 - W/2 - 1 and ends W + 2 columns
// further right.
const char* const kItems[] = {"Load game", "Save it", "Quit now!!"};  // longest 10
const char* const kTitle = "Main Options";                            // 12
const char* const kDescriptions[] = {"Read a saved game", "Write the game", "Leave"};

// Where char is signed, a character above 127 would compare as negative against the box constants;
// the cast makes both sides unsigned.
std::uint8_t cell(int column, int row) {
    return static_cast<std::uint8_t>(char_at(column, row));
}

class ShowmenuTest : public MenuScreenTest {};

// W = 12 puts the frame's left side at 40 - 6 - 1 = 33 and its right side at 33 + 14 = 47. Two
// border rows, the title, the separator and three items make seven rows, 9 to 15.
TEST_F(ShowmenuTest, CentredGeometryOnA25By80Screen) {
    open_and_stop([&] { tk::showmenu(kTitle, kItems, nullptr, 3, &settings); });

    const std::uint8_t menu = colour_attribute(15, 1);
    // Frame: columns 33..47, rows 9..15, with the separator joining it on row 11.
    EXPECT_EQ(cell(33, 9), tk::kBoxTopLeft);
    EXPECT_EQ(cell(47, 9), tk::kBoxTopRight);
    EXPECT_EQ(cell(33, 15), tk::kBoxBottomLeft);
    EXPECT_EQ(cell(47, 15), tk::kBoxBottomRight);
    // Row 11 is left out because the separator puts tee pieces there instead of plain verticals.
    for (int row : {10, 12, 13, 14}) {
        EXPECT_EQ(cell(33, row), tk::kBoxVertical) << row;
        EXPECT_EQ(cell(47, row), tk::kBoxVertical) << row;
    }
    EXPECT_EQ(cell(33, 11), tk::kBoxTeeLeft);
    EXPECT_EQ(row_text(11, 34, 46), std::string(13, static_cast<char>(tk::kBoxHorizontal)));
    EXPECT_EQ(cell(47, 11), tk::kBoxTeeRight);
    for (int column = 33; column <= 47; ++column) EXPECT_EQ(attr_at(column, 11), menu);

    // Title on row 10 from column 34 in the title pair; the rest of the row blank.
    EXPECT_EQ(row_text(10, 34, 46), "Main Options ");
    // The title colours cover only the 12 characters of the text, columns 34 to 45; column 46 is
    // already plain menu colour.
    EXPECT_EQ(attr_at(34, 10), colour_attribute(14, 7));
    EXPECT_EQ(attr_at(45, 10), colour_attribute(14, 7));
    EXPECT_EQ(attr_at(46, 10), menu);

    // Items on rows 12..14 from column 34; the first highlighted over its text.
    EXPECT_EQ(row_text(12, 34, 46), "Load game    ");
    EXPECT_EQ(row_text(13, 34, 46), "Save it      ");
    EXPECT_EQ(row_text(14, 34, 46), "Quit now!!   ");
    // "Load game" has 9 characters, so the highlight runs from column 34 to 42 and stops there
    // instead of filling the row.
    EXPECT_EQ(attr_at(34, 12), colour_attribute(14, 0));
    EXPECT_EQ(attr_at(42, 12), colour_attribute(14, 0));
    EXPECT_EQ(attr_at(43, 12), menu);
    EXPECT_EQ(attr_at(34, 13), menu);

    // Nothing outside the frame is touched, the saved extra column and row included.
    for (int row = 8; row <= 16; ++row) {
        EXPECT_EQ(char_at(32, row), pattern_char(32, row));
        EXPECT_EQ(char_at(48, row), pattern_char(48, row));
    }
    EXPECT_EQ(char_at(40, 16), pattern_char(40, 16));
    EXPECT_EQ(char_at(40, 25), pattern_char(40, 25)) << "no descriptions, no bottom line";
    EXPECT_EQ(platform::video().cursor_shape, platform::CursorShape::hidden);
}

// The same 15 by 7 frame moved to a given corner: right side 5 + 14 = 19, bottom 3 + 6 = 9, first
// item three rows below the top and one column inside.
TEST_F(ShowmenuTest, PlacedMenuUsesTheSettingsCorner) {
    settings.menu_left_column = 5;
    settings.menu_top_row = 3;
    open_and_stop([&] { tk::showmenu(kTitle, kItems, nullptr, 3, &settings); });
    EXPECT_EQ(cell(5, 3), tk::kBoxTopLeft);
    EXPECT_EQ(cell(19, 9), tk::kBoxBottomRight);
    EXPECT_EQ(row_text(6, 6, 14), "Load game");
}

TEST_F(ShowmenuTest, ChooseOneHasNoTitleAndNoSeparator) {
    const char* const picks[] = {"Alpha", "Beta", "Gamma"};
    open_and_stop([&] { tk::choose_one(picks, nullptr, 3, &settings); });
    // W = 5: columns 37..44; top 12 - 3 = 9; rows 9..13; items on rows 10..12.
    EXPECT_EQ(cell(37, 9), tk::kBoxTopLeft);
    EXPECT_EQ(cell(44, 13), tk::kBoxBottomRight);
    EXPECT_EQ(cell(37, 10), tk::kBoxVertical);
    EXPECT_EQ(row_text(10, 38, 43), "Alpha ");
    EXPECT_EQ(row_text(11, 38, 43), "Beta  ");
    EXPECT_EQ(row_text(12, 38, 43), "Gamma ");
    EXPECT_EQ(attr_at(38, 10), colour_attribute(14, 0));
    EXPECT_EQ(char_at(40, 14), pattern_char(40, 14));
}

// Every menu kind, for the behaviour they share.
enum class Kind { titled, hotkey, pick };

// The toolkit function each kind stands for.
const char* kind_name(Kind kind) {
    switch (kind) {
        case Kind::titled:
            return "showmenu";
        case Kind::hotkey:
            return "showmenu_hotkey";
        case Kind::pick:
            return "choose_one";
    }
    // Reached only by a value outside the enumerators, since each case returns.
    return "unknown";
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Kind;
// failures then show the function's name instead of a raw value.
void PrintTo(Kind kind, std::ostream* os) {
    *os << kind_name(kind);
}
// None of the keys the shared tests press may equal one of these, or the hotkey menu would close
// instead of waiting for the script to run out.
const std::uint16_t kNoMatchingCodes[] = {1000, 1001, 1002};

// Descriptions may be null for a menu without a bottom line. The hotkey kind gets codes that do
// not match, so a test that needs it to return a choice has to call showmenu_hotkey itself.
int open_menu(Kind kind, const char* const* descriptions, tk::WindowSettings* settings) {
    switch (kind) {
        case Kind::titled:
            return tk::showmenu(kTitle, kItems, descriptions, 3, settings);
        case Kind::hotkey:
            return tk::showmenu_hotkey(kTitle, kItems, descriptions, kNoMatchingCodes, 3, settings);
        case Kind::pick:
            return tk::choose_one(kItems, descriptions, 3, settings);
    }
    // Not a possible item index, so it cannot pass for a choice.
    return -99;
}

// Where item 0 starts for each kind, centred with three items.
int first_item_row(Kind kind) {
    // Both kinds have their top border on row 9; the title and separator push the items two rows
    // further down.
    return kind == Kind::pick ? 10 : 12;
}
int item_column(Kind kind) {
    // Without the title W drops from 12 to 10, which moves the centred frame one column to the
    // right.
    return kind == Kind::pick ? 35 : 34;
}

// Samples the first character of the item, which is enough to tell whether it is highlighted
// because the highlight starts there.
std::uint8_t item_attr(Kind kind, int item) {
    return attr_at(item_column(kind), first_item_row(kind) + item);
}

// Each TEST_P on this fixture runs once for each kind, which GetParam() returns.
class EveryMenuTest : public MenuScreenTest, public ::testing::WithParamInterface<Kind> {};

// With three items, four Ups from item 0 go 2, 1, 0, 2. Keys without a meaning here must neither
// move the highlight nor close the menu.
TEST_P(EveryMenuTest, ArrowsWrapAroundBothEnds) {
    struct Case {
        std::vector<int> keys;
        int highlighted;
    };
    const Case cases[] = {
        {{key::kDown, key::kDown, key::kDown}, 0},
        {{key::kUp}, 2},
        {{key::kRight}, 2},  // Right goes up, Left goes down
        {{key::kLeft}, 1},
        {{key::kUp, key::kUp, key::kUp, key::kUp}, 2},
        {{key::kDown, key::kUp}, 0},
        {{key::kDown, key::kEsc}, 1},  // Esc leaves the menu open as it was
        {{key::kEsc, key::kEsc, 'x', key::kF1, key::kPgDn}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.keys));
        // The previous case was stopped by an exception with its menu still drawn, so the pattern
        // is laid down afresh.
        fill_pattern();
        // The cases share one settings object, and each expected item counts from a start at item
        // 0.
        for (int k : c.keys) display->push_key(k);
        open_and_stop([&] { open_menu(GetParam(), nullptr, &settings); });
        for (int item = 0; item < 3; ++item) {
            EXPECT_EQ(item_attr(GetParam(), item),
                      item == c.highlighted ? colour_attribute(14, 0) : colour_attribute(15, 1))
                << "item " << item;
        }
    }
}

TEST_P(EveryMenuTest, PutsTheScreenBackExactly) {
    // The copy holds characters and attributes, so a cell restored with the wrong colour fails
    // too.
    const std::vector<std::uint8_t> before = page0();
    if (GetParam() == Kind::hotkey) {
        static const std::uint16_t codes[] = {'L', 'S', 'Q'};
        // Down and Up cancel out, so the result 1 comes from the code: 's' is raised to 'S', the
        // second code.
        keys({key::kDown, key::kUp, 's'});
        EXPECT_EQ(tk::showmenu_hotkey(kTitle, kItems, kDescriptions, codes, 3, &settings), 1);
    } else {
        // Down, Down, Up ends on item 1; Esc must not close the menu, so that Enter still finds it
        // there.
        keys({key::kDown, key::kDown, key::kUp, key::kEsc, key::kEnter});
        EXPECT_EQ(open_menu(GetParam(), kDescriptions, &settings), 1);
    }
    EXPECT_EQ(page0(), before) << platform::screen_dump();
    // The window, the current colour and the cursor are not part of the page's bytes and need
    // their own checks.
    EXPECT_EQ(con::window_left(), 1);
    EXPECT_EQ(con::window_top(), 1);
    EXPECT_EQ(con::window_right(), 80);
    EXPECT_EQ(con::window_bottom(), 25);
    EXPECT_EQ(con::attribute(), colour_attribute(7, 0));
    EXPECT_EQ(platform::video().cursor_shape, platform::CursorShape::normal);
}

TEST_P(EveryMenuTest, DescriptionOfTheHighlightedItemOnTheBottomRow) {
    keys({key::kDown});
    open_and_stop([&] { open_menu(GetParam(), kDescriptions, &settings); });
    // "Write the game" (14 characters) from column 40 - 7 = 33, white on red.
    EXPECT_EQ(platform::row_trimmed(25), std::string(32, ' ') + "Write the game");
    EXPECT_EQ(attr_at(1, 25), colour_attribute(15, 4));
    EXPECT_EQ(attr_at(33, 25), colour_attribute(15, 4));
    EXPECT_EQ(attr_at(80, 25), colour_attribute(15, 4));
    EXPECT_EQ(char_at(40, 24), pattern_char(40, 24));
}

// With three items the valid starts are 0 to 2, so 3 is the first value too high.
TEST_P(EveryMenuTest, StartItemOutOfRangeIsResetInTheCallersSettings) {
    const struct {
        std::int16_t start;
        int highlighted;
    } cases[] = {{3, 0}, {-1, 0}, {200, 0}, {2, 2}, {1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        fill_pattern();
        settings.menu_start_item = c.start;
        open_and_stop([&] { open_menu(GetParam(), nullptr, &settings); });
        EXPECT_EQ(item_attr(GetParam(), c.highlighted), colour_attribute(14, 0));
        // The script is empty here, so the corrected value must be stored before the menu first
        // waits for a key.
        EXPECT_EQ(settings.menu_start_item, c.highlighted);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryMenuTest,
                         ::testing::Values(Kind::titled, Kind::hotkey, Kind::pick),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             return std::string(kind_name(info.param));
                         });

TEST_F(ShowmenuTest, EnterChoosesTheHighlightedItem) {
    keys({key::kDown, key::kDown, key::kEnter});
    EXPECT_EQ(tk::showmenu(kTitle, kItems, nullptr, 3, &settings), 2);
    // Enter as the first key returns the start item itself, without a move.
    settings.menu_start_item = 1;
    keys({key::kEnter});
    EXPECT_EQ(tk::showmenu(kTitle, kItems, nullptr, 3, &settings), 1);
    settings.menu_start_item = 0;
    keys({key::kUp, key::kEnter});
    EXPECT_EQ(tk::choose_one(kItems, nullptr, 3, &settings), 2);
    // Nothing left over means that no menu closed before its choosing key.
    EXPECT_EQ(display->keys_left(), 0u);
}

class HotkeyTest : public MenuScreenTest {};

TEST_F(HotkeyTest, KeysChooseByTheirCodes) {
    const std::uint16_t letters[] = {'L', 'S', 'Q'};
    const std::uint16_t repeated[] = {'A', 'B', 'A'};
    const std::uint16_t special[] = {key::kF1, 13, key::kEsc};
    // The result is the index of the matching code, whatever is highlighted: after two Downs item
    // 2 is highlighted, yet 'L' returns 0.
    const struct {
        const char* name;
        const std::uint16_t* codes;
        std::vector<int> keys;
        int chosen;
    } cases[] = {
        {"lower case is made upper", letters, {'s'}, 1},
        {"upper case as it is", letters, {'Q'}, 2},
        {"Enter without a code of 13 does nothing", letters, {key::kEnter, key::kEsc, 'l'}, 0},
        {"arrows still move, a key ends", letters, {key::kDown, key::kDown, 'x', 'L'}, 0},
        {"the last match wins", repeated, {'a'}, 2},
        {"extended keys compare whole", special, {key::kF1}, 0},
        {"Enter as a code", special, {key::kEnter}, 1},
        {"Esc as a code", special, {key::kEsc}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int k : c.keys) display->push_key(k);
        EXPECT_EQ(tk::showmenu_hotkey(kTitle, kItems, nullptr, c.codes, 3, &settings), c.chosen);
        // A key that closed the menu too early would leave the rest of its script here, to be read
        // by the next case.
        EXPECT_EQ(display->keys_left(), 0u);
    }
}

TEST_F(HotkeyTest, UnmatchedKeysKeepTheMenuOpen) {
    const std::uint16_t letters[] = {'L', 'S', 'Q'};
    keys({key::kDown, 'z', key::kEnter, key::kEsc, key::kF2});
    open_and_stop([&] { tk::showmenu_hotkey(kTitle, kItems, nullptr, letters, 3, &settings); });
    // Only the Down had an effect: item 1, on row 13, is highlighted.
    EXPECT_EQ(attr_at(34, 13), colour_attribute(14, 0));
}

// The frame ends at 66 + 14 = 80 and 18 + 6 = 24. The description is drawn on row 25, which the
// saved area also reaches, so the pattern has to come back under both.
TEST_F(ShowmenuTest, MenuAgainstTheRightEdgeRestoresWithoutTheOffScreenColumn) {
    settings.menu_left_column = 66;  // frame right on column 80; the saved area would be 81
    settings.menu_top_row = 18;      // saved area down to row 25
    const std::vector<std::uint8_t> before = page0();
    keys({key::kDown, key::kEnter});
    EXPECT_EQ(tk::showmenu(kTitle, kItems, kDescriptions, 3, &settings), 1);
    EXPECT_EQ(page0(), before);
}

TEST_F(ShowmenuTest, LongDescriptionIsCutAtTheRowEnd) {
    // The menu gets only a pointer into this string, so it must live until the call ends.
    const std::string long_text(100, 'D');
    const char* const descriptions[] = {long_text.c_str(), "x", "y"};
    open_and_stop([&] { tk::showmenu(kTitle, kItems, descriptions, 3, &settings); });
    // The text starts at column 1 and stops at 79, leaving the last cell of the row without a
    // character of it.
    EXPECT_EQ(platform::row_trimmed(25), std::string(79, 'D'));
    EXPECT_EQ(char_at(40, 24), pattern_char(40, 24)) << "the bottom row did not scroll";
}

}  // namespace
