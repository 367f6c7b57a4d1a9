/*
 * Tells a caller when a file may have been saved by another program. With inotify, take_events
 * turns the folder's events into a pending mark and a time; without it, due compares a fresh look
 * at the file with the last one. due reports the pending change once the file has been quiet long
 * enough, and timeout_ms says how long a caller may sleep before asking again. wait joins these
 * into one blocking loop.
 */
#include "platform/file_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace platform {

std::int64_t monotonic_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

namespace {

// One inotify instance for the process, made when first needed and kept: the
// system takes many milliseconds to close one, which every editor session
// would otherwise pay on its way out. Each watch adds and removes its own
// watch on it.
int process_inotify() {
    // Made once, on the first call; a failure is kept too, so later watches in this process also
    // fall back to looking. Non-blocking, because the reading loops below run until nothing is
    // left.
    static const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    return fd;
}

}  // namespace

FileWatch::FileWatch(std::string path, bool use_inotify, int look_ms)
    : path_(std::move(path)), look_ms_(look_ms) {
    const std::size_t slash = path_.rfind('/');
    // The slash is kept, so that a file in the root has "/" as its folder and not an empty name.
    const std::string folder = slash == std::string::npos ? "." : path_.substr(0, slash + 1);
    name_ = slash == std::string::npos ? path_ : path_.substr(slash + 1);
    seen_ = look();
    if (!use_inotify || process_inotify() < 0) return;
    constexpr std::uint32_t kEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_CREATE |
                                      IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                      IN_MOVE_SELF | IN_ONLYDIR;
    watch_ = ::inotify_add_watch(process_inotify(), folder.c_str(), kEvents);
    // fd_ is set only when the watch was added; otherwise it stays -1, which switches the other
    // methods to timed looks.
    if (watch_ >= 0) fd_ = process_inotify();
}

FileWatch::~FileWatch() {
    if (fd_ < 0) return;
    ::inotify_rm_watch(fd_, watch_);
    // What is still queued for this watch must not wake the next one.
    alignas(inotify_event) char buffer[4096];
    while (::read(fd_, buffer, sizeof buffer) > 0) {
    }
}

FileWatch::Look FileWatch::look() const {
    struct stat info {};
    Look l;
    // A missing file gives the default Look, so its coming or going shows up as a difference like
    // any other.
    if (::stat(path_.c_str(), &info) != 0) return l;
    l.exists = true;
    l.dev = info.st_dev;
    l.ino = info.st_ino;
    l.size = info.st_size;
    l.mtime_ns =
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    l.ctime_ns =
        static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec;
    return l;
}

// With an event at 1000 and now at 1100, 50 ms remain. A time already past gives 0, so that -1 is
// left to mean no limit.
int FileWatch::timeout_ms(std::int64_t now_ms) const {
    std::int64_t until = -1;
    if (pending_) {
        until = last_event_ms_ + kSettleMs - now_ms;
    } else if (fd_ < 0) {
        until = next_look_ms_ - now_ms;
    }
    if (until < 0) return pending_ || fd_ < 0 ? 0 : -1;
    return static_cast<int>(until);
}

void FileWatch::take_events(std::int64_t now_ms) {
    if (fd_ < 0) return;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0) break;
        // Records vary in length: each is a fixed header followed by `len` bytes of name.
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // The folder itself going away is as good as the file going.
            const bool folder_event = (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) != 0;
            // The instance is shared, so events of other watches can turn up here and must not
            // count for this file.
            const bool ours = event->wd == watch_;
            if (ours && (folder_event || (event->len > 0 && name_ == event->name))) {
                pending_ = true;
                // Each further event starts the quiet time anew, so a long burst of writes stays
                // one save.
                last_event_ms_ = now_ms;
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

bool FileWatch::due(std::int64_t now_ms) {
    if (fd_ < 0 && !pending_ && now_ms >= next_look_ms_) {
        next_look_ms_ = now_ms + look_ms_;
        const Look now = look();
        if (!(now == seen_)) {
            seen_ = now;
            pending_ = true;
            // Looked at once a second, a save is over by the next look.
            last_event_ms_ = now_ms - kSettleMs;
        }
    }
    if (!pending_ || now_ms - last_event_ms_ < kSettleMs) return false;
    pending_ = false;
    // Takes the state as it is at the report, so that a change between the look and now is not
    // reported a second time.
    if (fd_ < 0) seen_ = look();
    return true;
}

bool FileWatch::wait(int limit_ms) {
    const std::int64_t start = monotonic_ms();
    for (;;) {
        const std::int64_t now = monotonic_ms();
        if (due(now)) return true;
        int wait_ms = timeout_ms(now);
        if (limit_ms >= 0) {
            const std::int64_t left = start + limit_ms - now;
            if (left <= 0) return false;
            if (wait_ms < 0 || wait_ms > left) wait_ms = static_cast<int>(left);
        }
        // Without inotify no descriptor is passed, and poll serves as a plain sleep of wait_ms.
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, fd_ >= 0 ? 1 : 0, wait_ms);
        if (ready < 0 && errno == EINTR) return false;
        if (ready > 0) take_events(monotonic_ms());
    }
}

}  // namespace platform
