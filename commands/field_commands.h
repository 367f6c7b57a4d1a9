// veldrin's commands that look at characters by field name, beside the
// editor and the batch mode: --diff, --show, --export, --import, --dry-run.
#pragma once

#include <optional>

namespace vd {

// True for the options run_field_command() handles.
bool is_field_command(const char* argument);

// Runs the command named by argv[1]; the exit status. --diff: 0 same, 1
// different, 2 trouble. The others: 0 done, 1 refused or failed, 2 misuse.
int run_field_command(int argc, char** argv);

// The lines --help adds for these commands.
void show_field_command_usage();

}  // namespace vd
