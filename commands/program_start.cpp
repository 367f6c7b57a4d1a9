#include "commands/program_start.h"

#include <cstring>
#include <vector>

#include "commands/batch_mode.h"
#include "common/scenario_file.h"
#include "model/editor_state.h"
#include "platform/console.h"
#include "platform/program_exit.h"

#ifndef VELDRIN_VERSION
#error "VELDRIN_VERSION must be defined by the build"
#endif

namespace vd {

namespace {

const char* const kScenarioWarning[] = {
    "Error reading from SCENARIO file.",
    "",
    "In order for this program to allow you to modify your character's",
    "items correctly it requires that it be run in a directory where it has",
    "access to the 'SCENARIO.DBS' file from the Quellmarch",
    "game directory.  ( Or SCENARIO.GLD file for Arcanfel gold )",
    "",
    "If you choose to continue you will have to go through the laborious",
    "process of having to drop every item that you modify on a player and",
    "then pick it back up again in order for it to become a 'valid' item.",
    "If you do NOT drop and then pick up the item then the game can and ",
    "probably will crash if you try to use the items as is (not to mention",
    "it looks silly to have a sword that looks like a ring or whatever!)",
    "",
};

int usage_option(int /*argc*/, char** /*argv*/) {
    show_usage();
    return 0;
}

int version_option(int /*argc*/, char** /*argv*/) {
    con::out("veldrin %s\n", VELDRIN_VERSION);
    return 0;
}

// The Unix conventions beside the DOS ones; they need no scenario data. An
// option is the first argument; it gets the whole command line and returns
// the exit status.
struct Option {
    const char* name;
    int (*run)(int argc, char** argv);
};
constexpr Option kOptions[] = {
    {"-h", usage_option},
    {"--help", usage_option},
    {"--version", version_option},
};

// An argument that looks like an option and is none of ours is a mistake,
// not the name of a save file.
bool looks_like_option(const char* argument) {
    return argument[0] == '-' && argument[1] != '\0';
}

// Carries out the option named by the first argument, if it is one, and ends
// the program with its status.
void handle_unix_option(int argc, char** argv) {
    if (argc < 2 || !looks_like_option(argv[1])) return;
    for (const Option& option : kOptions) {
        if (std::strcmp(argv[1], option.name) == 0) quit_program(option.run(argc, argv));
    }
    platform::end_program(kUsageErrorStatus,
                          platform::error_line(std::string("unknown option '") + argv[1] +
                                               "'; 'veldrin --help' lists what it takes"));
}

}  // namespace

void scenario_check() {
    if (std::FILE* stream = open_scenario_file()) {
        scenario_stream = stream;
        scenario_available = 1;
        return;
    }
    con::clear();
    con::clear_terminal_screen();  // the terminal's text before the warning too
    for (const char* line : kScenarioWarning) con::out("%s\n", line);
    con::out("Do you wish to continue( Y/N )?");
    const int answer = con::read_key();
    if (answer != 'Y' && answer != 'y') quit_program(kDeclinedStatus);
    scenario_available = 0;
}

int program_start(int argc, char** argv, SaveSession& session, InteractiveEditor editor) {
    // "--" ends the options: what follows is a save file and switches, even
    // a name that begins with "-".
    std::vector<char*> rest;
    if (argc > 1 && std::strcmp(argv[1], "--") == 0) {
        rest.assign(argv, argv + argc);
        rest.erase(rest.begin() + 1);
        rest.push_back(nullptr);
        argc -= 1;
        argv = rest.data();
    } else {
        handle_unix_option(argc, argv);
    }
    scenario_check();
    if (argc > 1 && argv[1][0] == '/' && argv[1][1] == '?') {
        show_usage();
        quit_program(0);
    }
    if (argc > 1) session.save_file_name = argv[1];
    if (argc > 2 && argv[2][0] == '/') {
        HandleCommandLine(argc, argv, session);
        con::out("CommandLine Mode\r\n");
        quit_program(0);
    }
    return editor(session);
}

}  // namespace vd
