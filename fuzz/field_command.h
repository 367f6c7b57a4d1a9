// One by-name command (veldrin --check, --diff, --show ..) run in-process on
// the words of a command line, its standard output kept.
#pragma once

#include <string>
#include <vector>

#include "commands/field_commands.h"
#include "fuzz/fuzz_support.h"

namespace fuzz {

inline Outcome run_field_command(std::vector<std::string> words, std::string* output) {
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    begin_capture();
    const Outcome outcome = run_guarded(
        [&] { return vd::run_field_command(static_cast<int>(words.size()), argv.data()); });
    *output = end_capture();
    tell(words[1].c_str(), outcome.status, *output);
    return outcome;
}

}  // namespace fuzz
