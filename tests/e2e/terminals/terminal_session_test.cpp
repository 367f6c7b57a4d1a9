// What a user sees of the terminal itself, in tmux: the cursor while a value
// is typed, the highlight without colours, a terminal that cannot show the
// screens, questions asked in line mode, and names from a crafted save file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "model/character_record.h"
#include "tests/e2e/harness/tmux_session.h"
#include "tests/support/record_offsets.h"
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

// In a terminal larger than 80 x 25 the screen stands in its middle, the
// cursor with it; a resize moves it to the new middle at once.
TEST_F(TerminalSession, InALargerTerminalTheScreenStandsInTheMiddle) {
    e2e::TmuxSession s(kBinary + " SAVEGAME.DBS; echo status=$?; sleep 60", temp.path().string(),
                       100, 31);
    ASSERT_TRUE(s.wait_for_text("(enter alone exits)")) << s.capture();
    s.send_keys({"Enter"});
    ASSERT_TRUE(s.wait_for_text("FILENAME:  SAVEGAME.DBS")) << s.capture();
    const std::string title = "  Quellmarch Cheat Program v1.1";
    // The title bar stands on row `top` from column `left` (1-based), nothing before it.
    auto title_at = [&](int left, int top) {
        for (int i = 0; i < 250; ++i) {
            if (s.row(top).starts_with(std::string(left - 1, ' ') + title)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };
    ASSERT_TRUE(title_at(11, 4)) << s.capture();
    for (int row = 1; row <= 3; ++row) {
        EXPECT_EQ(s.row(row).find_first_not_of(' '), std::string::npos) << "row " << row;
    }
    EXPECT_EQ(s.cell(11, 4).bg, e2e::terminal_colour(3)) << "the title bar is cyan";
    EXPECT_EQ(s.cell(90, 4).bg, e2e::terminal_colour(3)) << "to its 80th column";
    EXPECT_NE(s.cell(10, 4).bg, e2e::terminal_colour(3));
    EXPECT_NE(s.cell(91, 4).bg, e2e::terminal_colour(3));
    EXPECT_NE(s.capture().find("FILENAME:  SAVEGAME.DBS"), std::string::npos);
    EXPECT_TRUE(s.row(6).starts_with(std::string(10, ' ') + "FILENAME:  SAVEGAME.DBS")) << s.row(6);

    // The value editor's cursor is on the value, 10 columns and 3 rows on.
    s.send_keys({"2"});
    ASSERT_TRUE(s.wait_for_text("    STRENGTH: ")) << s.capture();
    s.send_keys({"Enter"});
    EXPECT_TRUE(wait_for_format(s, "#{cursor_x},#{cursor_y}", "24,5")) << s.capture();
    s.send_keys({"Enter"});
    EXPECT_TRUE(wait_for_format(s, "#{cursor_flag}", "0"));

    s.resize(80, 25);
    EXPECT_TRUE(wait_for_format(s, "#{window_width}x#{window_height}", "80x25"));
    s.send_keys({"Escape"});
    ASSERT_TRUE(title_at(1, 1)) << s.capture();
    s.resize(121, 40);
    ASSERT_TRUE(title_at(21, 8)) << s.capture();
    EXPECT_TRUE(s.row(10).starts_with(std::string(20, ' ') + "FILENAME:  SAVEGAME.DBS"))
        << s.capture();
    s.send_keys({"Escape"});
    ASSERT_TRUE(s.wait_for_text("status=0")) << s.capture();
    EXPECT_EQ(support::read_bytes(temp.path() / "SAVEGAME.DBS"), original);
}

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

int parent_of(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    const std::size_t close = stat.rfind(')');  // the name may hold blanks
    if (close == std::string::npos) return -1;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    int ppid = -1;
    rest >> state >> ppid;
    return ppid;
}

// The pid of the editor that the shell of this pane runs (other tests may run
// editors of their own at the same time); -1 when there is none.
int editor_pid(e2e::TmuxSession& s) {
    const int pane = s.pane_pid();
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "cmdline");
        std::string first;
        std::getline(in, first, '\0');
        if (first != kBinary) continue;
        const int pid = std::stoi(name);
        const int shell = parent_of(pid);
        if (shell == pane || (shell > 0 && parent_of(shell) == pane)) return pid;
    }
    return -1;
}

