// The Display for a real terminal, on ncursesw. The terminal is taken at the
// first screen operation (present, key read), not when the display is made, so
// that text the program wrote before stays in the terminal's scrollback; it is
// given back at shutdown, on every fatal path (they pass through run_program)
// and on SIGTERM, SIGHUP, SIGINT and SIGQUIT.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/display.h"

namespace platform {

// Null, with a one-line reason in *error, when standard input or output is not
// a terminal or the terminal type is unknown.
std::unique_ptr<Display> make_terminal_display(std::string* error);

// The Unicode character that shows a code page 437 glyph.
char32_t cp437_to_unicode(std::uint8_t glyph);
// The code page 437 byte for a typed Unicode character; -1 when it has none.
int unicode_to_cp437(char32_t c);

// The smallest terminal the screens fit on.
constexpr int kMinTerminalColumns = VideoMemory::kColumns;
constexpr int kMinTerminalRows = VideoMemory::kRows;

}  // namespace platform
