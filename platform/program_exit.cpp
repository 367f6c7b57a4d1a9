#include "platform/program_exit.h"

#include <cstdio>
#include <exception>

#include "platform/console.h"

namespace platform {

void end_program(int status, std::string stderr_text) {
    throw ProgramExit{status, std::move(stderr_text)};
}

int run_program(const std::function<int()>& body) {
    int status = 0;
    std::string message;
    try {
        status = body();
    } catch (const ProgramExit& e) {
        status = e.status;
        message = e.stderr_text;
    } catch (const std::exception& e) {
        status = 70;
        message = std::string("internal error: ") + e.what() + "\n";
    }
    // The terminal comes back before anything is written to standard error.
    con::detach_display();
    std::fflush(stdout);
    if (!message.empty()) {
        std::fputs(message.c_str(), stderr);
        std::fflush(stderr);
    }
    return status & 0xFF;
}

}  // namespace platform
