/*
 * Runs one named scenario in a forked child on an 80 by 25 pseudo-terminal, while the parent holds
 * the other side, gathers what arrives and types the keys. Two pipes keep them in step: the child
 * sends a one-line request on the control pipe, then blocks until a byte comes back on the ack
 * pipe, so counting or typing is done before the scenario goes on. Registration objects fill the
 * scenario table that run_driver looks names up in. The end of the control pipe ends the parent's
 * loop, and the child's exit status becomes the driver's.
 */
#include "bench/present_driver.h"

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "platform/console.h"
#include "platform/program_exit.h"
#include "platform/terminal_display.h"

namespace bench {

namespace {

constexpr const char* kTerm = "xterm-256color";

// The map is built on first use, so Registration objects in other source files can add to it
// during static initialisation, whatever order those files come in.
std::map<std::string, Scenario>& scenarios() {
    static std::map<std::string, Scenario> s;
    return s;
}

bool write_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The bytes a key sends on an xterm in keypad-transmit mode, which is the
// mode the display puts the terminal in.
std::string key_bytes(const std::string& key) {
    static const std::map<std::string, std::string> keys = {
        {"down", "\033OB"}, {"up", "\033OA"},   {"right", "\033OC"}, {"left", "\033OD"},
        {"home", "\033OH"}, {"end", "\033OF"},  {"pgdn", "\033[6~"}, {"pgup", "\033[5~"},
        {"enter", "\r"},    {"esc", "\033"},    {"f1", "\033OP"},    {"f2", "\033OQ"},
        {"f3", "\033OR"},   {"f4", "\033OS"},   {"f5", "\033[15~"},  {"f6", "\033[17~"},
        {"f7", "\033[18~"}, {"f8", "\033[19~"}, {"f9", "\033[20~"},  {"f10", "\033[21~"},
    };
    auto it = keys.find(key);
    if (it != keys.end()) return it->second;
    // A single character stands for itself, as "/" does; an unknown longer name types nothing.
    return key.size() == 1 ? key : std::string();
}

// Reads what the terminal received until it has been quiet for a while: a
// pty hands bytes over asynchronously.
std::size_t drain(int master, std::string* sink) {
    std::size_t total = 0;
    char buf[8192];
    for (;;) {
        pollfd p{master, POLLIN, 0};
        // Each arrival starts the 150 ms wait afresh, so every drain that ends in silence costs at
        // least that long.
        if (::poll(&p, 1, 150) <= 0) return total;
        ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) return total;
        total += static_cast<std::size_t>(n);
        if (sink) sink->append(buf, static_cast<std::size_t>(n));
    }
}

int run_child(const Scenario& scenario, int control_fd, int ack_fd, int steps) {
    ::setenv("TERM", kTerm, 1);
    ::unsetenv("NO_COLOR");
    return platform::run_program([&] {
        std::string why;
        auto display = platform::make_terminal_display(&why);
        if (!display) {
            std::fprintf(stderr, "present_bench: %s\n", why.c_str());
            return 1;
        }
        con::attach_display(std::move(display));
        BenchSession session(control_fd, ack_fd, steps);
        scenario(session);
        return 0;
    });
}

}  // namespace

Registration::Registration(const std::string& name, Scenario scenario) {
    scenarios()[name] = std::move(scenario);
}

// The parent splits the line at white space, so a phase name or key must not contain any.
void BenchSession::request(const std::string& line) {
    write_all(control_fd_, line + "\n");
    char ack = 0;
    while (::read(ack_fd_, &ack, 1) < 0 && errno == EINTR) {
    }
}

void BenchSession::phase(const std::string& name, int steps) {
    request("phase " + name + " " + std::to_string(steps));
}

void BenchSession::send_keys(const std::string& key, int count) {
    request("keys " + key + " " + std::to_string(count));
}

void BenchSession::start_counting() {
    // Outside Valgrind this macro and its counterpart below do nothing.
    CALLGRIND_START_INSTRUMENTATION;
}
void BenchSession::stop_counting() {
    CALLGRIND_STOP_INSTRUMENTATION;
}

int run_driver(int argc, char** argv) {
    if (argc < 2 || scenarios().count(argv[1]) == 0) {
        std::fprintf(stderr, "usage: %s SCENARIO [--steps N]\nscenarios:", argv[0]);
        for (const auto& [name, fn] : scenarios()) std::fprintf(stderr, " %s", name.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    int steps = 100;
    const char* dump_path = nullptr;
    // Options are read with the argument after them, so one in last place is ignored; a step count
    // that is zero, negative or not a number becomes 1.
    for (int i = 2; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--steps") == 0) steps = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--dump") == 0) dump_path = argv[i + 1];
    }
    std::string received;
    int control[2], ack[2];
    if (::pipe(control) != 0 || ::pipe(ack) != 0) return 1;
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) {
        std::perror("forkpty");
        return 1;
    }
    // The parent must close its own copy of the control pipe's write end after this, or it would
    // never see end of file when the child ends.
    if (pid == 0) {
        ::close(control[0]);
        ::close(ack[1]);
        ::_exit(run_child(scenarios()[argv[1]], control[1], ack[0], steps));
    }
    ::close(control[1]);
    ::close(ack[0]);

    std::size_t pending = 0;  // bytes since the last phase
    std::string line;
    int status = 0;
    for (;;) {
        // Both are watched together: a child with much to draw would block on a full terminal if
        // the parent waited only for requests.
        pollfd fds[2] = {{master, POLLIN, 0}, {control[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents & POLLIN) {
            char buf[8192];
            ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0) {
                pending += static_cast<std::size_t>(n);
                received.append(buf, static_cast<std::size_t>(n));
            }
        }
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char c;
            ssize_t n = ::read(control[0], &c, 1);
            if (n <= 0) break;  // the child has ended
            if (c != '\n') {
                line += c;
                continue;
            }
            std::istringstream words(line);
            line.clear();
            std::string what, name;
            int count = 1;
            words >> what >> name >> count;
            if (what == "phase") {
                // A request can overtake output still in the terminal, so the rest is collected
                // before the sum: 600 bytes already pending and 200 drained over 4 steps print as
                // 800 and 200.0.
                pending += drain(master, &received);
                received += "\n<<phase " + name + ">>\n";
                std::printf("phase %s bytes %zu per_step %.1f\n", name.c_str(), pending,
                            static_cast<double>(pending) / std::max(1, count));
                std::fflush(stdout);
                pending = 0;
            } else if (what == "keys") {
                std::string bytes;
                for (int i = 0; i < count; ++i) bytes += key_bytes(name);
                // Written before the ack, so send_keys returns with the keys already typed; "down"
                // three times is nine bytes.
                write_all(master, bytes);
            }
            write_all(ack[1], "k");
        }
        // A hangup counts only once nothing is left to read, so the last output is kept.
        if ((fds[0].revents & (POLLHUP | POLLERR)) && !(fds[0].revents & POLLIN)) break;
    }
    drain(master, &received);
    if (dump_path != nullptr) {
        if (FILE* f = std::fopen(dump_path, "wb")) {
            std::fwrite(received.data(), 1, received.size(), f);
            std::fclose(f);
        }
    }
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    // A child ended by a signal has no exit status and is reported as 1.
    status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 1;
    return status;
}

}  // namespace bench
