// Times two commands as interleaved pairs of whole processes: A, B, A, B ...
// Each run is one process from its start to its reaping, its start-up
// included; the set-up before a run (files put back) happens on both sides
// alike and outside the timed part. A pair's ratio is A's time over B's, so a
// drift of the machine's speed falls on both of its halves; the median of the
// ratios is the figure, and the quartiles show how far the pairs spread.
//
//   pairs [-n PAIRS] [-w WARMUP] [-C DIR] [--copy FROM TO]... [--remove FILE]... [--sh SETUP]
//         -- A... --vs B...
//
// --copy puts FROM's bytes into TO and --remove removes FILE before every run
// (in this process: no program is started for them); --sh runs SETUP with
// /bin/sh before every run.
// Both commands run in DIR (default: here) with standard input, output and
// error on /dev/null; a run that ends other than with status 0 or 1 fails the
// measurement. Prints one line:
//   a_median_ns b_median_ns ratio_median ratio_q1 ratio_q3 pairs
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace {

[[noreturn]] void usage() {
    std::fputs(
        "usage: pairs [-n PAIRS] [-w WARMUP] [-C DIR] [--copy FROM TO]... [--remove FILE]... "
        "[--sh SETUP] -- A... --vs B...\n",
        stderr);
    std::exit(2);
}

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "pairs: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

struct Setup {
    std::vector<std::pair<std::string, std::vector<char>>> copies;  // to, bytes
    std::vector<std::string> removals;
    std::string shell;
};

std::vector<char> read_whole(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) die(path);
    std::vector<char> bytes;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0) die(path);
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    return bytes;
}

void write_whole(const std::string& path, const std::vector<char>& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) die(path);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) die(path);
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) die(path);
}

pid_t spawn(char* const* argv) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd <= 2; ++fd) {
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                         0);
    }
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        errno = error;
        die(argv[0]);
    }
    return pid;
}

int wait_for(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) die("waitpid");
    }
    return status;
}

void prepare(const Setup& setup) {
    for (const std::string& path : setup.removals) {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) die(path);
    }
    for (const auto& [to, bytes] : setup.copies) write_whole(to, bytes);
    if (!setup.shell.empty()) {
        const char* argv[] = {"/bin/sh", "-c", setup.shell.c_str(), nullptr};
        const int status = wait_for(spawn(const_cast<char* const*>(argv)));
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "pairs: the set-up failed: %s\n", setup.shell.c_str());
            std::exit(1);
        }
    }
}

long long now_ns() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

long long timed_run(const Setup& setup, const std::vector<char*>& argv) {
    prepare(setup);
    const long long start = now_ns();
    const int status = wait_for(spawn(argv.data()));
    const long long end = now_ns();
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
        std::fprintf(stderr, "pairs: %s ended with %s %d\n", argv[0],
                     WIFEXITED(status) ? "status" : "signal",
                     WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
        std::exit(1);
    }
    return end - start;
}

template <typename T>
T quantile(std::vector<T> values, double q) {
    std::sort(values.begin(), values.end());
    const double at = q * static_cast<double>(values.size() - 1);
    const auto low = static_cast<std::size_t>(at);
    const std::size_t high = std::min(low + 1, values.size() - 1);
    const double part = at - static_cast<double>(low);
    return static_cast<T>(static_cast<double>(values[low]) * (1 - part) +
                          static_cast<double>(values[high]) * part);
}

}  // namespace

int main(int argc, char** argv) {
    int pairs = 201;
    int warmup = 3;
    Setup setup;
    std::vector<char*> a;
    std::vector<char*> b;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--") {
            ++i;
            break;
        }
        if (i + 1 >= argc) usage();
        if (word == "-n") {
            pairs = std::atoi(argv[++i]);
        } else if (word == "-w") {
            warmup = std::atoi(argv[++i]);
        } else if (word == "-C") {
            if (::chdir(argv[++i]) != 0) die(argv[i]);
        } else if (word == "--copy" && i + 2 < argc) {
            setup.copies.emplace_back(argv[i + 2], read_whole(argv[i + 1]));
            i += 2;
        } else if (word == "--remove") {
            setup.removals.emplace_back(argv[++i]);
        } else if (word == "--sh") {
            setup.shell = argv[++i];
        } else {
            usage();
        }
    }
    for (std::vector<char*>* side = &a; i < argc; ++i) {
        if (std::strcmp(argv[i], "--vs") == 0 && side == &a) {
            side = &b;
        } else {
            side->push_back(argv[i]);
        }
    }
    if (pairs < 1 || warmup < 0 || a.empty() || b.empty()) usage();
    a.push_back(nullptr);
    b.push_back(nullptr);

    for (int w = 0; w < warmup; ++w) {
        timed_run(setup, a);
        timed_run(setup, b);
    }
    std::vector<long long> times_a;
    std::vector<long long> times_b;
    std::vector<double> ratios;
    for (int p = 0; p < pairs; ++p) {
        times_a.push_back(timed_run(setup, a));
        times_b.push_back(timed_run(setup, b));
        ratios.push_back(static_cast<double>(times_a.back()) /
                         static_cast<double>(std::max(times_b.back(), 1LL)));
    }
    std::printf("%lld %lld %.4f %.4f %.4f %d\n", quantile(times_a, 0.5), quantile(times_b, 0.5),
                quantile(ratios, 0.5), quantile(ratios, 0.25), quantile(ratios, 0.75), pairs);
    return 0;
}
