/*
 * Starts a program on a new pseudo-terminal and talks to it through the master end. The timed
 * waits share poll_until, which alternates a check with read_for, so output_ grows while a test
 * waits and the program is not left blocked on a full terminal. status_ stays -1 until running()
 * reaps the child, and after hang_up() the waits go on over the output already gathered.
 */
#include "tests/e2e/terminals/pty_session.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace e2e {

PtySession::PtySession(const std::vector<std::string>& argv, const std::string& workdir,
                       const std::vector<std::string>& environment, int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) throw std::runtime_error("pty session: forkpty failed");
    if (pid_ == 0) {
        ::unsetenv("TMUX");
        ::unsetenv("NO_COLOR");
        // putenv keeps the pointer, not a copy. The strings live until exec, which is long enough.
        for (const std::string& e : environment) ::putenv(const_cast<char*>(e.c_str()));
        if (::chdir(workdir.c_str()) != 0) ::_exit(126);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
}

PtySession::~PtySession() {
    // running() also reaps a child that has ended, so the kill cannot reach a process that reused
    // its id.
    if (running()) {
        ::kill(pid_, SIGKILL);
        int wstatus = 0;
        ::waitpid(pid_, &wstatus, 0);
    }
    if (master_ >= 0) ::close(master_);
}

void PtySession::type(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A short write goes on with the rest. Other errors, such as writing after hang_up(), drop
        // the bytes silently.
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void PtySession::hang_up() {
    // Collects the waiting output, which closing would lose.
    read_for(0);
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

// The program blocks when nobody reads what it writes: every wait reads.
void PtySession::read_for(int timeout_ms) {
    // With no terminal left this only sleeps, so poll_until does not spin.
    if (master_ < 0) {
        ::poll(nullptr, 0, timeout_ms);
        return;
    }
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) return;  // EIO once the program has closed the terminal
        output_.append(buffer, static_cast<std::size_t>(n));
        // Asks before reading again, as a read with nothing waiting would block.
        if (::poll(&p, 1, 0) <= 0) return;
    }
}

template <typename Pred>
bool PtySession::poll_until(int timeout_ms, Pred done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // Checked before the deadline, so a timeout of 0 still gets one check and the last read
        // counts.
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        read_for(20);
    }
}

const std::string& PtySession::output() {
    read_for(0);
    return output_;
}

bool PtySession::wait_for(const std::string& text, std::size_t from, int timeout_ms) {
    return poll_until(timeout_ms, [&] {
        return output_.size() > from && output_.find(text, from) != std::string::npos;
    });
}

bool PtySession::wait_for_count(char byte, std::size_t count, std::size_t from, int timeout_ms) {
    return poll_until(timeout_ms, [&] {
        // Clamped, as an iterator past the end would be undefined.
        const auto start = output_.begin() + static_cast<long>(std::min(from, output_.size()));
        return static_cast<std::size_t>(std::count(start, output_.end(), byte)) >= count;
    });
}

bool PtySession::running() {
    if (status_ != -1) return false;
    int wstatus = 0;
    const pid_t done = ::waitpid(pid_, &wstatus, WNOHANG);
    if (done != pid_) return true;
    // SIGKILL (9) gives 137. Setting status_ also stops later calls from waiting for a child
    // already reaped.
    status_ = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return false;
}

bool PtySession::wait_for_exit(int timeout_ms) {
    return poll_until(timeout_ms, [&] { return !running(); });
}

}  // namespace e2e
