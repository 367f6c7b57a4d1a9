// The inventory screen in a real terminal: from the main screen to a
// character's inventory, an item chosen from the item list by letter and page,
// then the save file compared byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/scenario_item.h"
#include "model/character_record.h"
#include "model/item_catalogue.h"
#include "tests/e2e/harness/tmux_session.h"
#include "tests/support/record_offsets.h"
#include "tests/support/temp_files.h"
#include "tests/support/wait_for.h"

namespace {

namespace fs = std::filesystem;
using vd::test_support::Bytes;
using vd::test_support::read_bytes;
using vd::test_support::TempDir;

// The first item from 1 on whose row starts with the letter or a later one.
int letter_target(char letter) {
    // Row 0 is left out of the search, and the first match in row order wins.
    for (int n = 1; n < vd::kCatalogueRowCount; ++n) {
        // The cast keeps a byte above 0x7F from turning negative where char is signed, which would
        // sort it before the letters.
        if (static_cast<unsigned char>(vd::catalogue_row(n)[0]) >= letter) return n;
    }
    // With no match the result is one past the last row. It is not a usable index, and the bound
    // check in the test stops before it reaches catalogue_row.
    return vd::kCatalogueRowCount;
}

TEST(InventoryWalk, ItemFromTheListGoesIntoTheEntryRefilledFromTheScenario) {
    TempDir dir("vd_inventory");
    for (const char* name : {"SAVEGAME.DBS", "SCENARIO.DBS"}) {
        fs::copy_file(fs::path(VELDRIN_SAMPLE_DIR) / name, dir.path() / name);
    }
    const fs::path save = dir.path() / "SAVEGAME.DBS";
    // Taken before the program starts, because the same file is compared again after it ends.
    const Bytes before = read_bytes(save);
    const Bytes scenario = read_bytes(dir.path() / "SCENARIO.DBS");
    // The next line subtracts in unsigned arithmetic, so a shorter file would wrap to a huge
    // offset.
    ASSERT_GE(before.size(), vd::kPartyBytes);
    // The party block is located from the end of the file. Entries count from 0 here and from 1 on
    // the screen, so entry 2 is the line shown as "3 : ".
    const std::size_t entry = before.size() - vd::kPartyBytes + vd::rec::inventory_entry(2);

    // S jumps to the first row at or after S; PgDn goes one page further on the same line.
    const int item = letter_target('S') + 24;
    ASSERT_LT(item, vd::kCatalogueRowCount - 24) << "the page would be clamped";

    e2e::TmuxSession s(std::string(VELDRIN_BINARY) + " SAVEGAME.DBS", dir.path().string());
    // Each key waits for text of the screen it is meant for, so that it cannot arrive while the
    // previous screen is still up.
    WAIT_FOR(s, "What is the save file?");
    s.send_keys({"Enter"});
    WAIT_FOR(s, "F1 - Change Position");
    s.send_text("1");
    WAIT_FOR(s, "STRENGTH");
    s.send_keys({"Tab"});
    WAIT_FOR(s, "Current Item Breakdown:");
    // Two steps down from entry 1 reach entry 3, the one whose offset was computed above.
    s.send_keys({"Down", "Down", "C-l"});
    WAIT_FOR(s, "Select which item you would like to insert");
    s.send_text("S");
    WAIT_FOR(s, vd::catalogue_row(item - 24));
    s.send_keys({"PgDn"});
    WAIT_FOR(s, vd::catalogue_row(item));
    s.send_keys({"Enter"});
    WAIT_FOR(s, "3 : " + std::to_string(item));
    EXPECT_NE(s.capture().find(vd::catalogue_row(item)), std::string::npos) << s.capture();
    s.send_keys({"Escape"});
    WAIT_FOR(s, "STRENGTH");
    s.send_keys({"Escape"});
    WAIT_FOR(s, "F1 - Change Position");
    s.send_keys({"Escape"});
    // The file is read back after the process has ended, when it can no longer be writing to it.
    ASSERT_TRUE(s.wait_for_exit()) << s.capture();
    EXPECT_EQ(s.exit_status(), 0);

    const std::size_t record = vd::kItemAreaStart + vd::kItemRecordSize * item;
    // Starting from a full copy means that a change to a byte not listed below fails the test too.
    Bytes expected = before;
    // The item number is stored low byte first: 300, which is 0x012C, would become 0x2C and then
    // 0x01.
    expected[entry + vd::inv::kItem] = static_cast<std::uint8_t>(item);
    expected[entry + vd::inv::kItem + 1] = static_cast<std::uint8_t>(item >> 8);
    expected[entry + vd::inv::kWeight] = scenario[record + vd::item_field::weight];
    expected[entry + vd::inv::kStateA] = 0;
    expected[entry + vd::inv::kCategory] = scenario[record + vd::item_field::category];
    expected[entry + vd::inv::kPropertyB] = scenario[record + vd::item_field::property_b];
    expected[entry + vd::inv::kCharges] = 0;
    expected[entry + vd::inv::kStateB] = 0;
    expected[entry + vd::inv::kPropertyA] = scenario[record + vd::item_field::property_a];
    expected[entry + vd::inv::kRegeneration] = scenario[record + vd::item_field::regeneration];
    expected[entry + vd::inv::kArmorClass] = scenario[record + vd::item_field::armor_class];
    // If the sample already held this entry, the comparison below would pass even with nothing
    // written.
    ASSERT_NE(expected, before) << "the entry held this item already";
    const Bytes after = read_bytes(save);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        ASSERT_EQ(after[i], expected[i]) << "byte " << i << " (entry at " << entry << ")";
    }
}

}  // namespace
