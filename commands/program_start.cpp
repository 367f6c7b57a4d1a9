#include "commands/program_start.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "commands/batch_mode.h"
#include "common/scenario_file.h"
#include "model/editor_state.h"
#include "model/printable_text.h"
#include "platform/console.h"
#include "platform/dos_files.h"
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

int usage_option(int argc, char** argv) {
    say_ignored_words(argc, argv, 2, std::string(argv[1]) + " takes no arguments");
    show_usage();
    return 0;
}

int version_option(int argc, char** argv) {
    say_ignored_words(argc, argv, 2, "--version takes no arguments");
    con::out("veldrin %s\n", VELDRIN_VERSION);
    return 0;
}

// A word after the save file that does not begin with "/" starts no batch
// run: the editor opens, and the words after the save file are dropped.
// Said once the terminal is back, with the batch run the user may have meant.
std::string editor_ignored_words(int argc, char** argv) {
    if (argc < 3) return {};
    std::string meant =
        std::string(argv[1][0] == '-' ? "veldrin -- " : "veldrin ") + shell_word(argv[1]);
    bool guessable = true;
    for (int i = 2; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.find_first_of("./\\") != std::string::npos && word[0] != '/') guessable = false;
        meant += " " + shell_word(word[0] == '/' ? word : "/" + word);
    }
    std::string why = "the editor takes one save file, and a batch switch begins with \"/\"";
    if (guessable) why += " (" + meant + ")";
    return ignored_words_line(argc, argv, 2, why);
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

// Carries out the option named by the first argument, if it is one: the end
// of the program with its status.
std::optional<platform::ExitStatus> handle_unix_option(int argc, char** argv) {
    if (argc < 2 || !looks_like_option(argv[1])) return std::nullopt;
    for (const Option& option : kOptions) {
        if (std::strcmp(argv[1], option.name) == 0) return quit_program(option.run(argc, argv));
    }
    return platform::ExitStatus{kUsageErrorStatus,
                                platform::error_line(std::string("unknown option '") + argv[1] +
                                                     "'; 'veldrin --help' lists what it takes")};
}

// Where the database was looked for, and, when the save file's own folder
// holds one, the command to run there: most often veldrin was started in
// another folder than the game's.
std::string scenario_hint(const ScenarioCommand& command) {
    std::string here = ".";
    if (char* cwd = ::getcwd(nullptr, 0)) {
        here = cwd;
        std::free(cwd);
    }
    std::string lines =
        platform::error_line(std::string("looked for ") + kScenarioFileName + " and " +
                             kGoldScenarioFileName + " in the current folder, " + printable(here));
    if (command.save_index <= 0 || command.save_index >= command.argc) return lines;
    const std::string save = platform::find_dos_name(command.argv[command.save_index]);
    const std::size_t slash = save.rfind('/');
    if (slash == std::string::npos || slash + 1 == save.size()) return lines;
    const std::string folder = slash == 0 ? "/" : save.substr(0, slash);
    struct stat folder_info {
    }, here_info{};
    if (::stat(folder.c_str(), &folder_info) != 0 || ::stat(".", &here_info) != 0) return lines;
    if (folder_info.st_dev == here_info.st_dev && folder_info.st_ino == here_info.st_ino) {
        return lines;
    }
    for (const char* name : {kScenarioFileName, kGoldScenarioFileName}) {
        const std::string beside = platform::find_dos_name(folder + "/" + name);
        struct stat info {};
        if (::stat(beside.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        std::string again = std::string(folder[0] == '-' ? "cd -- " : "cd ") + shell_word(folder) +
                            " && " + std::string(command.program);
        for (int i = 1; i < command.argc; ++i) {
            const std::string word =
                i == command.save_index ? save.substr(slash + 1) : std::string(command.argv[i]);
            if (i == command.save_index && word[0] == '-') again += " --";
            again += " " + shell_word(word);
        }
        lines += platform::error_line(
            printable(beside) + " lies beside the save file: run veldrin there (" + again + ")");
        break;
    }
    return lines;
}

}  // namespace

std::optional<platform::ExitStatus> scenario_check(ScenarioDatabase& scenario,
                                                   const ScenarioCommand& command) {
    if (scenario.open()) return std::nullopt;
    con::clear();
    con::clear_terminal_screen();  // the terminal's text before the warning too
    for (const char* line : kScenarioWarning) con::out("%s\n", line);
    // Before the question, so that the player can answer knowing it.
    std::fflush(stdout);
    std::fputs(scenario_hint(command).c_str(), stderr);
    con::out("Do you wish to continue( Y/N )?");
    const int answer = con::read_key();
    if (answer != 'Y' && answer != 'y') return quit_program(kDeclinedStatus);
    return std::nullopt;
}

platform::ExitStatus program_start(int argc, char** argv, SaveSession& session,
                                   ScenarioDatabase& scenario, const InteractiveEditor& editor) {
    // "--" ends the options: what follows is a save file and switches, even
    // a name that begins with "-".
    std::vector<char*> rest;
    if (argc > 1 && std::strcmp(argv[1], "--") == 0) {
        rest.assign(argv, argv + argc);
        rest.erase(rest.begin() + 1);
        rest.push_back(nullptr);
        argc -= 1;
        argv = rest.data();
    } else if (std::optional<platform::ExitStatus> end = handle_unix_option(argc, argv)) {
        return *end;
    }
    const bool usage = argc > 1 && argv[1][0] == '/' && argv[1][1] == '?';
    if (std::optional<platform::ExitStatus> end =
            scenario_check(scenario, {"veldrin", argc, argv, usage ? 0 : 1})) {
        return *end;
    }
    if (usage) {
        show_usage();
        return quit_program(0);
    }
    if (argc > 1) session.save_file_name = argv[1];
    if (argc > 2 && argv[2][0] == '/') {
        if (std::optional<platform::ExitStatus> end = HandleCommandLine(argc, argv, session)) {
            return *end;
        }
        con::out("CommandLine Mode\r\n");
        return quit_program(0);
    }
    const std::string ignored = editor_ignored_words(argc, argv);
    if (ignored.empty()) return editor(session, scenario);
    platform::ExitStatus end;
    try {
        end = editor(session, scenario);
    } catch (platform::ProgramExit& e) {
        e.stderr_text = ignored + e.stderr_text;
        throw;
    }
    end.stderr_text = ignored + end.stderr_text;
    return end;
}

std::string ignored_words_line(int argc, char** argv, int first, const std::string& why) {
    std::string words;
    for (int i = first; i < argc; ++i) {
        words += std::string(words.empty() ? "'" : ", '") + printable(argv[i]) + "'";
    }
    return words.empty() ? std::string() : platform::error_line("ignored " + words + ": " + why);
}

void say_ignored_words(int argc, char** argv, int first, const std::string& why) {
    const std::string line = ignored_words_line(argc, argv, first, why);
    std::fputs(line.c_str(), stderr);
}

}  // namespace vd
