// Text from files and command lines made safe to show: on a terminal, in a
// log, or as a word a shell reads back.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace vd {

// Printable ASCII as it is, every other byte as \xNN (a backslash as \\).
std::string printable(std::string_view text);

// Text for a terminal that may hold names from files and command lines: line
// ends and tabs stay, every other control byte shows as ^X (^? for 127), a
// control of the eight-bit set and a byte that is no UTF-8 as \xNN; the rest
// (UTF-8 text) as it is. Nothing in the result can drive the terminal.
std::string inert_for_terminal(std::string_view text);

// A file name as a shell reads it back: as it is when that is safe, else quoted.
std::string shell_word(const std::string& text);

// A command for the user to type: `command` (the program and its option) and
// the file names as shell words, with "--" before them when a name would
// otherwise be read as an option.
std::string command_for_files(std::string_view command, std::initializer_list<std::string> files);

}  // namespace vd
