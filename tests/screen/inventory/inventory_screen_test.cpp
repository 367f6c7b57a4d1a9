// The inventory screen on the headless console, over a hand-made scenario
// database: what the entries' bytes become, what the screen shows.
#include "editor/inventory_screen.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "editor/screen_settings.h"
#include "editor/screens.h"
#include "model/character_record.h"
#include "model/item_catalogue.h"
#include "model/scenario_database.h"
#include "platform/console.h"
#include "platform/headless_display.h"
#include "platform/keys.h"
#include "tests/support/record_offsets.h"
#include "tests/support/scenario_builder.h"
#include "toolkit/screen_primitives.h"

namespace vd {
namespace {

using platform::attr_at;
using platform::row_trimmed;
using Bytes = std::array<std::uint8_t, kInventorySlotSize>;

// The two colours differ only in the second argument, so a test can tell a highlighted line from a
// plain one by the attribute of a single cell.
constexpr std::uint8_t kNormalAttr = platform::colour_attribute(14, 1);
constexpr std::uint8_t kHighlightAttr = platform::colour_attribute(14, 3);
// Every byte distinct, the flags byte 128: a refill must keep or clear it.
constexpr Bytes kStartEntry = {0x01, 0x00, 0xAA, 0xBB, 0xCC, 0xDD,
                               0xEE, 0x80, 0x11, 0x22, 0x33, 0x44};

// The arguments follow the order in which an inventory entry holds these values. Item 5, built
// with 30, 7, 9, 11, 16, 250, refills an entry's bytes 2, 4, 5, 9, 10 and 11 with exactly those
// numbers. Each value is cut to its low 8 bits, so arguments should stay within 0 to 255.
ScenarioItemRecord item_with(int weight, int category, int property_b, int property_a, int regen,
                             int armor_class) {
    ScenarioItemRecord r = test_support::make_item_record("Test Item");
    r[item_field::weight] = static_cast<std::uint8_t>(weight);
    r[item_field::category] = static_cast<std::uint8_t>(category);
    r[item_field::property_b] = static_cast<std::uint8_t>(property_b);
    r[item_field::property_a] = static_cast<std::uint8_t>(property_a);
    r[item_field::regeneration] = static_cast<std::uint8_t>(regen);
    r[item_field::armor_class] = static_cast<std::uint8_t>(armor_class);
    // Bytes the entry never takes, so a refill from the wrong offset shows.
    for (std::size_t offset : {37u, 38u, 39u, 41u, 55u, 58u, 59u, 62u, 63u}) r[offset] = 0x99;
    return r;
}

// Each test edits one character record in memory and reads back both its bytes and the headless
// screen. The record and the scenario outlive a run, so a second run in the same test starts from
// what the first one left.
class InventoryScreenTest : public ::testing::Test {
  protected:
    // Also called by hand between the cases of a table-driven test, so it has to restore
    // everything a case can change: the shared colours and window settings, the record, and the
    // scenario, which ends up closed.
    void SetUp() override {
        screen_colours = kDefaultScreenColours;
        tk::default_window_settings(&window_settings);
        record.fill(0);
        // Copies six letters without a terminator; the zero fill just above supplies the bytes
        // after the name.
        std::memcpy(record.data(), "ALDRIC", 6);
        for (int k = 0; k < rec::kInventoryCount; ++k) set_entry(k, kStartEntry);
        // The four items cover the first and last numbers (0 and 570), the number the start
        // entries hold (1), and one item with every field non-zero (5), so that a mixed-up field
        // shows.
        builder.set(0, item_with(7, 14, 1, 2, 0, 0));
        builder.set(1, item_with(10, 0, 3, 4, 0, 0));
        builder.set(5, item_with(30, 7, 9, 11, 16, 250));
        builder.set(570, item_with(1, 15, 5, 6, 0, 0));
        no_scenario();
    }
    void TearDown() override { no_scenario(); }

    CharacterRecord record{};
    ScenarioDatabase scenario;

