// The console text window over the video memory: wrapping and scrolling at
// the window's edges, the control characters, colours and key reading.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/headless_display.h"
#include "platform/keys.h"
#include "platform/video_memory.h"

namespace {

using platform::attr_at;
using platform::char_at;
using platform::row_text;

// Attaches a headless display before each test and detaches it afterwards. Page 0 is painted with
// dots in attribute 0x07, so a cell that an operation changes outside its window no longer reads
// as a dot.
class ConsoleWindow : public testing::Test {
  protected:
    void SetUp() override {
        display_ = &platform::attach_headless();
        // A marked screen shows what a window operation must not touch.
        for (int row = 0; row < 25; ++row) {
            // cell() counts columns and rows from 0, while row_text, char_at and attr_at count
            // from 1, as the console calls do.
            for (int col = 0; col < 80; ++col) {
                std::uint8_t* c = platform::video().cell(0, col, row);
                c[0] = '.';
                c[1] = 0x07;
            }
        }
    }
    void TearDown() override { con::detach_display(); }

    // Borrowed from attach_headless and not deleted here. Tests queue keys through it and read its
    // counts of bells and presents.
    platform::HeadlessDisplay* display_ = nullptr;
};

TEST_F(ConsoleWindow, OutputWrapsAtTheRightEdgeAndScrollsOnlyTheWindow) {
    con::set_window(10, 5, 14, 7);  // 5 columns, 3 rows
    // Five characters fill screen columns 10 to 14 and "fgh" wraps to the next row. The cursor is
    // counted within the window, so it ends at column 4 of row 2.
    con::puts("abcdefgh");
    EXPECT_EQ(row_text(5, 9, 15), ".abcde.");
    EXPECT_EQ(row_text(6, 9, 15), ".fgh...");
    EXPECT_EQ(con::where_x(), 4);
    EXPECT_EQ(con::where_y(), 2);

    con::text_background(2);
    // "ij" completes the second row and "klmno" fills the third. That wrap scrolls "abcde" out of
    // the top, and "p" lands on the fresh last line.
    con::puts("ijklmnop");  // fills the last row and goes on: one scroll
    EXPECT_EQ(row_text(5, 9, 15), ".fghij.");
    EXPECT_EQ(row_text(6, 9, 15), ".klmno.");
    EXPECT_EQ(row_text(7, 9, 15), ".p    .");
    // This cell got no text after the scroll, so its attribute comes from the scroll itself:
    // background 2 in the high four bits, foreground 7 in the low four.
    EXPECT_EQ(attr_at(14, 7), 0x27) << "the incoming line is blank in the current colours";
    // The screen rows directly above and below the window must keep their dots.
    EXPECT_EQ(row_text(4, 9, 15), ".......");
    EXPECT_EQ(row_text(8, 9, 15), ".......");
}

TEST_F(ConsoleWindow, WritingTheLastCellOfTheWindowScrollsIt) {
    con::set_window(1, 1, 80, 25);
    con::goto_xy(80, 25);
    // The scroll comes with the write to the last cell and does not wait for a further character,
    // so "Z" is already on row 24 and the cursor is at the start of a blank row 25.
    con::puts("Z");
    EXPECT_EQ(char_at(80, 24), 'Z');
    EXPECT_EQ(row_text(25, 1, 80), std::string(80, ' '));
    EXPECT_EQ(con::where_x(), 1);
    EXPECT_EQ(con::where_y(), 25);
}

TEST_F(ConsoleWindow, ControlCharactersActLikeADosConsole) {
    // The rows hold the first eight cells expected on screen rows 1 and 2, where a dot means the
    // cell was left alone.
    struct Case {
        const char* text;
        const char* row1;
        const char* row2;
        int bells;
    };
    const Case cases[] = {
        {"abc\rX", "Xbc.....", "........", 0},
        {"ab\ncd", "ab......", "..cd....", 0},  // print: line feed only
        {"abc\bX", "abX.....", "........", 0},
        {"\bX", "X.......", "........", 0},  // backspace stops at the window's edge
        {"a\ab", "ab......", "........", 1},
        {"ab\r\ncd", "ab......", "cd......", 0},
    };
    for (const Case& c : cases) {
        // Every case needs its own dotted screen and a bell count starting from zero, because the
        // expected bells are absolute: the case after the one that rings expects 0 again.
        SetUp();
        con::set_window(1, 1, 80, 25);
        con::puts(c.text);
        EXPECT_EQ(row_text(1, 1, 8), c.row1) << c.text;
        EXPECT_EQ(row_text(2, 1, 8), c.row2) << c.text;
        EXPECT_EQ(display_->bells(), c.bells) << c.text;
    }
}

TEST_F(ConsoleWindow, StandardOutputInScreenModeStartsNewLinesAtTheLeftEdge) {
    con::set_window(3, 3, 20, 10);
    // Unlike puts, which keeps the column on a bare line feed, out returns to the window's left
    // edge, here screen column 3.
    con::out("ab\ncd");
    EXPECT_EQ(row_text(3, 3, 6), "ab..");
    EXPECT_EQ(row_text(4, 3, 6), "cd..");
}

TEST_F(ConsoleWindow, ColoursTakeTheBackgroundModuloEight) {
    con::text_colour(14);
    // 12 modulo 8 is 4, so the attribute is 4 * 16 + 14 = 0x4E. Likewise 15 becomes 7 below,
    // giving 0x7E, and a later change of text colour keeps that background.
    con::text_background(12);
    EXPECT_EQ(con::attribute(), 0x4E);
    EXPECT_EQ(platform::colour_attribute(14, 12), 0x4E);
    con::text_background(15);
    EXPECT_EQ(con::attribute(), 0x7E);
    con::text_colour(1);
    EXPECT_EQ(con::attribute(), 0x71);
    EXPECT_EQ(platform::colour_attribute(15, 8), 0x0F) << "never a blinking cell";
}

TEST_F(ConsoleWindow, ClearBlanksTheWindowInTheCurrentBackground) {
    con::set_window(5, 5, 8, 6);
    con::text_background(1);
    con::text_colour(14);
    // Moves the cursor away from the corner, so that finding it at 1,1 afterwards shows that clear
    // put it there.
    con::goto_xy(3, 2);
    con::clear();
    EXPECT_EQ(row_text(5, 4, 9), ".    .");
    EXPECT_EQ(row_text(6, 4, 9), ".    .");
    EXPECT_EQ(row_text(7, 4, 9), "......");
    EXPECT_EQ(attr_at(5, 5), 0x1E);
    EXPECT_EQ(con::where_x(), 1);
    EXPECT_EQ(con::where_y(), 1);
}

TEST_F(ConsoleWindow, CursorPositionsOutsideTheWindowAreIgnored) {
    con::set_window(10, 10, 20, 12);
    con::goto_xy(3, 2);
    // The window is 11 columns by 3 rows, so each pair lies one step outside it: column 0, row 0,
    // column 12 and row 4.
    for (auto [x, y] : {std::pair{0, 1}, {1, 0}, {12, 1}, {1, 4}}) {
        con::goto_xy(x, y);
        EXPECT_EQ(con::where_x(), 3) << x << "," << y;
        EXPECT_EQ(con::where_y(), 2) << x << "," << y;
    }
    con::set_window(0, 1, 80, 25);  // not a window: the old one stays
    EXPECT_EQ(con::window_left(), 10);
}

TEST_F(ConsoleWindow, ExtendedKeysAreReadAsZeroThenTheirScanCode) {
    // One queued extended key takes two raw reads, 0 and then the scan code, but a single read_key
    // returns it whole, as it does for Del.
    display_->push_keys({key::kF1, key::kEnter, key::kDel, 'a'});
    EXPECT_EQ(con::read_raw_key(), 0);
    EXPECT_EQ(con::read_raw_key(), 59);
    EXPECT_EQ(con::read_key(), 13);
    EXPECT_TRUE(con::key_waiting());
    EXPECT_EQ(con::read_key(), key::kDel);
    EXPECT_EQ(con::read_key(), 'a');
    EXPECT_FALSE(con::key_waiting());
}

TEST_F(ConsoleWindow, AltDigitsAreReadAsFunctionKeys) {
    display_->push_keys({key::alt_digit(1), key::alt_digit(0), key::alt_letter('x')});
    EXPECT_EQ(con::read_key(), key::kF1);
    EXPECT_EQ(con::read_raw_key(), 0);
    // An extended key code is its scan code plus kExtended, so subtracting that gives the second
    // raw byte. Alt with 0 stands for F10, not for a function key zero.
    EXPECT_EQ(con::read_raw_key(), key::kF10 - key::kExtended);
    EXPECT_EQ(con::read_key(), key::alt_letter('x'));
}

// A terminal's eight-bit Meta character is the Alt key it stands for unless
// text is being typed; typed, a character without a glyph is no key.
TEST_F(ConsoleWindow, MetaCharactersAreAltKeysUnlessTextIsTyped) {
    using key::meta_character;
    // Each byte is an ASCII character with the top bit set: 0xB1 is '1' + 0x80, 0xB0 is '0' + 0x80
    // and 0xE1 is 'a' + 0x80.
    display_->push_keys({meta_character(0xB1), meta_character(0xB0), meta_character(0xE1)});
    EXPECT_EQ(con::read_key(), key::kF1);
    EXPECT_EQ(con::read_key(), key::kF10);
    EXPECT_EQ(con::read_key(), key::alt_letter('a'));
    display_->push_keys({meta_character(0xB1), meta_character(0xE1), meta_character(0xC1), 'x'});
    // Read as text, the same bytes are Latin-1 characters translated to code page 437. One without
    // a glyph is skipped, so the third read returns the 'x' queued behind it.
    EXPECT_EQ(con::read_text_key(), 241);  // ±
    EXPECT_EQ(con::read_text_key(), 160);  // á
    EXPECT_EQ(con::read_text_key(), 'x');  // Á has no glyph
    display_->push_keys({meta_character(0xB2)});
    EXPECT_EQ(con::read_key(), key::kF2) << "typing ends with the read";
}

// A name from a file: each byte one cell with its glyph, control bytes too,
// so that a crafted name neither moves the cursor nor shifts what follows.
TEST_F(ConsoleWindow, GlyphTextPutsEveryByteInACell) {
    con::goto_xy(1, 3);
    // The text has seven bytes and the width is 9, so two blanks follow it and the bar printed
    // next lands in column 10.
    con::print_glyphs("A\r\n\a\bB\x1b", 9);
    con::print("|");
    EXPECT_EQ(row_text(3, 1, 10), std::string("A\r\n\a\bB\x1b  |"));
    EXPECT_EQ(display_->bells(), 0);
    EXPECT_EQ(row_text(4, 1, 3), "...");
}

TEST(ConsoleLineMode, GlyphTextKeepsItsBytesWhenStandardOutputIsNoTerminal) {
    testing::internal::CaptureStdout();
    // Six bytes padded to a width of 8. With no display attached the text goes to standard output,
    // control bytes unchanged.
    con::print_glyphs("A\x1b[2J\a", 8);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string("A\x1b[2J\a  "));
}

