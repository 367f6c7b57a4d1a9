/*
 * Runs run_veldrin inside platform::run_program, whose result becomes the exit status.
 */
#include "commands/field_commands.h"
#include "platform/program_exit.h"

int main(int argc, char** argv) {
    return platform::run_program([&] { return vd::run_veldrin(argc, argv); });
}