    // Writes the builder's items to disk and opens that file, so items must be set before this
    // call. A shorter length cuts the file's end off. The assertion inside ends only this helper,
    // not the calling test.
    void open_scenario(std::size_t length = kItemAreaEnd) {
        // An earlier call may still have the same file open, so it is closed before being
        // rewritten.
        no_scenario();
        builder.write(dir / "SCENARIO.DBS", length);
        ASSERT_TRUE(scenario.open(dir / "SCENARIO.DBS"));
    }
    void no_scenario() { scenario.close(); }

    // Returns a copy, with k counted from 0, while the screen numbers its lines from 1: entry(2)
    // is the line marked 3.
    Bytes entry(int k) const {
        Bytes b;
        std::memcpy(b.data(), record.data() + rec::inventory_entry(k), b.size());
        return b;
    }
    void set_entry(int k, const Bytes& b) {
        std::memcpy(record.data() + rec::inventory_entry(k), b.data(), b.size());
    }

    // Runs the screen; false when it was still waiting for a key at the end of the script.
    bool run(std::vector<int> keys) {
        // Every run gets a new display with its own script, so the bell count and the screen
        // belong to the latest run only.
        display = &platform::attach_headless(std::move(keys));
        try {
            // The scenario is passed even when closed; that is how the cases without a scenario
            // are made. Edits reach the record as they happen, so they can be checked even when
            // the script runs out before Esc.
            EditedCharacter character(record, &scenario);
            inventory_screen(character);
            return true;
        } catch (const platform::ScriptExhausted&) {
            // Not a failure in itself: tests leave out the final Esc on purpose, to freeze the
            // screen at a key wait and inspect it.
            return false;
        }
    }

    // Keys that empty the open number field, type `text` and end with Enter.
    static std::vector<int> typed(const std::string& text) {
        std::vector<int> keys{key::kCtrlY};
        // Going through unsigned char keeps a character above 127 from becoming a negative key
        // code.
        for (char c : text) keys.push_back(static_cast<unsigned char>(c));
        keys.push_back(key::kEnter);
        return keys;
    }
    static std::vector<int> join(std::initializer_list<std::vector<int>> parts) {
        std::vector<int> keys;
        for (const auto& p : parts) keys.insert(keys.end(), p.begin(), p.end());
        return keys;
    }

