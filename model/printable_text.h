// Text from files and command lines made safe to show: on a terminal, in a
// log, or as a word a shell reads back.
#pragma once

#include <string>
#include <string_view>

namespace vd {

// Printable ASCII as it is, every other byte as \xNN (a backslash as \\).
std::string printable(std::string_view text);

// A file name as a shell reads it back: as it is when that is safe, else quoted.
std::string shell_word(const std::string& text);

}  // namespace vd
