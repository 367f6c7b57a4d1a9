// Program-wide state of the editor besides the save file: the safe-editing
// switch, the scenario stream, and the way out of the program.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace vd {

extern std::int16_t safe_editing;        // 1 on (the start value), 0 off
extern std::FILE* scenario_stream;       // open for reading, or null
extern std::int16_t scenario_available;  // 1 when scenario_stream is open

// Restores the normal cursor shape and ends the program with `status`;
// `stderr_text` goes to standard error.
[[noreturn]] void quit_program(int status, std::string stderr_text = {});

}  // namespace vd
