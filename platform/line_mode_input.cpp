#include "platform/line_mode_input.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/terminal_restore.h"

namespace platform {

namespace {

constexpr int kInterrupted = -2;

int read_one_byte() {
    unsigned char c = 0;
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n == 1) return c;
        if (n < 0 && errno == EINTR) return kInterrupted;
        return -1;
    }
}

int read_one_byte_uninterrupted() {
    for (;;) {
        const int c = read_one_byte();
        if (c != kInterrupted) return c;
    }
}

// One key read raw from a terminal. Every way out puts the modes back: the
// ordinary return, a terminating signal (Ctrl-C at the question) and a stop
// (Ctrl-Z), after which the read goes on raw.
int read_terminal_key(const termios& saved) {
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // After a signal the shell's prompt starts on a line of its own.
    arm_terminal_restore(saved, ::isatty(STDOUT_FILENO) ? "\r\n" : "");
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    int c = kInterrupted;
    while (c == kInterrupted) {
        c = read_one_byte();
        if (c == kInterrupted && take_stop_request()) {
            ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
            stop_process();
            ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
        }
    }
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    disarm_terminal_restore();
    return c;
}

}  // namespace

int read_stdin_key() {
    std::fflush(stdout);
    termios saved{};
    if (::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0) {
        return read_terminal_key(saved);
    }
    return read_one_byte_uninterrupted();
}

bool stdin_key_waiting() {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP)) != 0;
}

}  // namespace platform
