// What a user sees of the terminal itself, in tmux: the cursor while a value
// is typed, the highlight without colours, a terminal that cannot show the
// screens, questions asked in line mode, and names from a crafted save file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "editor/character_record.h"
#include "tests/e2e/harness/tmux_session.h"
#include "tests/support/temp_files.h"

namespace {

namespace fs = std::filesystem;
namespace support = vd::test_support;

const std::string kBinary = VELDRIN_BINARY;

class TerminalSession : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"SAVEGAME.DBS", "SCENARIO.DBS"}) {
            fs::copy_file(fs::path(VELDRIN_SAMPLE_DIR) / name, temp.path() / name);
        }
        original = support::read_bytes(temp.path() / "SAVEGAME.DBS");
    }

    // The editor under `environment`, the sample save opened at the prompt.
    std::unique_ptr<e2e::TmuxSession> open_sample(const std::string& environment) {
        auto s = std::make_unique<e2e::TmuxSession>(
            "env " + environment + " " + kBinary + "; echo status=$?; sleep 60",
            temp.path().string());
        EXPECT_TRUE(s->wait_for_text("(enter alone exits)")) << s->capture();
        s->send_text("savegame.dbs");
        s->send_keys({"Enter"});
        EXPECT_TRUE(s->wait_for_text("FILENAME:  SAVEGAME.DBS")) << s->capture();
        return s;
    }

    // Polls a tmux format until it has the value.
    static bool wait_for_format(e2e::TmuxSession& s, const std::string& format,
                                const std::string& value) {
        for (int i = 0; i < 250; ++i) {
            if (s.format(format) == value) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    support::TempDir temp{"vd-terminal-session"};
    support::Bytes original;
};

class CursorWhileEditing : public TerminalSession,
                           public ::testing::WithParamInterface<std::string> {};

TEST_P(CursorWhileEditing, IsShownWhileAValueIsTypedAndHiddenOtherwise) {
    auto s = open_sample("TERM=" + GetParam());
    s->send_keys({"2"});
    ASSERT_TRUE(s->wait_for_text("    STRENGTH: ")) << s->capture();
    EXPECT_TRUE(wait_for_format(*s, "#{cursor_flag}", "0")) << "hidden on the field screen";
    s->send_keys({"Enter"});
    EXPECT_TRUE(wait_for_format(*s, "#{cursor_flag}", "1")) << "hidden while a value is typed";
    EXPECT_TRUE(wait_for_format(*s, "#{cursor_x},#{cursor_y}", "14,2")) << "not on the value";
    s->send_keys({"Enter"});
    EXPECT_TRUE(wait_for_format(*s, "#{cursor_flag}", "0"));
    s->send_keys({"Escape"});
    ASSERT_TRUE(s->wait_for_text("FILENAME:  SAVEGAME.DBS")) << s->capture();
    // The slot question of ^S is typed at too.
    s->send_keys({"C-s"});
    ASSERT_TRUE(s->wait_for_text("What character do you wish to save(1-6)?")) << s->capture();
    EXPECT_TRUE(wait_for_format(*s, "#{cursor_flag}", "1")) << "hidden at the ^S question";
    s->send_keys({"Enter"});
    ASSERT_TRUE(s->wait_for_text("FILENAME:  SAVEGAME.DBS")) << s->capture();
    s->send_keys({"Escape"});
    ASSERT_TRUE(s->wait_for_text("status=0")) << s->capture();
    EXPECT_EQ(s->format("#{cursor_flag}"), "1") << "cursor left hidden";
}

INSTANTIATE_TEST_SUITE_P(Terminals, CursorWhileEditing,
                         ::testing::Values("tmux-256color", "screen-256color", "vt220",
                                           "xterm-256color"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name) {
                                 if (c == '-') c = '_';
                             }
                             return name;
                         });

bool same_look(const e2e::StyledCell& a, const e2e::StyledCell& b) {
    return a.bold == b.bold && a.reverse == b.reverse && a.underline == b.underline &&
           a.fg == b.fg && a.bg == b.bg;
}

