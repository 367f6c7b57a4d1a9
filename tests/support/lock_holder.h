// Another process holding the write lock on a file, as a second copy of the
// program (or any other editor of the file) would while it changes it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace vd::test_support {

class LockHolder {
  public:
    // Forks a child that locks the whole of `path` and waits until it is killed.
    explicit LockHolder(const std::filesystem::path& path) {
        if (::pipe(ready_) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(path.c_str(), O_RDWR);
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            const char done = ::fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
            if (::write(ready_[1], &done, 1) != 1) ::_exit(1);
            ::pause();
            ::_exit(0);
        }
        char done = 0;
        locked_ = pid_ > 0 && ::read(ready_[0], &done, 1) == 1 && done == 'y';
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    ~LockHolder() { release(); }

    // Whether the child holds the lock now.
    bool locked() const { return locked_; }
    pid_t pid() const { return pid_; }

    // Ends the child, and with it the lock.
    void release() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        if (ready_[0] >= 0) ::close(ready_[0]);
        if (ready_[1] >= 0) ::close(ready_[1]);
        ready_[0] = ready_[1] = -1;
        locked_ = false;
    }

  private:
    int ready_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool locked_ = false;
};

}  // namespace vd::test_support