// A stop (kill -TSTP) gives the shell its screen and modes back; after fg the
// editor takes the terminal again (alternate screen; the keypad stays in
// normal mode, where NumLock decides what its keys send), redraws,
// and the next cursor key acts on the screen it was on.
TEST_F(TerminalSession, AStopGivesTheTerminalBackAndFgTakesItAgain) {
    e2e::TmuxSession s("exec bash --norc --noprofile -i", temp.path().string());
    s.send_text(kBinary + " savegame.dbs");
    s.send_keys({"Enter"});
    ASSERT_TRUE(s.wait_for_text("(enter alone exits)")) << s.capture();
    s.send_keys({"Enter"});
    ASSERT_TRUE(s.wait_for_text("FILENAME:  SAVEGAME.DBS")) << s.capture();
    s.send_keys({"2"});
    ASSERT_TRUE(s.wait_for_text("    STRENGTH: ")) << s.capture();
    const int pid = editor_pid(s);
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGTSTP);
    ASSERT_TRUE(s.wait_for_text("Stopped")) << s.capture();
    EXPECT_EQ(s.format("#{alternate_on}"), "0");
    EXPECT_EQ(s.format("#{keypad_cursor_flag}"), "0");
    s.send_text("fg");
    s.send_keys({"Enter"});
    ASSERT_TRUE(wait_for_format(s, "#{alternate_on}", "1")) << s.capture();
    ASSERT_TRUE(s.wait_for_text("    STRENGTH: ")) << s.capture();
    EXPECT_EQ(s.format("#{keypad_cursor_flag}"), "0");
    EXPECT_EQ(s.format("#{keypad_flag}"), "0");
    s.send_keys({"Down"});
    // INTELLIGENCE highlighted: still on the statistics screen.
    bool moved = false;
    for (int i = 0; i < 250 && !moved; ++i) {
        moved = s.cell(1, 4).bg == e2e::terminal_colour(3);
        if (!moved) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(moved) << s.capture();
    s.send_keys({"Escape"});
    ASSERT_TRUE(s.wait_for_text("FILENAME:  SAVEGAME.DBS")) << s.capture();
    s.send_keys({"Escape"});
    EXPECT_TRUE(s.wait_for_gone("FILENAME:")) << s.capture();
}

// Past a file size limit a write fails and is reported like any other; the
// signal the limit raises must not end the program unseen.
TEST_F(TerminalSession, AFileSizeLimitIsAReportedWriteFailure) {
    e2e::TmuxSession s("ulimit -f 4; " + kBinary +
                           " SAVEGAME.DBS /HEAL; echo status=$?; ls; echo LISTED; sleep 60",
                       temp.path().string());
    ASSERT_TRUE(s.wait_for_text("LISTED")) << s.capture();
    const std::string screen = s.capture();
    EXPECT_NE(screen.find("File too large"), std::string::npos) << screen;
    EXPECT_NE(screen.find("status=1"), std::string::npos) << screen;
    EXPECT_EQ(support::read_bytes(temp.path() / "SAVEGAME.DBS"), original);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(temp.path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"SAVEGAME.DBS", "SCENARIO.DBS"}))
        << "a temporary file was left";
}

// Ctrl-C at a question asked in line mode ends the program; the shell after
// it gets its echo and line editing back, and its prompt starts a new line.
TEST_F(TerminalSession, CtrlCAtALineModeQuestionGivesTheTerminalModesBack) {
    fs::remove(temp.path() / "SCENARIO.DBS");
    e2e::TmuxSession s(
        "trap : INT; " + kBinary + "; echo status=$?; stty -a; echo REPORT-END; sleep 60",
        temp.path().string());
    ASSERT_TRUE(s.wait_for_text("Do you wish to continue( Y/N )?")) << s.capture();
    s.send_keys({"C-c"});
    ASSERT_TRUE(s.wait_for_text("REPORT-END")) << s.capture();
    const std::string screen = s.capture();
    std::istringstream split(screen);
    std::set<std::string> words;
    for (std::string word; split >> word;) words.insert(word);
    for (const char* mode : {"icanon", "echo", "isig"}) {
        EXPECT_TRUE(words.count(mode)) << "terminal mode not restored: " << mode << "\n" << screen;
    }
    EXPECT_NE(screen.find("Do you wish to continue( Y/N )?\nstatus=130"), std::string::npos)
        << screen;
}

}  // namespace
