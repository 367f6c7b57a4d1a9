// The real veldrin on a pseudo-terminal, under the TERM values users have,
// fed the raw bytes terminals send (tmux would translate key names, so no
// terminal sits in between). Every sequence must act as its key or be
// swallowed: none may end the editor or leave a screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "model/character_record.h"
#include "tests/e2e/terminals/pty_session.h"
#include "tests/support/record_offsets.h"
#include "tests/support/temp_files.h"

namespace {

namespace fs = std::filesystem;
namespace support = vd::test_support;

bool terminfo_exists(const std::string& term) {
    return std::system(("infocmp " + term + " >/dev/null 2>&1").c_str()) == 0;
}

struct Sequence {
    const char* what;
    std::string bytes;
};

// Keys with no command on the main screen: each beeps once.
const std::vector<Sequence> kBeepingOnTheMainScreen = {
    {"CSI Up", "\x1b[A"},
    {"CSI Down", "\x1b[B"},
    {"CSI Right", "\x1b[C"},
    {"CSI Left", "\x1b[D"},
    {"SS3 Up", "\x1bOA"},
    {"SS3 Left", "\x1bOD"},
    {"CSI Home", "\x1b[H"},
    {"CSI End", "\x1b[F"},
    {"SS3 Home", "\x1bOH"},
    {"PuTTY Home", "\x1b[1~"},
    {"rxvt Home", "\x1b[7~"},
    {"VT220 End", "\x1b[4~"},
    {"Ins", "\x1b[2~"},
    {"Del", "\x1b[3~"},
    {"PgUp", "\x1b[5~"},
    {"PgDn", "\x1b[6~"},
    {"xterm F2", "\x1bOQ"},
    {"PuTTY F2", "\x1b[12~"},
    {"Linux F2", "\x1b[[B"},
    {"F5", "\x1b[15~"},
    {"F10", "\x1b[21~"},
    {"F11", "\x1b[23~"},
    {"F12", "\x1b[24~"},
    {"Ctrl-Left", "\x1b[1;5D"},
    {"Ctrl-Down", "\x1b[1;5B"},
    {"Ctrl-PgUp", "\x1b[5;5~"},
    {"Shift-Tab", "\x1b[Z"},
    {"Alt-x", "\x1bx"},
    {"Alt-2 (F2)",
     "\x1b"
     "2"},
    {"Alt-0 (F10)",
     "\x1b"
     "0"},
    {"keypad +", "\x1bOk"},
    {"keypad -", "\x1bOm"},
    {"keypad *", "\x1bOj"},
    {"keypad /", "\x1bOo"},
    {"keypad 0", "\x1bOp"},
    {"keypad 9", "\x1bOy"},
    // rxvt-unicode's Alt with a key of a sequence, and with Enter and Backspace.
    {"rxvt Alt-Up", "\x1b\x1b[A"},
    {"rxvt Alt-Left", "\x1b\x1b[D"},
    {"rxvt Alt-PgDn", "\x1b\x1b[6~"},
    {"rxvt Alt-Home", "\x1b\x1b[7~"},
    {"rxvt Alt-F1", "\x1b\x1b[11~"},
    {"Alt-Enter", "\x1b\r"},
    {"Alt-Backspace", "\x1b\x7f"},
    // st with its keypad in normal mode.
    {"st Delete", "\x1b[P"},
    {"st Insert", "\x1b[4h"},
    {"st Shift-Delete", "\x1b[2K"},
    {"st Ctrl-End", "\x1b[J"},
    // Eight-bit Meta (xterm, mlterm): Alt+2 as U+00B2, Alt+Q as U+00F1.
    {"Meta Alt-2 (F2)", "\xc2\xb2"},
    {"Meta Alt-0 (F10)", "\xc2\xb0"},
    {"Meta Alt-q", "\xc3\xb1"},
};

// Sequences with no PC key: swallowed, no beep, no Esc.
const std::vector<Sequence> kSwallowed = {
    {"CSI 99 ~", "\x1b[99~"},
    {"three parameters", "\x1b[1;2;3~"},
    {"a report", "\x1b[?1;2c"},
    {"paste start", "\x1b[200~"},
    {"Ctrl-Alt-Left", "\x1b[1;7D"},
    {"SS3 z", "\x1bOz"},
    {"Linux unknown", "\x1b[[Z"},
    {"Alt-comma", "\x1b,"},
    {"rxvt Ctrl-Alt-PgUp", "\x1b\x1b[5^"},
    {"Alt-unknown", "\x1b\x1b[99~"},
    {"Alt-keypad 5", "\x1b\x1b[E"},
};

class RawKeys : public testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        if (!terminfo_exists(GetParam())) {
            FAIL() << "no terminfo entry for " << GetParam()
                   << " (scripts/ensure-deps installs ncurses-term)";
        }
        for (const char* name : {"SAVEGAME.DBS", "SCENARIO.DBS"}) {
            fs::copy_file(fs::path(VELDRIN_SAMPLE_DIR) / name, temp.path() / name);
        }
        original = support::read_bytes(temp.path() / "SAVEGAME.DBS");
    }

    // True when the editor is on its main screen: Alt+x beeps there (and
    // nowhere else). Screens are drawn by their changes only, so their texts
    // cannot be waited for once the cells underneath held similar ones.
    static bool on_main_screen(e2e::PtySession& s) {
        const std::size_t from = s.output().size();
        s.type("\x1bx");
        return s.wait_for_count('\a', 1, from);
    }

    // The editor with the sample save open on its main screen.
    std::unique_ptr<e2e::PtySession> open_sample() {
        auto s = std::make_unique<e2e::PtySession>(
            std::vector<std::string>{VELDRIN_BINARY}, temp.path().string(),
            std::vector<std::string>{"TERM=" + GetParam(), "LANG=C.UTF-8"});
        EXPECT_TRUE(s->wait_for("(enter alone exits)")) << s->output();
        s->type("savegame.dbs\r");
        EXPECT_TRUE(s->wait_for("SAFE EDITING")) << s->output();
        return s;
    }

    support::TempDir temp{"vd-raw-keys"};
    support::Bytes original;
};

