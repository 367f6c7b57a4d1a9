// The Display for a real terminal, on ncursesw. The terminal is taken at the
// first screen operation (present, key read), not when the display is made, so
// that text the program wrote before stays in the terminal's scrollback; it is
// given back at shutdown, on every fatal path (they pass through run_program),
// on SIGTERM, SIGHUP, SIGINT and SIGQUIT (terminal_restore), and for a stop
// (SIGTSTP), after which it is taken again and the screen drawn anew.
//
// Its jobs are split by file: cp437 (glyphs), terminal_keys (bytes to key
// codes), terminal_restore (signals), and this one: the frame (in the middle
// of a terminal larger than 80 x 25, mouse reports mapped back), the cursor, the
// colours, reading input and the terminal's modes.
#pragma once

#include <memory>
#include <string>

#include "platform/display.h"

namespace platform {

// Null, with a one-line reason in *error, when standard input or output is not
// a terminal, the terminal type is unknown or it cannot address its cursor.
std::unique_ptr<Display> make_terminal_display(std::string* error);

// Line mode: clears the terminal's screen when standard output is one, as the
// DOS console's clear did; false (nothing written) otherwise.
bool clear_line_mode_screen();

// The smallest terminal the screens fit on.
constexpr int kMinTerminalColumns = VideoMemory::kColumns;
constexpr int kMinTerminalRows = VideoMemory::kRows;

}  // namespace platform
