// tallymar: the item list report of the scenario database in the current
// directory. Arguments are ignored. The exit status is 0, also after the
// report's own error lines; 1 when the report could not be written; 70 for an
// internal error that escaped (run_program says which on standard error).
#include <cstdio>

#include "platform/program_exit.h"
#include "report/item_report.h"

namespace {
// The whole report leaves in one write, and whatever was printed before a
// failure still goes out ahead of its message.
char output_buffer[1 << 18];
}  // namespace

int main() {
    std::setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer);
    return platform::run_program([] {
        vd::print_item_report();
        return 0;
    });
}
