// Walks through every screen of the editor on the sample game and keeps what
// the user saw at each key wait: every cell's character and colour, and the
// cursor. The pictures are compared with the ones kept in data/, so that a
// change in the code under the screens is seen to change no cell.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "editor/main_screen.h"
#include "model/save_session.h"
#include "model/scenario_database.h"
#include "platform/headless_display.h"
#include "platform/keys.h"
#include "platform/program_exit.h"
#include "tests/support/golden.h"
#include "tests/support/screen_recorder.h"
#include "tests/support/temp_files.h"

namespace vd {
namespace {

namespace fs = std::filesystem;
using test_support::Picture;

const char* cursor_shape_name(platform::CursorShape shape) {
    switch (shape) {
        case platform::CursorShape::hidden:
            return "hidden";
        case platform::CursorShape::solid:
            return "solid";
        default:
            return "normal";
    }
}

// A row's characters (printable ASCII as it is, other bytes as \xNN) and its
// colours as runs: "1e*40 3e*40" is 40 cells of 0x1e, then 40 of 0x3e.
std::string describe(const Picture& p) {
    std::string out = "cursor " + std::to_string(p.cursor_column) + "," +
                      std::to_string(p.cursor_row) + " " + cursor_shape_name(p.cursor_shape) + "\n";
    for (int row = 1; row <= 25; ++row) {
        std::string text;
        for (int c = 1; c <= 80; ++c) {
            const auto b = static_cast<unsigned char>(p.char_at(c, row));
            if (b >= 32 && b < 127 && b != '\\') {
                text.push_back(static_cast<char>(b));
            } else {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", b);
                text += hex;
            }
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        std::string colours;
        int c = 1;
        while (c <= 80) {
            const std::uint8_t a = p.attr_at(c, row);
            int run = 0;
            while (c <= 80 && p.attr_at(c, row) == a) ++c, ++run;
            char part[16];
            std::snprintf(part, sizeof part, "%s%02x*%d", colours.empty() ? "" : " ", a, run);
            colours += part;
        }
        char head[8];
        std::snprintf(head, sizeof head, "%02d|", row);
        out += head + text + "\n   " + colours + "\n";
    }
    return out;
}

class GoldenScreens : public ::testing::Test {
  protected:
    void SetUp() override {
        old_dir_ = fs::current_path();
        for (const char* name : {"SAVEGAME.DBS", "PARTY4.DBS", "SCENARIO.DBS"}) {
            fs::copy_file(fs::path(VELDRIN_SAMPLE_DIR) / name, temp_.path() / name);
        }
        fs::current_path(temp_.path());
        display_ = &test_support::attach_recorder();
        ASSERT_TRUE(scenario_.open());  // as the start does
    }
    void TearDown() override {
        scenario_.close();
        fs::current_path(old_dir_);
    }

    void keys(std::initializer_list<int> codes) {
        for (int c : codes) display_->push_key(c);
    }

    // Runs the editor on `name` and compares every picture with data/GOLDEN.
    void walk(const std::string& name, const std::string& golden) {
        int status = -1;
        try {
            SaveSession session;
            session.save_file_name = name;
            status = run_editor(session, &scenario_).status;
        } catch (const platform::ProgramExit& e) {
            status = e.status;
        } catch (const platform::ScriptExhausted&) {
            FAIL() << "the editor wanted more keys; screen:\n" << platform::screen_dump();
        }
        EXPECT_EQ(status, 0);
        std::string all;
        for (std::size_t i = 0; i < display_->pictures.size(); ++i) {
            all += "=== picture " + std::to_string(i) + "\n";
            const std::string text = describe(display_->pictures[i]);
            // A picture the same as the one before is named, not repeated.
            if (i > 0 && text == describe(display_->pictures[i - 1])) {
                all += "as before\n";
            } else {
                all += text;
            }
        }
        test_support::expect_golden(fs::path(VELDRIN_GOLDEN_DIR) / golden, all);
    }

    fs::path old_dir_;
    test_support::TempDir temp_{"vd-golden"};
    test_support::RecordingDisplay* display_ = nullptr;
    ScenarioDatabase scenario_;
};

// The prompt, the main screen, the statistics screen and every screen it
// opens, each with its help page; the position editor with its help.
TEST_F(GoldenScreens, EveryScreenOfAFullParty) {
    keys({key::kEnter,                                             // the prompt's name
          '1',         key::kDown, key::kRight, key::kF1,    ' ',  // statistics and its help
          key::kEnter, key::kEsc,                                  // an edit that stores the same
          key::kCtrlS, key::kF1,   ' ',         key::kDown,  key::kEsc,  // the spell book
          key::kF10,   key::kF1,   ' ',         key::kDown,  key::kEsc,  // identity
          key::kCtrlR, key::kF1,   ' ',         key::kRight, key::kEsc,  // resistances
          key::kTab,   key::kDown, key::kF1,    ' ',         key::kEsc,  // inventory
          key::kEsc,                                                     // back to the party
          key::kCtrlE, '4',        key::kEsc,                            // safe editing off, slot 4
          key::kF1,    key::kF1,   ' ',         key::kDown,  key::kEsc,  // the position editor
          key::kEsc});
    walk("SAVEGAME.DBS", "full_party.txt");
}

// A party of four: the questions about the two slots without a name, one of
// them kept; that slot's statistics and the main screen's list.
TEST_F(GoldenScreens, APartyOfFourWithAKeptDoubtfulName) {
    keys({key::kEnter, 'N', 'Y', '1', key::kEsc, '2', key::kEsc});
    walk("PARTY4.DBS", "party_of_four.txt");
}

}  // namespace
}  // namespace vd
