/*
 * The restore is prepared ahead in static storage that ordinary code and the signal handlers
 * share, so a handler has nothing to allocate or work out. Arming fills it, installs the handlers
 * and sets the flag last. A terminating signal uses it up and ends the process, while a stop
 * leaves a flag for take_stop_request to collect. Disarming puts back the handlers that the first
 * arm saved.
 */
#include "platform/terminal_restore.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstring>

namespace platform {

namespace {

struct SignalRestore {
    char bytes[1024]{};
    std::size_t length = 0;
    termios modes{};
    volatile sig_atomic_t armed = 0;
};
SignalRestore g_restore;
volatile sig_atomic_t g_stop_requested = 0;

constexpr std::array<int, 5> kHandledSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGTSTP};
struct sigaction g_previous[kHandledSignals.size()];
bool g_installed = false;

// Should raise return, the exit status is 128 plus the signal number, as shells report it:
// SIGTERM, 15, gives 143.
void restore_and_die(int sig) {
    if (g_restore.armed) {
        // Cleared before the write, so that another handled signal arriving midway does not send
        // the bytes again.
        g_restore.armed = 0;
        std::size_t done = 0;
        while (done < g_restore.length) {
            const ssize_t n =
                ::write(STDOUT_FILENO, g_restore.bytes + done, g_restore.length - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_restore.modes);
    }
    ::signal(sig, SIG_DFL);
    // The signal is blocked while its handler runs; unblocked, it ends the
    // process as the sender meant.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);
}

void note_stop(int) {
    g_stop_requested = 1;
}

void install(int sig, void (*handler)(int), struct sigaction* previous) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a stop must interrupt the read that waits
    ::sigaction(sig, &sa, previous);
}

}  // namespace

void arm_terminal_restore(const termios& modes, std::string_view bytes) {
    g_restore.armed = 0;
    g_restore.length = std::min(bytes.size(), sizeof g_restore.bytes);
    std::memcpy(g_restore.bytes, bytes.data(), g_restore.length);
    g_restore.modes = modes;
    // Installed again on every arm: ncurses' endwin() sets SIGTSTP aside.
    for (std::size_t i = 0; i < kHandledSignals.size(); ++i) {
        const int sig = kHandledSignals[i];
        // Only the first arm saves the old handlers. A later one would save this file's own, and
        // disarming would then leave them installed.
        install(sig, sig == SIGTSTP ? note_stop : restore_and_die,
                g_installed ? nullptr : &g_previous[i]);
    }
    g_installed = true;
    g_restore.armed = 1;
}

void disarm_terminal_restore() {
    g_restore.armed = 0;
    if (!g_installed) return;
    for (std::size_t i = 0; i < kHandledSignals.size(); ++i) {
        ::sigaction(kHandledSignals[i], &g_previous[i], nullptr);
    }
    g_installed = false;
    g_stop_requested = 0;
}

bool take_stop_request() {
    if (!g_stop_requested) return false;
    g_stop_requested = 0;
    return true;
}

void stop_process() {
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    ::sigaction(SIGTSTP, &default_action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    // Were SIGTSTP blocked, raise would leave it pending and the process would run on.
    sigaddset(&set, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(SIGTSTP);  // stopped here until SIGCONT
    g_stop_requested = 0;
    if (g_installed) install(SIGTSTP, note_stop, nullptr);
}

}  // namespace platform
