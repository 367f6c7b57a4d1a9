// One by-name command (veldrin --check, --diff, --show ..) run in-process on
// the words of a command line, its standard output kept.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "commands/field_commands.h"
#include "fuzz/fuzz_support.h"

namespace fuzz {

// `command` takes (argc, argv) and returns the exit status.
template <typename Command>
Outcome run_command(std::vector<std::string> words, std::string* output, Command&& command) {
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    begin_capture();
    const Outcome outcome =
        run_guarded([&] { return command(static_cast<int>(words.size()), argv.data()); });
    *output = end_capture();
    tell(words[1].c_str(), outcome.status, *output);
    return outcome;
}

inline Outcome run_field_command(std::vector<std::string> words, std::string* output) {
    return run_command(std::move(words), output, vd::run_field_command);
}

}  // namespace fuzz
