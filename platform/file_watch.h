// Noticing that another program saved a file: written in place, a new file
// renamed over it, or deleted and created again. The folder that holds it is
// watched with inotify (a folder's watch sees writes to the files in it, and
// names that come and go); where inotify is not available, the file's
// identity, size and times are looked at once a second. A burst of writes is
// one save: it is reported once the file has been quiet for kSettleMs, so
// that a reader never sees half of it. Nothing runs while nothing happens.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace platform {

class FileWatch {
  public:
    static constexpr int kSettleMs = 150;
    static constexpr int kPollMs = 1000;

    // Watches `path` (the file need not exist); `use_inotify` false forces
    // the look every `look_ms`, as where inotify is missing.
    explicit FileWatch(std::string path, bool use_inotify = true, int look_ms = kPollMs);
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    // The descriptor to wait on beside the keys, or -1 when looking once a second.
    int fd() const { return fd_; }
    // How long a wait may last before due() must be asked: -1 for as long as
    // it takes (nothing pending, inotify), else milliseconds from `now_ms`.
    int timeout_ms(std::int64_t now_ms) const;
    // Call when fd() is readable: takes the events that concern the file.
    void take_events(std::int64_t now_ms);
    // True once per save: the file may have changed since the last time it
    // was true (the caller reads it to see whether it did).
    bool due(std::int64_t now_ms);
    // Blocks until due() (or `limit_ms` passed, -1: no limit); for a caller
    // with nothing else to wait on. False when the wait was interrupted or
    // ran out.
    bool wait(int limit_ms = -1);

    const std::string& path() const { return path_; }
    bool uses_inotify() const { return fd_ >= 0; }

  private:
    struct Look {
        bool exists = false;
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        std::int64_t mtime_ns = 0;
        std::int64_t ctime_ns = 0;
        bool operator==(const Look&) const = default;
    };
    Look look() const;

    std::string path_;
    std::string name_;  // the file's own name in its folder
    int fd_ = -1;       // the process's inotify instance, while this watch is on it
    int watch_ = -1;    // this watch's own on it
    int look_ms_;
    bool pending_ = false;
    std::int64_t last_event_ms_ = 0;
    std::int64_t next_look_ms_ = 0;
    Look seen_;
};

// Milliseconds on the monotonic clock, the time base of FileWatch's calls.
std::int64_t monotonic_ms();

}  // namespace platform
