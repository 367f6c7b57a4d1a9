#include "platform/write_lease.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>

#include <cerrno>

namespace platform {

namespace {

constexpr int kLeaseTries = 50;

// The descriptor whose lease another process broke, set by the handler.
volatile sig_atomic_t g_broken_fd = -1;

void on_lease_break(int, siginfo_t* info, void*) {
    if (info) g_broken_fd = info->si_fd;
}

// Installed once and kept: a notice may still be on its way when a lease is
// let go, and SIGIO left to its default would end the program.
bool handler_installed() {
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_sigaction = on_lease_break;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        return ::sigaction(SIGIO, &action, nullptr) == 0;
    }();
    return installed;
}

}  // namespace

WriteLease::WriteLease(int fd) {
    if (fd < 0 || !handler_installed()) return;
    if (::fcntl(fd, F_SETSIG, SIGIO) != 0) return;
    g_broken_fd = -1;
    // A game that saves opens its file only for the instant of the save, and
    // that instant is the one the lease is for: while another process has
    // the file open, a few more tries, a millisecond apart. A program that
    // keeps the file open all the time costs the write kLeaseTries ms.
    for (int tries = 1; ::fcntl(fd, F_SETLEASE, F_WRLCK) != 0; ++tries) {
        if (errno != EAGAIN || tries == kLeaseTries) return;
        const timespec nap{0, 1000000};
        ::nanosleep(&nap, nullptr);
    }
    fd_ = fd;
}

bool WriteLease::broken() const {
    if (fd_ < 0) return false;
    // The system tells what the lease is to become: nothing for an open that
    // may write, a read lease for one that only reads. It marks the lease so
    // even where the notice is held back (the signal blocked).
    const int state = ::fcntl(fd_, F_GETLEASE);
    if (state < 0) return g_broken_fd == fd_;
    return state == F_UNLCK;
}

void WriteLease::release() {
    if (fd_ < 0) return;
    // A second try where the first fails: a lease kept would hold the game's
    // next open back until the system breaks it.
    if (::fcntl(fd_, F_SETLEASE, F_UNLCK) != 0 && errno != EBADF) {
        ::fcntl(fd_, F_SETLEASE, F_UNLCK);
    }
    fd_ = -1;
}

}  // namespace platform
