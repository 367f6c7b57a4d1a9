// The end of the program, as the start, batch mode and the editor return it.
#pragma once

#include <string>

#include "platform/program_exit.h"

namespace vd {

// Restores the normal cursor shape; the end of the program with `status`, for
// the caller to return up to the program's entry. `stderr_text` goes to
// standard error.
[[nodiscard]] platform::ExitStatus quit_program(int status, std::string stderr_text = {});

}  // namespace vd
