// veldrin's commands that look at characters by field name, beside the
// editor and the batch mode: --diff, --show, --export, --import, --dry-run,
// --check, --restore.
#pragma once

#include <span>
#include <string_view>

namespace vd {

// A command by field name: its option, the usage line a misuse is shown, its
// lines in --help, and what runs it (it gets the whole command line and
// returns the exit status).
struct Command {
    std::string_view option;
    std::string_view usage;
    std::string_view help;
    int (*run)(int argc, char** argv);
};

// Every command by field name, in the order --help lists them: what the
// program dispatches on, --help prints and the completion is checked against.
std::span<const Command> by_name_commands();
// The row of `option`, or null.
const Command* find_command(std::string_view option);

// True for the options run_field_command() handles.
bool is_field_command(const char* argument);

// Runs the command named by argv[1]; the exit status. --diff: 0 same, 1
// different, 2 trouble. The others: 0 done, 1 refused or failed, 2 misuse.
int run_field_command(int argc, char** argv);

// The lines --help adds for these commands.
void show_field_command_usage();

}  // namespace vd
