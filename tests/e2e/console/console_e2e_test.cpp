// The console machine in a real terminal: the demo program run in tmux, keys
// sent by name, the pane read back as text and colours.
#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <string>

#include "tests/e2e/harness/tmux_session.h"

namespace {

using e2e::terminal_colour;
using e2e::TmuxSession;

// Sessions start in this directory, which is why the commands can say ./console_demo.
const std::string kDir = CONSOLE_DEMO_DIR;
// The prompt is 31 characters long, and the box test below counts on that length.
const std::string kPrompt = "Type a name (enter alone exits)";

// Runs the demo, then reports its status and the terminal modes it left; the
// trap keeps this shell alive when the test signals the whole pane.
std::string demo_then_report(const std::string& args = "") {
    // The shell stays as parent to print the status, and the sleep keeps the pane open to be read.
    // A trapped signal, unlike an ignored one, goes back to its default in the program started, so
    // the demo can still be ended by it. tr turns line ends into single spaces, so each mode
    // stands between blanks and a search for " echo " cannot match "-echo".
    return "trap : TERM HUP; ./console_demo " + args +
           "; echo \"status=$?\"; stty -a | tr -s ' \\n' ' '; echo; echo REPORT-END; sleep 60";
}

// Handles characters up to U+FFFF, which take at most three bytes. U+00E9 becomes C3 A9, and
// U+2500 becomes E2 94 80.
std::string utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// Columns first..last of a pane row, as UTF-8 text.
std::string cells_text(TmuxSession& s, int row, int first, int last) {
    // One snapshot serves the whole row, so the text cannot mix two states of the screen.
    auto screen = s.styled_screen();
    std::string text;
    // Rows and columns count from 1. A row below the screen gives an empty string and a short row
    // gives what it has, so a mismatch shows up in the comparison instead of as a bad read.
    if (row > static_cast<int>(screen.size())) return text;
    const auto& r = screen[row - 1];
    for (int c = first; c <= last && c <= static_cast<int>(r.size()); ++c) text += r[c - 1].text;
    return text;
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Needs a session started with demo_then_report, since it reads that report. The ASSERT leaves
// only this helper, not the test that called it.
void expect_terminal_restored(TmuxSession& s, const std::string& status) {
    ASSERT_TRUE(s.wait_for_text("REPORT-END")) << s.capture();
    const std::string screen = s.capture();
    EXPECT_NE(screen.find("status=" + status), std::string::npos) << screen;
    // tmux keeps these flags for the pane: the alternate screen must be off, the cursor visible
    // and the cursor keys back in their normal mode.
    EXPECT_EQ(s.format("#{alternate_on}"), "0");
    EXPECT_EQ(s.format("#{cursor_flag}"), "1") << "cursor left hidden";
    EXPECT_EQ(s.format("#{keypad_cursor_flag}"), "0") << "application cursor keys left on";
    // Line-mode output from before the screen was taken is back in view.
    EXPECT_NE(screen.find("console demo starting"), std::string::npos) << screen;
    for (const char* mode : {" icanon ", " echo ", " isig ", " icrnl ", " opost "}) {
        EXPECT_NE(screen.find(mode), std::string::npos)
            << "terminal mode not restored:" << mode << "\n"
            << screen;
    }
}

TEST(ConsoleDemo, PromptBoxIsDrawnOverTheScreenInItsColours) {
    // With exec the demo replaces the shell, so the pane's process is the demo itself.
    TmuxSession s("exec ./console_demo", kDir);
    ASSERT_TRUE(s.wait_for_text(kPrompt)) << s.capture();
    const std::string h = utf8(U'\u2500');
    // Columns 5 to 66 are 62 cells: two corners and 60 between them. The title takes 31 after two
    // line pieces, which leaves 60 - 2 - 31 = 27 pieces to its right.
    EXPECT_EQ(cells_text(s, 9, 5, 66),
              utf8(U'\u250C') + repeat(h, 2) + kPrompt + repeat(h, 60 - 2 - 31) + utf8(U'\u2510'));
    EXPECT_EQ(cells_text(s, 10, 5, 5), utf8(U'\u2502'));
    EXPECT_EQ(cells_text(s, 10, 66, 66), utf8(U'\u2502'));
    EXPECT_EQ(cells_text(s, 11, 5, 66), utf8(U'\u2514') + repeat(h, 60) + utf8(U'\u2518'));
    // Yellow on blue for the box; the background shade in cyan on black.
    for (auto [col, row] : {std::pair{5, 9}, {30, 10}, {66, 11}}) {
        // The three cells are the top left corner, a place on the input row and the bottom right
        // corner, so frame and inside are both covered.
        e2e::StyledCell c = s.cell(col, row);
        EXPECT_EQ(c.fg, terminal_colour(14)) << col << "," << row;
        EXPECT_EQ(c.bg, terminal_colour(1)) << col << "," << row;
    }
    // Column 4 is the cell just left of the box, where the background must show untouched.
    e2e::StyledCell shade = s.cell(4, 10);
    EXPECT_EQ(shade.text, utf8(U'\u2591'));
    EXPECT_EQ(shade.fg, terminal_colour(3));
    EXPECT_EQ(shade.bg, terminal_colour(0));
    EXPECT_EQ(s.cell(1, 1).bg, terminal_colour(1));
    EXPECT_EQ(s.cell(3, 1).fg, terminal_colour(15));
}

TEST(ConsoleDemo, TypedTextAndEditingKeysArriveAndTheScreenComesBack) {
    TmuxSession s(demo_then_report(), kDir);
    ASSERT_TRUE(s.wait_for_text(kPrompt)) << s.capture();
    // Row 12 lies just under the prompt box, which ends at row 11, and the message window will
    // cover it. Its text is kept to prove later that closing the window brings it back.
    const std::string row12_before = cells_text(s, 12, 1, 80);

    // The text goes from "hello" to "hell" with BSpace, to "ell" with Home and DC, and to "ellX"
    // with End and X. Left then puts the cursor on the X, and after IC the Y overwrites it.
    s.send_text("hello");
    s.send_keys({"BSpace", "Home", "DC", "End"});
    s.send_text("X");
    s.send_keys({"Left", "IC"});
    s.send_text("Y");
    ASSERT_TRUE(s.wait_for_text("ellY")) << s.capture();
    s.send_keys({"Enter"});

    // "You typed: ellY" centred: frame columns 32..49, rows 11..13.
    ASSERT_TRUE(s.wait_for_text("You typed: ellY")) << s.capture();
    // An inserted Y would give "ellYX", which also contains "ellY" and would satisfy the waits
    // above; only this comparison, with the blank and the frame right after the Y, rules it out.
    EXPECT_EQ(cells_text(s, 12, 32, 49), utf8(U'\u2502') + "You typed: ellY " + utf8(U'\u2502'));
    e2e::StyledCell text = s.cell(33, 12);
    EXPECT_EQ(text.fg, terminal_colour(14));
    EXPECT_EQ(text.bg, terminal_colour(0));
    // The prompt box is gone from under the message: its rows show the screen again.
    EXPECT_EQ(s.capture().find(kPrompt), std::string::npos);

    s.send_keys({"Space"});
    ASSERT_TRUE(s.wait_for_text("window closed: screen back")) << s.capture();
    EXPECT_EQ(cells_text(s, 12, 1, 80), row12_before);

    s.send_keys({"Space"});
    ASSERT_TRUE(s.wait_for_text(kPrompt)) << s.capture();
    s.send_keys({"Enter"});
    expect_terminal_restored(s, "0");
}

TEST(ConsoleDemo, KeysOfTheConventionAreDecoded) {
    TmuxSession s("exec ./console_demo keys", kDir);
    ASSERT_TRUE(s.wait_for_text("Press keys")) << s.capture();
    // Characters and control keys have codes below 256, function and cursor keys codes above.
    // BSpace and C-h are the same key to the program, and C-c is an ordinary key here that does
    // not end it.
    const std::pair<const char*, int> keys[] = {
        {"F1", 315},      {"F10", 324},   {"Home", 327},  {"Up", 328},
        {"PPage", 329},   {"Left", 331},  {"Right", 333}, {"End", 335},
        {"Down", 336},    {"NPage", 337}, {"IC", 338},    {"DC", 339},
        {"Enter", 13},    {"Tab", 9},     {"BSpace", 8},  {"C-h", 8},
        {"C-s", 19},      {"C-q", 17},    {"C-c", 3},     {"C-z", 26},
        {"C-y", 25},      {"Escape", 27}, {"a", 97},      {"C-Left", 371},
        {"C-Space", 259},  // a NUL byte is Ctrl-@, not a prefix that eats the next key
        {"b", 98},
    };
    // The running number tells equal codes apart: C-h must show as "key #16: 8", not as the line
    // BSpace left. A key that is lost or read twice shifts the numbers after it and fails the test
    // there.
    int count = 0;
    for (auto [name, code] : keys) {
        // One key at a time, each awaited before the next: an Escape directly followed by a letter
        // could be read as that letter with Alt.
        s.send_keys({name});
        const std::string expected =
            "key #" + std::to_string(++count) + ": " + std::to_string(code);
        EXPECT_TRUE(s.wait_for_text(expected)) << name << "\n" << s.capture();
    }
    s.send_text("\u00a3");  // £ is code page 437 byte 156
    EXPECT_TRUE(s.wait_for_text("key #" + std::to_string(++count) + ": 156")) << s.capture();
    // é is also what a terminal with eight-bit Meta sends for Alt+I; where no
    // text is typed it is that key.
    s.send_text("\u00e9");
    EXPECT_TRUE(s.wait_for_text("key #" + std::to_string(++count) + ": 279")) << s.capture();
    // The q ends the key display, and since the demo was started with exec, the exit status is its
    // own.
    s.send_text("q");
    ASSERT_TRUE(s.wait_for_exit());
    EXPECT_EQ(s.exit_status(), 0);
}

TEST(ConsoleDemo, GlyphsAreDrawnAsTheirUnicodeCharacters) {
    TmuxSession s("exec ./console_demo glyphs", kDir);
    ASSERT_TRUE(s.wait_for_text(utf8(U'\u2302'))) << s.capture();
    // Glyph c sits at column 3 + 2 * (c % 16), row 2 + c / 16.
    const std::pair<int, char32_t> glyphs[] = {
        {1, U'\u263A'},   {3, U'\u2665'},   {16, U'\u25BA'},  {65, U'A'},
        {127, U'\u2302'}, {130, U'\u00E9'}, {176, U'\u2591'}, {179, U'\u2502'},
        {201, U'\u2554'}, {219, U'\u2588'}, {224, U'\u03B1'}, {254, U'\u25A0'},
    };
    for (auto [glyph, unicode] : glyphs) {
        // Glyph 201, for example, has 201 % 16 = 9 and 201 / 16 = 12, so it is read at column 21,
        // row 14.
        EXPECT_EQ(s.cell(3 + 2 * (glyph % 16), 2 + glyph / 16).text, utf8(unicode)) << glyph;
    }
}

// The colour samples: "FB" (foreground hex digit, background digit) at column
// 1 + 3 x foreground, row 18 + background.
struct ColourCase {
    // A shell assignment placed before the command, or an empty string for the terminal as it is.
    // It must not be null, since its first character is read.
    const char* environment;
    int fg, bg;
    // The colours the pane must report; -1 is expected where the program sets no colour.
    int want_fg, want_bg;
    bool want_bold, want_reverse;
    bool want_underline = false;
};

// googletest finds this function by its name and uses it in failure messages in place of the raw
// bytes of the struct.
void PrintTo(const ColourCase& c, std::ostream* os) {
    *os << (*c.environment ? c.environment : "16 colours") << ", colour " << c.fg << " on " << c.bg;
}

// "TERM_linux_14_on_4"; the plain terminal is "colours16_14_on_4".
std::string colour_case_name(const testing::TestParamInfo<ColourCase>& info) {
    std::string name = *info.param.environment ? info.param.environment : "colours16";
    // googletest accepts only letters, digits and underscores in these names, so the "=" of
    // "TERM=linux" has to go. The cast is needed because isalnum is undefined for negative values.
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name + "_" + std::to_string(info.param.fg) + "_on_" + std::to_string(info.param.bg);
}

class ConsoleColours : public testing::TestWithParam<ColourCase> {};

TEST_P(ConsoleColours, SamplesShowInTheTerminalsColours) {
    const ColourCase& c = GetParam();
    TmuxSession s(std::string(c.environment) + " exec ./console_demo glyphs", kDir);
    // "F7" is the sample of foreground 15 on background 7, the last column of the last row, so the
    // wait is for the far corner of the table.
    ASSERT_TRUE(s.wait_for_text("F7")) << s.capture();
    // For 14 on 4 this is column 1 + 42 = 43, row 18 + 4 = 22.
    e2e::StyledCell cell = s.cell(1 + 3 * c.fg, 18 + c.bg);
    EXPECT_EQ(cell.fg, c.want_fg);
    EXPECT_EQ(cell.bg, c.want_bg);
    EXPECT_EQ(cell.bold, c.want_bold);
    EXPECT_EQ(cell.reverse, c.want_reverse);
    EXPECT_EQ(cell.underline, c.want_underline);
}

// On 8 colours 14 becomes 14 - 8 = 6 in bold, while 3 is a dark colour already and stays plain.
// Without colour, 15 on 1 and 14 on 3 are both bold and reversed, and only the underline separates
// them.
INSTANTIATE_TEST_SUITE_P(
    Terminals, ConsoleColours,
    testing::Values(
        // 16 colours: bright foregrounds are colours of their own.
        ColourCase{"", 14, 4, terminal_colour(14), terminal_colour(4), false, false},
        ColourCase{"", 9, 1, terminal_colour(9), terminal_colour(1), false, false},
        ColourCase{"", 7, 0, terminal_colour(7), terminal_colour(0), false, false},
        // 8 colours: the dark colour in bold.
        ColourCase{"TERM=linux", 14, 4, terminal_colour(6), terminal_colour(4), true, false},
        ColourCase{"TERM=linux", 3, 5, terminal_colour(3), terminal_colour(5), false, false},
        // No colour: bold for bright, reverse for every background but black,
        // underlined too on the light ones, so blue and cyan differ.
        ColourCase{"NO_COLOR=1", 14, 4, -1, -1, true, true},
        ColourCase{"NO_COLOR=1", 15, 1, -1, -1, true, true},
        ColourCase{"NO_COLOR=1", 14, 3, -1, -1, true, true, true},
        ColourCase{"NO_COLOR=1", 7, 0, -1, -1, false, false},
        ColourCase{"NO_COLOR=1", 0, 7, -1, -1, false, true, true},
        ColourCase{"TERM=vt220", 14, 1, -1, -1, true, true},
        ColourCase{"TERM=vt220", 14, 0, -1, -1, true, false}),
    colour_case_name);

TEST(ConsoleDemo, SmallTerminalShowsTheSizeNoticeUntilEnlarged) {
    // One row short of the 25 the program needs, so the notice must come up in place of the
    // prompt.
    TmuxSession s("exec ./console_demo", kDir, 80, 24);
    ASSERT_TRUE(s.wait_for_text("needs a terminal of at least 80 x 25")) << s.capture();
    EXPECT_NE(s.capture().find("This one is 80 x 24"), std::string::npos) << s.capture();
    s.send_text("lost");  // typed while the notice shows: dropped
    ASSERT_TRUE(s.wait_for_text("needs a terminal")) << s.capture();
    s.resize(80, 25);
    ASSERT_TRUE(s.wait_for_text(kPrompt)) << s.capture();
    EXPECT_EQ(s.capture().find("needs a terminal"), std::string::npos);
    EXPECT_EQ(s.capture().find("lost"), std::string::npos) << s.capture();
    // Typing again after the resize shows that input is only dropped while the notice is up.
    s.send_text("kept");
    EXPECT_TRUE(s.wait_for_text("kept")) << s.capture();
}

TEST(ConsoleDemo, TheSizeNoticeWrapsToANarrowWindow) {
    TmuxSession s("exec ./console_demo", kDir, 40, 20);
    // The first line is 35 characters long; with " least" it would be 41, one more than the window
    // holds, so the break must fall there.
    ASSERT_TRUE(s.wait_for_text("This program needs a terminal of at\nleast 80 x 25."))
        << s.capture();
    EXPECT_NE(s.capture().find("This one is 40 x 20. Please enlarge it."), std::string::npos)
        << s.capture();
}

TEST(ConsoleDemo, CtrlCEndsTheProgramWhileTheNoticeShows) {
    TmuxSession s(demo_then_report(), kDir, 80, 24);
    ASSERT_TRUE(s.wait_for_text("needs a terminal of at least 80 x 25")) << s.capture();
    s.send_keys({"C-c"});
    // 130 is 128 + 2, the usual status for SIGINT, although Ctrl-C is only a key with code 3 once
    // the screen is in use.
    expect_terminal_restored(s, "130");
}

class ConsoleSignals : public testing::TestWithParam<int> {};

TEST_P(ConsoleSignals, TerminalIsRestoredWhenTheProgramIsSignalled) {
    const int sig = GetParam();
    TmuxSession s(demo_then_report(), kDir);
    ASSERT_TRUE(s.wait_for_text(kPrompt)) << s.capture();
    // With text half typed, the signal arrives while the prompt is open and waiting for input.
    s.send_text("abc");
    ASSERT_TRUE(s.wait_for_text("abc")) << s.capture();
    s.signal(sig);
    // SIGTERM gives 128 + 15 = 143 and SIGHUP gives 128 + 1 = 129.
    expect_terminal_restored(s, std::to_string(128 + sig));
    EXPECT_EQ(s.capture().find(kPrompt), std::string::npos) << s.capture();
}

// These are the two signals the trap in demo_then_report catches. Another one added here must be
// added there too, or it may end the shell before the report, and it needs its own name below,
// since names in a suite must be unique.
INSTANTIATE_TEST_SUITE_P(TermAndHup, ConsoleSignals, testing::Values(SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == SIGTERM ? std::string("SIGTERM")
                                                          : std::string("SIGHUP");
                         });

TEST(ConsoleDemo, WithoutATerminalItSaysSoInOneLine) {
    // Only standard input is redirected, so the message still reaches the pane. There is no exec,
    // because the shell has to print the status afterwards.
    TmuxSession s("./console_demo < /dev/null; echo \"status=$?\"; sleep 60", kDir);
    ASSERT_TRUE(s.wait_for_text("status=")) << s.capture();
    const std::string screen = s.capture();
    // The line end followed directly by "status=1" proves that nothing else is printed after the
    // one line.
    EXPECT_NE(screen.find("console_demo: standard input is not a terminal\nstatus=1"),
              std::string::npos)
        << screen;
}

}  // namespace
