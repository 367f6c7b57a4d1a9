// Framed messages: centred (messagewindow, prompt_window), placed
// (messagewindowxy) and the red error box (error_window). None of them saves
// what was under the window; each leaves the console window set to the inside
// of its frame and the console colours set to its pair.
#pragma once

#include <string_view>

namespace tk {

// Reads the number of text rows from the display; returns 0.
int setup_win_rtn();

int messagewindow(std::string_view message, int foreground, int background);
int messagewindowxy(std::string_view message, int left, int top, int foreground, int background);
// As messagewindow, then one key read raw: an extended key returns 0.
int prompt_window(std::string_view message, int foreground, int background);
// White on red with a retry hint; beeps and returns one key read raw.
int error_window(std::string_view message);

// Error codes of window_fatal.
constexpr int kWindowsNotInitialised = 0;
constexpr int kWindowAllocationFailed = 1;
// Beeps and ends the program with status 1, naming the routine and the error.
[[noreturn]] void window_fatal(std::string_view routine, int code);

// The geometry a message gets: the width and line count of the measuring scan.
struct MessageSize {
    int width;
    int lines;
};
MessageSize measure_message(std::string_view message);

// Test hook: back to the state before the first setup_win_rtn.
void reset_window_routines();

}  // namespace tk