TEST_P(RawKeys, OnTheMainScreenSequencesBeepOrAreSwallowedAndAlt1IsF1) {
    auto s = open_sample();
    std::size_t from = s->output().size();
    std::size_t bells = 0;
    for (const Sequence& seq : kBeepingOnTheMainScreen) {
        s->type(seq.bytes);
        ASSERT_TRUE(s->wait_for_count('\a', ++bells, from)) << seq.what;
        ASSERT_TRUE(s->running()) << seq.what;
    }
    for (const Sequence& seq : kSwallowed) s->type(seq.bytes);
    s->type("\x1bx");  // one more beep: every sequence before it has been read
    ASSERT_TRUE(s->wait_for_count('\a', ++bells, from));
    ASSERT_TRUE(s->running());
    const std::string& out = s->output();
    EXPECT_EQ(static_cast<std::size_t>(
                  std::count(out.begin() + static_cast<long>(from), out.end(), '\a')),
              bells)
        << "a swallowed sequence gave keys";

    // Alt+1 is F1: the position editor.
    from = s->output().size();
    s->type(
        "\x1b"
        "1");
    ASSERT_TRUE(s->wait_for("FACING LEGEND", from)) << s->output().substr(from);
    // Its cursor keys and unknown sequences keep it open (any other key
    // would open the value editor there).
    for (const char* bytes : {"\x1b[B", "\x1bOB", "\x1b[A", "\x1b[99~", "\x1b[[Z", "\x1bOz"}) {
        s->type(bytes);
    }
    s->type("\x1b");  // a lone Esc leaves it
    ASSERT_TRUE(on_main_screen(*s)) << s->output();
    from = s->output().size();
    s->type("\x1b");
    ASSERT_TRUE(s->wait_for_exit()) << s->output().substr(from);
    EXPECT_EQ(s->exit_status(), 0);
    EXPECT_EQ(support::read_bytes(temp.path() / "SAVEGAME.DBS"), original);
}

