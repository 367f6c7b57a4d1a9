// The command line's batch mode: the usage text, the switch table applied to
// every character of one save file, and the way out of the program.
#pragma once

#include <string>

namespace vd {

void show_usage();
// Restores the normal cursor shape and ends the program with `status`.
[[noreturn]] void quit_program(int status);
// A batch run that cannot go on: the reason on standard output, exit status 1.
[[noreturn]] void batch_failure(const std::string& message);
// Scans the switches (argv[2] on), opens argv[1] for update and applies the
// selected edits to every slot that holds a character.
void HandleCommandLine(int argc, char** argv);

}  // namespace vd
