// Program-wide state of the editor besides the save file: the safe-editing
// switch, the scenario stream, and the end of the program.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/program_exit.h"

namespace vd {

extern std::int16_t safe_editing;        // 1 on (the start value), 0 off
extern std::FILE* scenario_stream;       // open for reading, or null
extern std::int16_t scenario_available;  // 1 when scenario_stream is open

// Restores the normal cursor shape; the end of the program with `status`, for
// the caller to return up to the program's entry. `stderr_text` goes to
// standard error.
[[nodiscard]] platform::ExitStatus quit_program(int status, std::string stderr_text = {});

}  // namespace vd
