// Runs the real veldrin binary in a directory of its own, with standard input
// from a string, and keeps its whole output, standard error and exit status.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_files.h"

namespace vd::test_support {

namespace fs = std::filesystem;

inline std::string read_text(const fs::path& path) {
    const Bytes b = read_bytes(path);
    return std::string(b.begin(), b.end());
}

// The status of a run that had to be killed because it did not end.
constexpr int kHung = -2;

struct RunResult {
    int status = -1;  // the exit status, 128 + signal, or kHung
    std::string out;
    std::string err;
};

// Standard streams go through files, so that no pipe can fill up and stall.
// A program that has not ended after `limit` is killed, so that a hang fails
// the test instead of blocking it.
inline RunResult run_veldrin(const fs::path& dir, const std::vector<std::string>& args,
                             const std::string& input = "",
                             std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const fs::path in = dir / ".stdin", out = dir / ".stdout", err = dir / ".stderr";
    write_bytes(in, Bytes(input.begin(), input.end()));
    std::vector<std::string> argv_text = {VELDRIN_BINARY};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t pid = spawn_in(dir, in, out, err, [&] { ::execv(argv[0], argv.data()); });
    RunResult run;
    int wait_status = 0;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool hung = false;
    while (::waitpid(pid, &wait_status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &wait_status, 0);
            hung = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.status = hung                     ? kHung
                 : WIFEXITED(wait_status) ? WEXITSTATUS(wait_status)
                                          : 128 + WTERMSIG(wait_status);
    run.out = read_text(out);
    run.err = read_text(err);
    fs::remove(in);
    fs::remove(out);
    fs::remove(err);
    return run;
}

}  // namespace vd::test_support
