// Message windows on the headless console: measured and centred geometry,
// placed windows, the error box and the fatal exit before set-up.
#include "toolkit/window_routines.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/console.h"
#include "platform/headless_display.h"
#include "platform/keys.h"
#include "platform/program_exit.h"

namespace {

using platform::attr_at;
using platform::char_at;
using platform::row_text;

class WindowRoutines : public testing::Test {
  protected:
    // Leaves the routines in the state before setup_win_rtn(), so a test that draws a window must
    // call that itself first.
    void SetUp() override {
        tk::reset_window_routines();
        display_ = &platform::attach_headless();
        // 80 x 25 = 2000 cells of two bytes, the character and then its attribute. The dots are
        // what expect_frame() looks for just outside a frame, so a window drawn one cell too wide
        // or too high shows up.
        for (int i = 0; i < 2000; ++i) {
            platform::video().page(0)[i * 2] = '.';
            platform::video().page(0)[i * 2 + 1] = 0x07;
        }
    }
    void TearDown() override {
        con::detach_display();
        tk::reset_window_routines();
    }

    // The frame's corners are where they should be, in the attribute, and
    // the cells just outside are untouched.
    void expect_frame(int left, int top, int right, int bottom, std::uint8_t attr) {
        // The corners and sides are the single-line box characters of code page 437. Columns and
        // rows count from 1.
        EXPECT_EQ(char_at(left, top), '\xDA');
        EXPECT_EQ(char_at(right, top), '\xBF');
        EXPECT_EQ(char_at(left, bottom), '\xC0');
        EXPECT_EQ(char_at(right, bottom), '\xD9');
        // One neighbour is read on each side, so the frame given here has to stand at least one
        // cell inside the screen's edges.
        EXPECT_EQ(char_at(left - 1, top), '.');
        EXPECT_EQ(char_at(right + 1, bottom), '.');
        EXPECT_EQ(char_at(left, top - 1), '.');
        EXPECT_EQ(char_at(right, bottom + 1), '.');
        for (int row = top + 1; row < bottom; ++row) {
            EXPECT_EQ(char_at(left, row), '\xB3') << row;
            EXPECT_EQ(char_at(right, row), '\xB3') << row;
        }
        EXPECT_EQ(attr_at(left, top), attr);
        EXPECT_EQ(attr_at(right, bottom), attr);
    }
    // The console window is the inside of the frame: a frame of 30,11 to 51,13 goes with a window
    // of 31,12 to 50,12.
    void expect_console_window(int left, int top, int right, int bottom) {
        EXPECT_EQ(con::window_left(), left);
        EXPECT_EQ(con::window_top(), top);
        EXPECT_EQ(con::window_right(), right);
        EXPECT_EQ(con::window_bottom(), bottom);
    }

