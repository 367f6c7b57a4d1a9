// What batch mode and its position listing say on the console besides their
// listings: the question about a doubtful name, and the end of a run that
// cannot go on.
#pragma once

#include <array>
#include <string>

#include "platform/program_exit.h"

namespace vd {

// The question of the name check, on the console: only a capital Y keeps the
// slot.
bool ask_keep_doubtful_name(const std::array<char, 9>& name);

// The end of a batch run that cannot go on: the reason on standard error
// (standard output keeps the batch mode's own texts alone), exit status 1.
[[nodiscard]] platform::ExitStatus batch_failure(const std::string& message);

}  // namespace vd
