// How the program ends. Its parts return an ExitStatus up to the program's
// entry; only the fatal paths (the terminal lost, Ctrl-C, a toolkit's fatal
// error, a field index out of range) end it from inside, as an exception that
// travels up to main(), so that the terminal is restored before anything
// reaches standard error, and so that tests can observe an exit instead of dying.
#pragma once

#include <functional>
#include <string>

namespace platform {

// The status a run ends with, and what goes to standard error once the
// terminal has been given back.
struct ExitStatus {
    int status = 0;
    std::string stderr_text;
};

struct ProgramExit {
    int status;
    std::string stderr_text;  // written to standard error after the terminal is restored
};

// The one form of a line for standard error: "veldrin: what\n", with the
// program's own name.
std::string error_line(const std::string& what);

// Ends the program with `status`; `stderr_text` goes to standard error once the
// screen has been given back.
[[noreturn]] void end_program(int status, std::string stderr_text = {});

// Runs `body` as the whole program: returns its result, or the status of an
// end_program() call. Restores the terminal on every way out and flushes stdout;
// output that could not be written is said on standard error and turns a
// status of 0 into 1.
int run_program(const std::function<int()>& body);
int run_program(const std::function<ExitStatus()>& body);

}  // namespace platform
