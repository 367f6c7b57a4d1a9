// The character sub-screens and the position editor in a real terminal: one
// walk from the main screen through each of them and back, then the save file
// compared byte for byte with what was typed.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "model/character_record.h"
#include "tests/e2e/harness/tmux_session.h"
#include "tests/support/record_offsets.h"
#include "tests/support/temp_files.h"
#include "tests/support/wait_for.h"

namespace {

namespace fs = std::filesystem;
using vd::test_support::Bytes;
using vd::test_support::read_bytes;
using vd::test_support::TempDir;

TEST(SubScreensWalk, EverySubScreenEditsTheRecordAsTyped) {
    TempDir dir("vd_subscreens");
    for (const char* name : {"SAVEGAME.DBS", "SCENARIO.DBS"}) {
        fs::copy_file(fs::path(VELDRIN_SAMPLE_DIR) / name, dir.path() / name);
    }
    const fs::path save = dir.path() / "SAVEGAME.DBS";
    const Bytes before = read_bytes(save);
    ASSERT_GE(before.size(), 5288u);
    const std::size_t slot2 = before.size() - 2920;     // the second record, shown as 2
    const std::size_t position = before.size() - 5288;  // a party of six
    const bool lightning_known = before[slot2 + vd::rec::kSpellsKnown] & 0x80;

    e2e::TmuxSession s(std::string(VELDRIN_BINARY) + " SAVEGAME.DBS", dir.path().string());
    WAIT_FOR(s, "What is the save file?");
    s.send_keys({"Enter"});
    WAIT_FOR(s, "F1 - Change Position");
    s.send_text("2");
    WAIT_FOR(s, "STRENGTH");

    // Spell book: spell 7 and spell 95 (Up from the first wraps to the last) toggled.
    s.send_keys({"C-s"});
    WAIT_FOR(s, "Enter-Get/UnGet spell");
    for (int i = 0; i < 7; ++i) s.send_keys({"Down"});
    s.send_keys({"Enter"});
    WAIT_FOR(s, lightning_known ? "Lightning: F" : "Lightning: T");
    for (int i = 0; i < 8; ++i) s.send_keys({"Up"});
    s.send_keys({"Enter"});
    s.send_keys({"F1"});
    WAIT_FOR(s, "F2 - Turn on ALL Spells");
    s.send_keys({"Enter"});
    WAIT_FOR(s, "Enter-Get/UnGet spell");
    s.send_keys({"Escape"});
    WAIT_FOR(s, "STRENGTH");

    // Identity: race 9, and 300 into the rank keeps its low byte.
    s.send_keys({"F10"});
    WAIT_FOR(s, "Classes:");
    s.send_keys({"Down", "Enter", "C-y"});
    s.send_text("9");
    s.send_keys({"Enter"});
    WAIT_FOR(s, "Race: 9 (Rawulf)");
    s.send_keys({"Down", "Down", "Down", "Enter", "C-y"});
    s.send_text("300");
    s.send_keys({"Enter"});
    WAIT_FOR(s, "Rank: 44");
    s.send_keys({"Escape"});
    WAIT_FOR(s, "STRENGTH");

    // Resistances: base Fire 300 (44), then Right and Down to current Light, 255.
    s.send_keys({"C-r"});
    WAIT_FOR(s, "Current Resistances:");
    s.send_keys({"Enter", "C-y"});
    s.send_text("300");
    s.send_keys({"Enter"});
    WAIT_FOR(s, "Fire : 44");
    s.send_keys({"Right", "Down", "Enter", "C-y"});
    s.send_text("255");
    s.send_keys({"Enter"});
    WAIT_FOR(s, "Light : 255");
    s.send_keys({"Escape"});
    WAIT_FOR(s, "STRENGTH");

    s.send_keys({"Escape"});
    WAIT_FOR(s, "F1 - Change Position");

    // Position: X set to 70000, which keeps its low 16 bits.
    s.send_keys({"F1"});
    WAIT_FOR(s, "FACING LEGEND:");
    s.send_keys({"Down", "Down", "Enter", "C-y"});
    s.send_text("70000");
    s.send_keys({"Enter"});
    WAIT_FOR(s, "X: 4464");
    s.send_keys({"Escape"});
    WAIT_FOR(s, "F1 - Change Position");

    s.send_keys({"Escape"});
    ASSERT_TRUE(s.wait_for_exit()) << s.capture();
    EXPECT_EQ(s.exit_status(), 0);

    Bytes expected = before;
    expected[slot2 + vd::rec::kSpellsKnown] ^= 0x80;       // spell 7
    expected[slot2 + vd::rec::kSpellsKnown + 11] ^= 0x80;  // spell 95
    expected[slot2 + vd::rec::kRace] = 9;
    expected[slot2 + vd::rec::kRank] = 44;
    expected[slot2 + vd::rec::kBaseResistances] = 44;
    expected[slot2 + vd::rec::kCurrentResistances + 1] = 255;
    expected[position + vd::pos::kX] = 4464 & 0xFF;
    expected[position + vd::pos::kX + 1] = 4464 >> 8;
    const Bytes after = read_bytes(save);
    ASSERT_EQ(after.size(), before.size());
    std::string differences;
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (after[i] == expected[i]) continue;
        differences += "byte " + std::to_string(i) + " (" + std::to_string(after.size() - i) +
                       " before the end): " + std::to_string(after[i]) + ", expected " +
                       std::to_string(expected[i]) + "\n";
    }
    EXPECT_EQ(differences, "");
}

}  // namespace