    test_support::GameDirectory dir;
    test_support::ScenarioBuilder builder;
    // Null until the first run; afterwards it points to that run's display.
    platform::HeadlessDisplay* display = nullptr;
};

// With a scenario, the refill takes the item's fields, zeroes bytes 3, 6 and 8 and keeps the flags
// byte at 128; a number outside 0 to 570 becomes item 0. Without one, the number is stored as
// typed and the other ten bytes are cleared.
TEST_F(InventoryScreenTest, EnterRefillsTheEntryFromTheScenarioRecordOrClearsIt) {
    const struct {
        bool scenario;
        const char* typed;  // null: Enter at once, the number unchanged
        Bytes after;
    } cases[] = {
        {true, "5", {0x05, 0x00, 30, 0, 7, 9, 0, 0x80, 0, 11, 16, 250}},
        {true, nullptr, {0x01, 0x00, 10, 0, 0, 3, 0, 0x80, 0, 4, 0, 0}},  // charges back to 0
        {true, "600", {0x00, 0x00, 7, 0, 14, 1, 0, 0x80, 0, 2, 0, 0}},    // item 0's record
        {true, "-3", {0x00, 0x00, 7, 0, 14, 1, 0, 0x80, 0, 2, 0, 0}},
        {true, "570", {0x3A, 0x02, 1, 0, 15, 5, 0, 0x80, 0, 6, 0, 0}},
        {false, "5", {0x05, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},  // flags cleared as well
        {false, nullptr, {0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {false, "600", {0x58, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},  // kept: nothing to check it
        {false, "-3", {0xFD, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << (c.scenario ? "with" : "without") << " scenario, typed "
                     << (c.typed ? c.typed : "nothing"));
        // Undoes the previous case, whose edit would otherwise still be in the record and whose
        // scenario could still be open.
        SetUp();
        if (c.scenario) open_scenario();
        const CharacterRecord before = record;
        // Two steps down from the first line put the highlight on entry index 2, so a write to a
        // wrong entry would not go unnoticed.
        std::vector<int> keys = {key::kDown, key::kDown, key::kEnter};
        const auto rest = c.typed ? typed(c.typed) : std::vector<int>{key::kEnter};
        keys.insert(keys.end(), rest.begin(), rest.end());
        keys.push_back(key::kEsc);
        ASSERT_TRUE(run(keys));
        EXPECT_EQ(entry(2), c.after);
        // The expected record is the old one with only this entry replaced, so the comparison
        // covers every other byte as well.
        CharacterRecord expected = before;
        std::memcpy(expected.data() + rec::inventory_entry(2), c.after.data(), c.after.size());
        EXPECT_TRUE(record == expected) << "a byte outside entry 3 changed";
        EXPECT_EQ(display->bells(), 0);
    }
}

// The new number is stored before the read fails, low byte first: 570 is 0x023A, hence 0x3A, 0x02.
// The remaining bytes stay as they were, in contrast to the clearing done when no scenario is
// open.
TEST_F(InventoryScreenTest, AFailedReadKeepsTheEntryAndSaysSo) {
    open_scenario(kItemAreaEnd - 1);  // item 570 is cut short
    ASSERT_FALSE(run(join({{key::kEnter}, typed("570")})));
    EXPECT_EQ(entry(0),
              (Bytes{0x3A, 0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x80, 0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(row_trimmed(2), kScenarioReadError);
    EXPECT_EQ(display->bells(), 1);
    // Gone with the next redraw; the line shows the number it now holds.
    ASSERT_FALSE(run(join({{key::kEnter}, typed("570"), {key::kF4}})));
    EXPECT_EQ(row_trimmed(2), "");
    EXPECT_EQ(row_trimmed(3), "1 : 570    " + std::string(catalogue_row(570)));
}

TEST_F(InventoryScreenTest, ScreenLayoutAndBreakdown) {
    set_entry(0, {0x01, 0x00, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    set_entry(1, {0x05, 0x00, 30, 0, 0, 0, 4, 0, 0, 0, 16, 0});
    set_entry(2, {0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // An empty script stops at the first key wait, which shows the screen as first drawn.
    ASSERT_FALSE(run({}));
    EXPECT_EQ(row_trimmed(1), "NAME: ALDRIC");
    EXPECT_EQ(attr_at(1, 1), platform::colour_attribute(14, 0));
    EXPECT_EQ(attr_at(1, 2), kNormalAttr);
    EXPECT_EQ(row_trimmed(3), "1 : 1      " + std::string(catalogue_row(1)));
    EXPECT_EQ(row_trimmed(4), "2 : 5      " + std::string(catalogue_row(5)));
    EXPECT_EQ(row_trimmed(5), "3 : 0       -");
    // Entry index k is drawn on row k + 3, so the twentieth and last lands on row 22, just above
    // the breakdown.
    EXPECT_EQ(row_trimmed(22).substr(0, 11), "20: 1      ");
    EXPECT_EQ(attr_at(1, 3), kHighlightAttr);
    EXPECT_EQ(attr_at(1, 4), kNormalAttr);
    EXPECT_EQ(row_trimmed(23), "Current Item Breakdown:");
    // Charges are shown even at 0, while a regeneration of 0 is left out.
    EXPECT_EQ(row_trimmed(24), "Weighs: 30 Charges: 0");
    EXPECT_EQ(attr_at(1, 24), platform::colour_attribute(15, 0));
    EXPECT_EQ(row_trimmed(25), " ESC-Exit/Save   Enter-Edit Value   Arrows-move   F1-HELP");
    EXPECT_EQ(attr_at(2, 25), platform::colour_attribute(3, 1));

    ASSERT_FALSE(run({key::kDown}));
    // Weight comes from byte 2, charges from byte 6 and regeneration from byte 10 of the entry now
    // highlighted.
    EXPECT_EQ(row_trimmed(24), "Weighs: 30 Charges: 4  Regen: 16");
    EXPECT_EQ(attr_at(1, 3), kNormalAttr);
    EXPECT_EQ(attr_at(1, 4), kHighlightAttr);
}

TEST_F(InventoryScreenTest, HighlightWrapsAtBothEnds) {
    ASSERT_FALSE(run({key::kUp}));
    EXPECT_EQ(attr_at(1, 22), kHighlightAttr);
    EXPECT_EQ(attr_at(1, 3), kNormalAttr);
    ASSERT_FALSE(run({key::kUp, key::kDown}));
    EXPECT_EQ(attr_at(1, 3), kHighlightAttr);
    EXPECT_EQ(attr_at(1, 22), kNormalAttr);
}

// The number is read as a signed 16-bit value, low byte first, so 0xFF, 0xFF is -1. 571 is the
// first number past the catalogue's last row, 570.
TEST_F(InventoryScreenTest, NumbersWithoutACatalogueRow) {
    set_entry(0, {0x58, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // 600
    set_entry(1, {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // -1
    set_entry(2, {0x00, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // -32768
    set_entry(3, {0x3B, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // 571
    ASSERT_FALSE(run({}));
    EXPECT_EQ(row_trimmed(3), "1 : 600    ?? unknown item");
    EXPECT_EQ(row_trimmed(4), "2 : -1     ?? unknown item");
    // The six characters of -32768 overflow the number's column, which pushes the text one cell to
    // the right of the other rows.
    EXPECT_EQ(row_trimmed(5), "3 : -32768  ?? unknown item");
    EXPECT_EQ(row_trimmed(6), "4 : 571    ?? unknown item");

    ASSERT_FALSE(run({key::kF2}));
    EXPECT_EQ(row_trimmed(2), "ITEM: ?? unknown item");
    ASSERT_FALSE(run({key::kDown, key::kF3}));
    // The weight screen puts its explanation on top, so the item line is on row 6 here and on row
    // 2 of the charges screen.
    EXPECT_EQ(row_trimmed(6), "ITEM: ?? unknown item");
}

TEST_F(InventoryScreenTest, ChargesAndWeightScreens) {
    ASSERT_FALSE(run({key::kF2}));
    EXPECT_EQ(row_trimmed(1), "Character Name: ALDRIC");
    EXPECT_EQ(row_trimmed(2), "ITEM: " + std::string(catalogue_row(1)));
    // 238 is 0xEE, byte 6 of the start entry; the weight of 170 further down is 0xAA, byte 2.
    EXPECT_EQ(row_trimmed(3), "Charges: 238");
    EXPECT_EQ(attr_at(1, 1), platform::colour_attribute(14, 0));
    EXPECT_EQ(attr_at(1, 3), platform::colour_attribute(14, 1));

    ASSERT_FALSE(run({key::kF3}));
    EXPECT_EQ(row_trimmed(1), "The weight of an object is the number shown divided by 10");
    EXPECT_EQ(row_trimmed(2), "so a value of 140 equals a weight of 14.0, and 5 equals a");
    EXPECT_EQ(row_trimmed(3), "weight of 0.5. A value of 0 equals a weight of 0.01.");
    EXPECT_EQ(row_trimmed(4), "");
    EXPECT_EQ(row_trimmed(5), "Character Name: ALDRIC");
    EXPECT_EQ(row_trimmed(6), "ITEM: " + std::string(catalogue_row(1)));
    EXPECT_EQ(row_trimmed(8), "Weight: 170");

    // Stored as typed, low 8 bits, no range check; nothing else of the entry changes.
    ASSERT_TRUE(
        run(join({{key::kF2}, typed("300"), {key::kDown, key::kF3}, typed("140"), {key::kEsc}})));
    // 300 does not fit a byte: 300 - 256 leaves 44.
    Bytes first = kStartEntry;
    first[inv::kCharges] = 44;
    Bytes second = kStartEntry;
    second[inv::kWeight] = 140;
    EXPECT_EQ(entry(0), first);
    EXPECT_EQ(entry(1), second);
    EXPECT_EQ(entry(2), kStartEntry);
}

TEST_F(InventoryScreenTest, ItemListChoosesByIndexAndEscChangesNothing) {
    open_scenario();
    const CharacterRecord before = record;
    // The first Esc closes the list, the second leaves the inventory screen.
    ASSERT_TRUE(run({key::kCtrlL, key::kDown, key::kEsc, key::kEsc}));
    EXPECT_TRUE(record == before);

    // The list itself: 571 rows from item 0, the title on the last line.
    ASSERT_FALSE(run({key::kCtrlL}));
    EXPECT_EQ(row_trimmed(1), "   -");
    EXPECT_EQ(row_trimmed(2), "  " + std::string(catalogue_row(1)));
    EXPECT_EQ(row_trimmed(25), "  Select which item you would like to insert");
    ASSERT_FALSE(run({key::kCtrlL, key::kEnd}));
    // The title takes row 25, so 24 rows are left for the list and its last item ends on row 24.
    EXPECT_EQ(row_trimmed(24), "  " + std::string(catalogue_row(570)));

    ASSERT_TRUE(run({key::kDown, key::kCtrlL, key::kEnd, key::kEnter, key::kEsc}));
    // The same bytes as typing 570 gives: choosing from the list refills the entry in the same
    // way.
    EXPECT_EQ(entry(1), (Bytes{0x3A, 0x02, 1, 0, 15, 5, 0, 0x80, 0, 6, 0, 0}));
    EXPECT_EQ(entry(0), kStartEntry);

    // The list opens at item 0, not at the entry's current item 1, so five steps down reach item
    // 5.
    ASSERT_TRUE(run({key::kCtrlL, key::kDown, key::kDown, key::kDown, key::kDown, key::kDown,
                     key::kEnter, key::kEsc}));
    EXPECT_EQ(entry(0), (Bytes{0x05, 0x00, 30, 0, 7, 9, 0, 0x80, 0, 11, 16, 250}));
    // Back on the inventory screen, redrawn.
    EXPECT_EQ(row_trimmed(1), "NAME: ALDRIC");
}

TEST_F(InventoryScreenTest, HelpPageAndLeaving) {
    ASSERT_FALSE(run({key::kF1}));
    EXPECT_EQ(row_trimmed(1), "");
    EXPECT_EQ(row_trimmed(2), "  F1 - help screen");
    EXPECT_EQ(row_trimmed(7), "  Ctrl-L - Choose this item from the item list");
    EXPECT_EQ(row_trimmed(8),
              "           there: type a name's first letters to jump, / to filter by name");
    EXPECT_EQ(row_trimmed(9),
              "  Ctrl-Z - Undo the last change (again: the one before); Ctrl-Y - redo it");
    // The rule is 66 cells wide; the blank checked in column 67 proves that it stops there.
    EXPECT_EQ(platform::row_text(10, 1, 66),
              std::string(66, static_cast<char>(tk::kBoxHorizontal)));
    EXPECT_EQ(platform::char_at(67, 10), ' ');
    EXPECT_EQ(row_trimmed(12), "STAFF =/DOOM  8-20 (+4) R-1 *C* Sp:42(L:5)Plz 25% Stn 10% KIA 15%");
    EXPECT_EQ(row_trimmed(24),
              "For a complete item list and spell reference use the TALLYMAR program");
    EXPECT_EQ(row_trimmed(25),
              "-- Hit any Key to continue --     (Alt+1 .. Alt+0 work as F1 .. F10)");
    EXPECT_EQ(attr_at(40, 12), platform::colour_attribute(14, 1));

    // Any key, an extended one too, goes back without acting.
    const CharacterRecord before = record;
    ASSERT_FALSE(run({key::kF1, key::kDown}));
    EXPECT_EQ(row_trimmed(1), "NAME: ALDRIC");
    // The highlight is still on the first line, so the Down that closed the help page was not also
    // taken as a move.
    EXPECT_EQ(attr_at(1, 3), kHighlightAttr);

    ASSERT_TRUE(run({key::kDown, key::kEsc}));
    EXPECT_TRUE(record == before);
    // Leaving blanks the bottom line in the highlight colour and puts back the full 25-row window
    // and the normal cursor for whatever is drawn next.
    EXPECT_EQ(attr_at(1, 25), kHighlightAttr);
    EXPECT_EQ(row_trimmed(25), "");
    EXPECT_EQ(con::window_top(), 1);
    EXPECT_EQ(con::window_bottom(), 25);
    EXPECT_EQ(platform::video().cursor_shape, platform::CursorShape::normal);
}

}  // namespace
}  // namespace vd
