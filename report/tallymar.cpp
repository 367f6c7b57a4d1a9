// tallymar: the item list report of the scenario database in the current
// directory. -h, --help and --version say what it is; any other argument is
// ignored, as the report takes none. The exit status is 0 for a whole report;
// 1 when it could not be made (no database, a short read: the report's own
// message says so on standard output) or could not be written; 70 for an
// internal error that escaped (run_program says which on standard error).
#include <cstdio>
#include <cstring>

#include "platform/program_exit.h"
#include "report/item_report.h"

#ifndef VELDRIN_VERSION
#error "VELDRIN_VERSION must be defined by the build"
#endif

namespace {
// The whole report leaves in one write, and whatever was printed before a
// failure still goes out ahead of its message.
char output_buffer[1 << 18];

constexpr const char* kUsage =
    "Usage: tallymar\n"
    "Prints the item lists and the spell reference of the game's scenario database\n"
    "(SCENARIO.DBS, or SCENARIO.GLD, in the current directory) to standard output.\n"
    "  -h, --help   this text\n"
    "  --version    the version\n"
    "It exits with 1 when it could not make the report (no database, a read\n"
    "failure) or write it.\n"
    "See tallymar(1).\n";
}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer);
    return platform::run_program([&] {
        if (argc > 1 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
            std::printf("tallymar %s\n", VELDRIN_VERSION);
            return 0;
        }
        // A script must be able to tell a report from its error message.
        return vd::print_item_report() ? 0 : 1;
    });
}
