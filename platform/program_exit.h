// Ending the program from deep inside a screen: the exit travels up to main()
// as an exception, so that the terminal is restored before anything reaches
// standard error, and so that tests can observe an exit instead of dying.
#pragma once

#include <functional>
#include <string>

namespace platform {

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

}  // namespace platform
