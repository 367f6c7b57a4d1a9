#include "platform/program_exit.h"

#include <malloc.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <utility>

#include "platform/console.h"

namespace platform {

std::string error_line(const std::string& what) {
    return std::string(program_invocation_short_name) + ": " + what + "\n";
}

void end_program(int status, std::string stderr_text) {
    throw ProgramExit{status, std::move(stderr_text)};
}

int run_program(const std::function<int()>& body) {
    return run_program(std::function<ExitStatus()>([&] { return ExitStatus{body(), {}}; }));
}

int run_program(const std::function<ExitStatus()>& body) {
    // Past a file size limit (ulimit -f) a write then fails with EFBIG and is
    // reported like any failed write, instead of the signal ending the
    // program with no word, a temporary file left and the terminal not given back.
    std::signal(SIGXFSZ, SIG_IGN);
    // The heap grows in big steps and keeps what is freed: a run of a few
    // milliseconds asks the system for memory once, not at every peak.
    // Pages are only made when touched, so the steps cost nothing more.
    mallopt(M_TOP_PAD, 1 << 20);
    mallopt(M_TRIM_THRESHOLD, 8 << 20);
    int status = 0;
    std::string message;
    try {
        ExitStatus end = body();
        status = end.status;
        message = std::move(end.stderr_text);
    } catch (const ProgramExit& e) {
        status = e.status;
        message = e.stderr_text;
    } catch (const std::exception& e) {
        status = 70;
        message = error_line(std::string("internal error: ") + e.what());
    }
    // The terminal comes back before anything is written to standard error.
    con::detach_display();
    // A report or listing that did not reach its reader is no success.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        message += error_line(std::string("cannot write standard output: ") + std::strerror(errno));
        if (status == 0) status = 1;
    }
    if (!message.empty()) {
        std::fputs(message.c_str(), stderr);
        std::fflush(stderr);
    }
    return status & 0xFF;
}

}  // namespace platform