TEST_F(TerminalSession, WithoutColoursEveryHighlightStaysVisible) {
    auto s = open_sample("NO_COLOR=1");
    s->send_keys({"2"});
    ASSERT_TRUE(s->wait_for_text("    STRENGTH: ")) << s->capture();
    // The highlighted field and the one under it.
    EXPECT_FALSE(same_look(s->cell(5, 3), s->cell(5, 4))) << s->capture(true);
    s->send_keys({"Tab"});
    ASSERT_TRUE(s->wait_for_text("F1-HELP")) << s->capture();
    s->send_keys({"C-l"});
    ASSERT_TRUE(s->wait_for_text("DAGGER")) << s->capture();
    // The item list: the highlighted first line and its neighbour.
    const e2e::StyledCell highlighted = s->cell(1, 1);
    const e2e::StyledCell neighbour = s->cell(1, 2);
    EXPECT_FALSE(same_look(highlighted, neighbour)) << s->capture(true);
    EXPECT_TRUE(neighbour.reverse) << "the list's blue background";
    EXPECT_FALSE(highlighted.reverse) << "the highlight's black background";
}

TEST_F(TerminalSession, ATerminalThatCannotAddressItsCursorIsRefused) {
    e2e::TmuxSession s("env TERM=dumb " + kBinary + " savegame.dbs; echo status=$?; sleep 60",
                       temp.path().string());
    ASSERT_TRUE(s.wait_for_text("status=")) << s.capture();
    const std::string screen = s.capture();
    EXPECT_NE(screen.find("status=1"), std::string::npos) << screen;
    EXPECT_NE(screen.find("veldrin: the terminal type 'dumb' (TERM) cannot move its cursor"),
              std::string::npos)
        << screen;
    EXPECT_EQ(support::read_bytes(temp.path() / "SAVEGAME.DBS"), original);
    EXPECT_FALSE(fs::exists(temp.path() / "SAVEGAME.DBS.BAK")) << "a backup was made";
}

// Two doubtful names, one of them bytes that would drive a terminal: the
// clear-screen sequence, a bell, a carriage return.
void write_crafted_names(const fs::path& save) {
    support::Bytes bytes = support::read_bytes(save);
    const std::size_t slot1 = bytes.size() - vd::slot_distance_from_end(0);
    const std::size_t slot2 = bytes.size() - vd::slot_distance_from_end(1);
    const std::string crafted = "\x1b[2J\aX\rY";
    std::copy(crafted.begin(), crafted.end(), bytes.begin() + static_cast<long>(slot1));
    const std::string hyphen = "JO-ANN";
    std::fill_n(bytes.begin() + static_cast<long>(slot2), vd::rec::kNameLength, 0);
    std::copy(hyphen.begin(), hyphen.end(), bytes.begin() + static_cast<long>(slot2));
    support::write_bytes(save, bytes);
}

TEST_F(TerminalSession, LineModeQuestionsStartOnTheirOwnLineAndShowControlBytesInertly) {
    write_crafted_names(temp.path() / "SAVEGAME.DBS");
    e2e::TmuxSession s(
        "echo EARLIER-TEXT; " + kBinary + " SAVEGAME.DBS /P; echo status=$?; sleep 60",
        temp.path().string());
    ASSERT_TRUE(s.wait_for_text("JO-ANN")) << s.capture();
    s.send_text("n");
    ASSERT_TRUE(s.wait_for_text("^[[2J^GX^MY")) << s.capture();
    s.send_text("n");
    ASSERT_TRUE(s.wait_for_text("status=0")) << s.capture();
    const std::string screen = s.capture();
    EXPECT_NE(screen.find("EARLIER-TEXT"), std::string::npos) << "the screen was cleared\n"
                                                              << screen;
    std::istringstream lines(screen);
    std::vector<std::string> question_lines;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("Keep This as a character") != std::string::npos) {
            question_lines.push_back(line);
        }
    }
    ASSERT_EQ(question_lines.size(), 2u) << screen;
    for (const std::string& line : question_lines) {
        EXPECT_EQ(line, "Keep This as a character (Y/N/Enter = No)") << screen;
    }
    EXPECT_NE(screen.find("\nFile=SAVEGAME.DBS"), std::string::npos) << screen;
}

}  // namespace
