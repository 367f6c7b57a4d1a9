/*
 * Draws framed message boxes over the current screen, centred or at a given corner, and can wait
 * for a key. Most boxes measure the message first, place the frame by that size, then set the
 * console window to the frame's inside and print. setup_win_rtn() has to run first, since until
 * then the drawing calls go to window_fatal(). Nothing under a box is saved here, and the console
 * window stays on its inside.
 */
#include "toolkit/window_routines.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/console.h"
#include "platform/program_exit.h"
#include "toolkit/screen_primitives.h"

namespace tk {

namespace {

struct WindowState {
    bool initialised = false;
    std::uint8_t last_row = 24;
};

WindowState& state() {
    static WindowState s;
    return s;
}

constexpr std::string_view kErrorHint = " - Hit Esc to Cancel any other key to RETRY -";

void require_setup(std::string_view routine) {
    if (!state().initialised) window_fatal(routine, kWindowsNotInitialised);
}

// Frame, console window on its inside in the pair's colours, message printed.
void draw_message(std::string_view message, int left, int top, MessageSize size, int foreground,
                  int background) {
    // The inside is size.width + 1 columns by size.lines rows; the spare column keeps a one-line
    // message from filling its row and scrolling the window.
    const int right = left + size.width + 2;
    const int bottom = top + size.lines + 1;
    draw_box(left, top, right, bottom, foreground, background);
    con::set_window(left + 1, top + 1, right - 1, bottom - 1);
    con::text_colour(foreground);
    con::text_background(background);
    con::clear();
    con::goto_xy(1, 1);
    con::puts(message);
}

// A line written into the console window as cells: a line that fills its row
// exactly must not scroll the window, as printing it would (a 45-character
// message would lose its own row to the hint).
void put_window_line(std::string_view text, int column, int row) {
    const int width = con::window_right() - con::window_left() + 1;
    const int room = std::max(0, width - column + 1);
    const std::string_view shown = text.substr(0, std::min<std::size_t>(text.size(), room));
    put_string_page(con::window_left() + column - 1, con::window_top() + row - 1, shown,
                    get_video_page());
    // put_string_page() leaves the cursor alone, so it is moved here, held at the last column when
    // the text fills the row.
    con::goto_xy(std::min(width, column + static_cast<int>(shown.size())), row);
}

// Width 20 gives left 29 and, in draw_message(), right 51: a frame centred on column 40.
int centred_left(MessageSize size) {
    return 40 - size.width / 2 - 1;
}

// With last_row 24, one or two lines put the frame's top at row 11, five lines at 12 - 2 = 10.
int centred_top(MessageSize size) {
    const int r = state().last_row;
    return size.lines < 3 ? r / 2 - 1 : r / 2 - size.lines / 2;
}

}  // namespace

MessageSize measure_message(std::string_view message) {
    int current = 0;
    int longest = 0;
    int lines = 1;
    for (std::size_t i = 0; i < message.size(); ++i) {
        const char c = message[i];
        if (c == '\r' || c == '\n') {
            // A CR LF or LF CR pair is one line break.
            if (i + 1 < message.size() && (message[i + 1] == '\r' || message[i + 1] == '\n')) ++i;
            longest = std::max(longest, current);
            current = 0;
            ++lines;
        } else {
            ++current;
        }
    }
    // "Hello" has no break, so longest is 0 and the width is 5; "Hello\r\n" gives width 6 and two
    // lines.
    return {longest != 0 ? longest + 1 : current, lines};
}

int setup_win_rtn() {
    // Centring depends on this 0-based row: 25 screen rows give 24.
    state().last_row = static_cast<std::uint8_t>(con::screen_rows() - 1);
    state().initialised = true;
    return 0;
}

void reset_window_routines() {
    state() = WindowState{};
}

int messagewindow(std::string_view message, int foreground, int background) {
    require_setup("messagewindow()");
    const MessageSize size = measure_message(message);
    draw_message(message, centred_left(size), centred_top(size), size, foreground, background);
    return 0;
}

int messagewindowxy(std::string_view message, int left, int top, int foreground, int background) {
    require_setup("messagewindowxy()");
    draw_message(message, left, top, measure_message(message), foreground, background);
    return 0;
}

int prompt_window(std::string_view message, int foreground, int background) {
    require_setup("prompt_window()");
    const MessageSize size = measure_message(message);
    draw_message(message, centred_left(size), centred_top(size), size, foreground, background);
    return con::read_raw_key();
}

int error_window(std::string_view message) {
    require_setup("error_window()");
    const int length = static_cast<int>(message.size());
    const int hint_length = static_cast<int>(kErrorHint.size());
    // A 10-character message is shorter than the 45-character hint, so l is 46, h is 23 and the
    // window spans columns 17 to 63.
    const int l = hint_length > length ? hint_length + 1 : length;
    const int h = l / 2;
    const int r = state().last_row;
    draw_box(39 - h, r / 2 - 1, h + 41, r / 2 + 2, 15, 4);
    con::set_window(40 - h, r / 2, h + 40, r / 2 + 1);
    con::text_colour(15);
    con::text_background(4);
    con::clear();
    // Those 10 characters start at column 23 - 5 = 18. With 45 characters h is 22 and the
    // difference 0, which max() raises to column 1.
    put_window_line(message, std::max(1, h - length / 2), 1);
    put_window_line(kErrorHint, std::max(1, h - 22), 2);
    beep();
    // The key goes back undecoded; telling Esc from a retry is left to the caller.
    return con::read_raw_key();
}

void window_fatal(std::string_view routine, int code) {
    static constexpr std::string_view kDescriptions[] = {
        "Window routines not initialized. execute 'setup_win_rtn()' before\r\n executing any "
        "other windows function",
        "Error allocating memory for window function",
    };
    const std::string_view description =
        code >= 0 && code < static_cast<int>(std::size(kDescriptions)) ? kDescriptions[code]
                                                                       : "Unknown error";
    beep();
    std::string text = "\r\nError occured in function: ";
    text += routine;
    text += "\r\nError Desc: ";
    text += description;
    text += "\r\n";
    platform::end_program(1, std::move(text));
}

}  // namespace tk
