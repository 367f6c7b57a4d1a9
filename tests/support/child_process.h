// A program of the tests run as a child process the way a user's shell runs
// it: in a folder of its own, standard input from a file, both outputs into
// files the test reads afterwards.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

namespace vd::test_support {

// Forks; the child changes to `dir`, takes `in` as standard input and `out`
// and `err` as its outputs, and calls `exec`, which replaces it (execv,
// execve). The child ends with status 127 when any of that fails. Returns the
// child's pid, or -1 when the fork failed.
template <typename Exec>
pid_t spawn_in(const std::filesystem::path& dir, const std::filesystem::path& in,
               const std::filesystem::path& out, const std::filesystem::path& err, Exec exec) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    const int in_fd = ::open(in.c_str(), O_RDONLY);
    const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in_fd < 0 || out_fd < 0 || err_fd < 0 || ::chdir(dir.c_str()) != 0) ::_exit(127);
    ::dup2(in_fd, 0);
    ::dup2(out_fd, 1);
    ::dup2(err_fd, 2);
    exec();
    ::_exit(127);
}

}  // namespace vd::test_support