TEST(InertTerminalText, ControlBytesAreShownAsCaretsAndHighBytesAsGlyphs) {
    // A caret is followed by the control byte with bit 0x40 flipped: 0x1B gives '[', 0x07 gives
    // 'G' and 0x7F gives '?'.
    EXPECT_EQ(platform::inert_terminal_text("A\x1b[2J\a\x7f", true), "A^[[2J^G^?");
    EXPECT_EQ(platform::inert_terminal_text("\x82", true), "\xc3\xa9");  // é
    // With false as the second argument, each high byte becomes a question mark instead of its
    // UTF-8 glyph.
    EXPECT_EQ(platform::inert_terminal_text("\x82\x9b", false), "??");
}

TEST_F(ConsoleWindow, WaitingForAKeyPresentsTheScreenFirst) {
    display_->push_keys({'x'});
    const int before = display_->presents();
    con::read_key();
    EXPECT_EQ(display_->presents(), before + 1);
    // The queue is empty by now, yet merely asking for a key presents the screen once more.
    con::key_waiting();
    EXPECT_EQ(display_->presents(), before + 2);
}

}  // namespace

namespace {

// A wake source that counts its wake-ups, draws a mark and asks to be heard
// as it is told.
struct CountingWake : con::WakeSource {
    int fd() const override { return -1; }
    int timeout_ms() const override { return -1; }
    bool woke() override {
        ++wakes;
        platform::video().cell(0, 0, 24)[0] = '!';
        return heard;
    }
    int wakes = 0;
    bool heard = true;
};

TEST_F(ConsoleWindow, AWakeIsHeardOnlyWhereAKeyWaitAsksForItAndWhatItDrewIsShown) {
    CountingWake wake;
    con::set_wake_source(&wake);
    display_->push_key('a');
    display_->push_wake();
    display_->push_key('b');
    display_->push_wake();
    display_->push_key(key::kF1);
    EXPECT_EQ(con::read_key_or_wake(), 'a');
    EXPECT_EQ(con::read_key_or_wake(), key::kWoken);
    EXPECT_EQ(char_at(1, 25), '!');
    const int presents = display_->presents();
    // A plain key wait lets the source act but goes on waiting for the key.
    EXPECT_EQ(con::read_key(), 'b');
    EXPECT_EQ(con::read_key(), key::kF1);
    EXPECT_EQ(wake.wakes, 2);
    EXPECT_GT(display_->presents(), presents);
    // Told not to be heard, a wake is no key either.
    wake.heard = false;
    display_->push_wake();
    display_->push_key('c');
    EXPECT_EQ(con::read_key_or_wake(), 'c');
    EXPECT_EQ(wake.wakes, 3);
    con::set_wake_source(nullptr);
    // Without a source a wake in the script is passed over.
    display_->push_wake();
    display_->push_key('d');
    EXPECT_EQ(con::read_key_or_wake(), 'd');
    EXPECT_EQ(wake.wakes, 3);
}

}  // namespace
