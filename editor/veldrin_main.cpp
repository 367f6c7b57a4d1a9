#include "editor/main_screen.h"
#include "editor/program_start.h"
#include "platform/program_exit.h"

int main(int argc, char** argv) {
    return platform::run_program(
        [&] { return vd::program_start(argc, argv, vd::run_interactive_editor); });
}