TEST_P(RawKeys, OnTheStatisticsScreenCursorKeysMoveAndTheEditLandsInTheRightField) {
    auto s = open_sample();
    std::size_t from = s->output().size();
    s->type("2");
    ASSERT_TRUE(s->wait_for("NAME:", from)) << s->output().substr(from);
    // STRENGTH -> INTELLIGENCE -> PIETY -> INTELLIGENCE, amid keys and
    // sequences the screen has no use for.
    for (const char* bytes :
         {"\x1bOB", "\x1b[99~", "\x1bx", "\x1b[B", "\x1b[1;5C", "\x1b[[Z", "\x1bOp", "\x1b[A"}) {
        s->type(bytes);
    }
    // Alt+1 is F1 here too, sent either way: the help page, which any key leaves.
    for (const char* alt1 : {"\x1b"
                             "1",
                             "\xc2\xb1"}) {
        from = s->output().size();
        s->type(alt1);
        ASSERT_TRUE(s->wait_for("Hit any Key", from)) << s->output().substr(from);
        from = s->output().size();
        s->type(" ");
        ASSERT_TRUE(s->wait_for("STRENGTH", from)) << s->output().substr(from);
    }
    // rxvt's Alt+Down opens the value editor, as any key without a command
    // does here: Esc ends that edit and the screen stays.
    s->type("\x1b\x1b[B");
    s->type("\x1b");
    // Edit the value: End and Backspace, sequences the value editor ignores,
    // and a Meta character typed and taken back.
    s->type("\r");
    for (const char* bytes :
         {"\x1b[4~", "\x7f", "\x7f", "\x1b[5~", "\x1bz", "\x1b\x1b[C", "\xc2\xb1", "\x7f", "7"})
        s->type(bytes);
    // Enter ends the edit and Esc leaves the screen: keys are taken in order.
    s->type("\r");
    s->type("\x1b");
    ASSERT_TRUE(on_main_screen(*s)) << s->output();
    from = s->output().size();
    s->type("\x1b");
    ASSERT_TRUE(s->wait_for_exit()) << s->output().substr(from);
    EXPECT_EQ(s->exit_status(), 0);

    support::Bytes expected = original;
    const std::size_t slot2 = original.size() - vd::slot_distance_from_end(1);
    expected[slot2 + vd::rec::kAttributes + 1] = 7;
    EXPECT_EQ(support::read_bytes(temp.path() / "SAVEGAME.DBS"), expected);
}

// A closed window or a dropped connection: the editor ends instead of
// reading the dead terminal for ever. The shell in front of it ignores the
// hang-up, as a shell that traps it does, so only the reads tell.
TEST_P(RawKeys, ATerminalThatGoesAwayEndsTheEditor) {
    const std::string command = std::string("trap : HUP; ") + VELDRIN_BINARY + " savegame.dbs";
    e2e::PtySession s({"/bin/sh", "-c", command}, temp.path().string(),
                      {"TERM=" + GetParam(), "LANG=C.UTF-8"});
    ASSERT_TRUE(s.wait_for("(enter alone exits)")) << s.output();
    s.hang_up();
    EXPECT_TRUE(s.wait_for_exit(10000)) << "the editor still runs on a closed terminal";
    EXPECT_EQ(support::read_bytes(temp.path() / "SAVEGAME.DBS"), original);
}

INSTANTIATE_TEST_SUITE_P(Terminals, RawKeys,
                         testing::Values("xterm-256color", "tmux-256color", "screen-256color",
                                         "linux", "rxvt-unicode-256color", "st-256color", "mlterm"),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
