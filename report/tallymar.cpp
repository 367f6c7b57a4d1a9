// tallymar: the item list report of the scenario database in the current
// directory. Arguments are ignored; the exit status is always 0.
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
