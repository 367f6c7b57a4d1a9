#include "editor/program_start.h"
#include "platform/program_exit.h"

int main(int argc, char** argv) {
    // Naming the editor here, in the first object on the link line, makes the
    // linker take the real one from the screens library over the placeholder.
    return platform::run_program(
        [&] { return vd::program_start(argc, argv, vd::run_interactive_editor); });
}
