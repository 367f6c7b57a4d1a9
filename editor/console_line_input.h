// Line input on the console, as a console program's standard input reads a
// typed line: characters are echoed at the cursor, Backspace takes back the
// last one, Enter ends the line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace vd {

// Reads one typed line of at most `max_length` characters (printable ASCII;
// further characters beep). Enter ends it and moves the cursor to the start
// of the next line; Esc takes back the whole line. Other control and
// extended keys are ignored. In line mode the end of standard input ends it.
std::string read_console_line(std::size_t max_length);

// The number at the start of `text` as a "%d" conversion finds it: leading
// blanks, an optional sign, digits. Empty when there are no digits or the
// number does not fit an int.
std::optional<int> parse_decimal(const std::string& text);

}  // namespace vd
