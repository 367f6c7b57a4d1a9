// tallymar: the item list report of the scenario database in the current
// directory. -h, --help and --version say what it is; any other option (a
// word that begins with "-", or with "/" as a DOS switch would) is refused
// with status 2, and other words are ignored with a line on standard error,
// as the report takes no arguments. The exit status is 0 for a whole report;
// 1 when it could not be made (no database, a short read: the report's own
// message says so on standard output) or could not be written; 70 for an
// internal error that escaped (run_program says which on standard error).
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/program_exit.h"
#include "report/item_report.h"

#ifndef VELDRIN_VERSION
#error "VELDRIN_VERSION must be defined by the build"
#endif

namespace {
// The whole report leaves in one write, and whatever was printed before a
// failure still goes out ahead of its message.
char output_buffer[1 << 18];

constexpr const char* kUsageLine = "Usage: tallymar [-h | --help | --version]\n";

constexpr const char* kUsage =
    "Usage: tallymar\n"
    "Prints the item lists and the spell reference of the game's scenario database\n"
    "(SCENARIO.DBS, or SCENARIO.GLD, in the current directory) to standard output.\n"
    "  -h, --help   this text\n"
    "  --version    the version\n"
    "It exits with 1 when it could not make the report (no database, a read\n"
    "failure) or write it, and with 2 for an option it does not know.\n"
    "See tallymar(1).\n";

// A word as typed, with its control bytes shown as \xNN: it goes to a terminal.
std::string shown(std::string_view word) {
    std::string out;
    for (const char c : word) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

// "-x", "--bogus" and the DOS form "/?" are options; a path that begins with
// "/" and names something is a word like any other.
bool looks_like_option(const std::string& word) {
    if (word.size() < 2) return false;
    if (word[0] == '-') return true;
    struct stat info {};
    return word[0] == '/' && ::stat(word.c_str(), &info) != 0;
}

int run_tallymar(int argc, char** argv) {
    enum class Action { report, usage, version } action = Action::report;
    std::string action_word;
    std::vector<std::string> ignored;
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (!options_ended && word == "--") {
            options_ended = true;
        } else if (!options_ended && looks_like_option(word)) {
            const Action named = word == "-h" || word == "--help" ? Action::usage
                                 : word == "--version"            ? Action::version
                                                                  : Action::report;
            if (named == Action::report) {
                platform::end_program(
                    2, platform::error_line("unknown option '" + shown(word) + "'") + kUsageLine);
            }
            if (action == Action::report) {
                action = named;
                action_word = word;
            } else {
                ignored.push_back(word);
            }
        } else {
            ignored.push_back(word);
        }
    }
    if (!ignored.empty()) {
        std::string words;
        for (const std::string& word : ignored)
            words += (words.empty() ? "'" : ", '") + shown(word) + "'";
        const std::string why =
            action == Action::report
                ? "the report takes no arguments; it reads the scenario database of the "
                  "current directory"
                : action_word + " takes no arguments";
        std::fputs(platform::error_line("ignored " + words + ": " + why).c_str(), stderr);
    }
    switch (action) {
        case Action::usage:
            std::fputs(kUsage, stdout);
            return 0;
        case Action::version:
            std::printf("tallymar %s\n", VELDRIN_VERSION);
            return 0;
        case Action::report:
            break;
    }
    // A script must be able to tell a report from its error message.
    return vd::print_item_report() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer);
    return platform::run_program([&] { return run_tallymar(argc, argv); });
}