    // Set anew by each SetUp(). The fixture never deletes it, and it must not be used after
    // TearDown() has detached the display.
    platform::HeadlessDisplay* display_ = nullptr;
};

TEST(MessageMeasure, LinesAndWidthFollowTheScan) {
    struct Case {
        const char* message;
        int width, lines;
    };
    // A line that ends in a break counts its length plus one, so "abcd" gives 5; a message with no
    // break at all gives its bare length. The lines are the breaks plus one, which makes an empty
    // message one line of width 0.
    const Case cases[] = {
        {"File does not exist", 19, 1},
        {"ab\r\nabcd\r\n", 5, 3},
        {"ab\n\rabcd\n\r", 5, 3},  // LF CR is one break too
        {"ab\nabcd\n", 5, 3},
        {"abcdef\r\nab", 7, 2},    // the last line, unbroken, is not measured
        {"ab\r\r\ncd\r\n", 3, 4},  // CR CR pairs up; the LF after it breaks again
        {"x", 1, 1},
        {"", 0, 1},
    };
    for (const Case& c : cases) {
        const tk::MessageSize size = tk::measure_message(c.message);
        // PrintToString shows CR and LF as escapes, so a failing case can be told from the others.
        EXPECT_EQ(size.width, c.width) << testing::PrintToString(c.message);
        EXPECT_EQ(size.lines, c.lines) << testing::PrintToString(c.message);
    }
}

TEST_F(WindowRoutines, OneLineMessageIsCentredOnTheScreen) {
    tk::setup_win_rtn();
    EXPECT_EQ(tk::messagewindow("File does not exist", 14, 0), 0);
    // The frame is the width plus 3 columns and the lines plus 2 rows: 19 + 3 = 22 columns from 30
    // to 51, and 3 rows. The text therefore has one blank cell to its right.
    expect_frame(30, 11, 51, 13, 0x0E);
    EXPECT_EQ(row_text(12, 31, 50), "File does not exist ");
    EXPECT_EQ(attr_at(31, 12), 0x0E);
    EXPECT_EQ(attr_at(50, 12), 0x0E) << "the inside is cleared in the pair";
    expect_console_window(31, 12, 50, 12);
    EXPECT_EQ(con::attribute(), 0x0E);
    EXPECT_EQ(display_->keys_left(), 0u);
}

TEST_F(WindowRoutines, MessageWithLineBreaksGetsOneRowPerLine) {
    tk::setup_win_rtn();
    tk::messagewindow("ab\r\nabcd\r\n", 15, 1);
    // Width 5 gives 8 columns, 37 to 44. The break at the end of the message adds a third, empty
    // row, which the next checks expect as blanks.
    expect_frame(37, 11, 44, 15, 0x1F);
    EXPECT_EQ(row_text(12, 38, 43), "ab    ");
    EXPECT_EQ(row_text(13, 38, 43), "abcd  ");
    EXPECT_EQ(row_text(14, 38, 43), "      ");
    expect_console_window(38, 12, 43, 14);
}

TEST_F(WindowRoutines, TallMessagesAreCentredDownTheScreen) {
    tk::setup_win_rtn();
    tk::messagewindow("one\r\ntwo\r\nthree\r\nfour\r\n", 14, 0);  // 5 lines, width 6
    // One or three lines put the top of the frame on row 11; five lines move it up to row 10.
    expect_frame(36, 10, 44, 16, 0x0E);
    EXPECT_EQ(row_text(13, 37, 41), "three");
}

TEST_F(WindowRoutines, PlacedMessageHasItsCornerWhereAsked) {
    tk::setup_win_rtn();
    EXPECT_EQ(tk::messagewindowxy("Hi there\r\n", 3, 4, 12, 12), 0);  // width 9, 2 lines
    // The background keeps only its low three bits: 12 becomes 4, so the pair 12, 12 gives 0x4C
    // and not 0xCC.
    expect_frame(3, 4, 14, 7, 0x4C);
    EXPECT_EQ(row_text(5, 4, 11), "Hi there");
    expect_console_window(4, 5, 13, 6);
}

TEST_F(WindowRoutines, SetupReadsTheRowsOfTheDisplayAgain) {
    tk::setup_win_rtn();
    // The new height is followed by a second setup_win_rtn(). With 21 rows in place of 25, the
    // same one-line message has its top on row 9 and not 11.
    display_->set_text_rows(21);
    tk::setup_win_rtn();
    tk::messagewindow("File does not exist", 14, 0);
    expect_frame(30, 9, 51, 11, 0x0E);
}

TEST_F(WindowRoutines, PromptWindowReturnsTheKeyAsRead) {
    tk::setup_win_rtn();
    display_->push_keys({'y', key::kUp});
    EXPECT_EQ(tk::prompt_window("Go on?", 14, 0), 'y');
    // An extended key arrives in two parts. A caller that gets 0 has to read once more for the
    // scan code, or the next read will take it for a key of its own.
    EXPECT_EQ(tk::prompt_window("Go on?", 14, 0), 0) << "an extended key gives 0";
    EXPECT_EQ(con::read_raw_key(), key::kUp - key::kExtended) << "its scan code is left";
    expect_frame(36, 11, 44, 13, 0x0E);
}

TEST_F(WindowRoutines, ErrorWindowWithAShortMessageTakesTheHintsWidth) {
    tk::setup_win_rtn();
    display_->push_keys({key::kEsc});
    EXPECT_EQ(tk::error_window("Disk full"), key::kEsc);
    // The inside is 2H + 1 columns wide: 2 x 23 + 1 = 47, from 17 to 63. The hint has 45
    // characters, so two blanks follow it.
    expect_frame(16, 11, 64, 14, 0x4F);
    expect_console_window(17, 12, 63, 13);
    // H = 23: the message at window column 23 - 9/2 = 19, the hint at column 1.
    EXPECT_EQ(row_text(12, 17, 63), std::string(18, ' ') + "Disk full" + std::string(20, ' '));
    EXPECT_EQ(row_text(13, 17, 63), " - Hit Esc to Cancel any other key to RETRY -  ");
    EXPECT_EQ(attr_at(17, 13), 0x4F);
    EXPECT_EQ(display_->bells(), 1);
}

TEST_F(WindowRoutines, ErrorWindowWithALongMessageKeepsItsLength) {
    tk::setup_win_rtn();
    display_->push_keys({'r'});
    const std::string message(50, 'M');  // L = 50, H = 25
    EXPECT_EQ(tk::error_window(message), 'r');
    expect_frame(14, 11, 66, 14, 0x4F);
    EXPECT_EQ(row_text(12, 15, 65), std::string(50, 'M') + " ");
    // The hint is centred under the longer message: 25 - 45/2 = 3, and window column 3 is screen
    // column 17.
    EXPECT_EQ(row_text(13, 17, 19), " - ");
}

TEST_F(WindowRoutines, ErrorWindowWithTheHintsLengthStartsBothAtTheLeft) {
    tk::setup_win_rtn();
    display_->push_keys({'r'});
    tk::error_window(std::string(45, 'M'));  // L = 45, H = 22
    // 22 - 45/2 = 0 still means the first window column. The inside is 2 x 22 + 1 = 45 wide,
    // exactly full, and the frame is two columns narrower than for a short message.
    expect_frame(17, 11, 63, 14, 0x4F);
    EXPECT_EQ(row_text(12, 18, 62), std::string(45, 'M'));
}

TEST_F(WindowRoutines, RoutinesBeforeSetupEndTheProgramNamingThemselves) {
    const std::pair<const char*, std::function<void()>> routines[] = {
        {"messagewindow()", [] { tk::messagewindow("x", 14, 0); }},
        {"messagewindowxy()", [] { tk::messagewindowxy("x", 1, 1, 14, 0); }},
        {"prompt_window()", [] { tk::prompt_window("x", 14, 0); }},
        {"error_window()", [] { tk::error_window("x"); }},
    };
    for (const auto& [name, call] : routines) {
        // A fresh display for each routine sets the bell count back to 0, so the check for one
        // bell holds for every pass of the loop.
        SetUp();
        const auto before = platform::row_text(12, 1, 80);
        // The exit reaches the test as an exception that carries the status and the error text, so
        // the loop can go on to the next routine.
        try {
            call();
            ADD_FAILURE() << name << " returned";
        } catch (const platform::ProgramExit& e) {
            EXPECT_EQ(e.status, 1) << name;
            EXPECT_EQ(e.stderr_text,
                      std::string("\r\nError occured in function: ") + name +
                          "\r\nError Desc: Window routines not initialized. execute "
                          "'setup_win_rtn()' before\r\n executing any other windows function\r\n");
        }
        EXPECT_EQ(display_->bells(), 1) << name;
        EXPECT_EQ(platform::row_text(12, 1, 80), before) << name << " drew something";
    }
}

TEST_F(WindowRoutines, FatalExitDescribesTheAllocationError) {
    try {
        tk::window_fatal("showmenu()", tk::kWindowAllocationFailed);
    } catch (const platform::ProgramExit& e) {
        EXPECT_EQ(e.status, 1);
        EXPECT_EQ(e.stderr_text,
                  "\r\nError occured in function: showmenu()\r\nError Desc: Error allocating "
                  "memory for window function\r\n");
        // Leaves the test here, so the failure below is reached only when window_fatal() came back
        // without throwing.
        return;
    }
    ADD_FAILURE() << "window_fatal returned";
}

}  // namespace
