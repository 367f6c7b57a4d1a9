// Writing a new version of a file so that a failure never costs the old one:
// the contents go to a temporary file beside it, which is synced to the disk
// and renamed over the target only when it is complete; the rename counts as
// done only once the directory that holds it is synced too.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace platform {

// The step at which replacing a file failed, so that callers can say it in their own words.
enum class ReplaceStep { none, create, write, rename, sync_directory };

struct ReplaceResult {
    ReplaceStep failed = ReplaceStep::none;
    int error = 0;  // errno of the failed step
    explicit operator bool() const { return failed == ReplaceStep::none; }
};

// `fill` writes the new contents to the descriptor it is given and returns
// false when it fails (with errno set); the new file gets the permission bits `mode`.
ReplaceResult replace_file(const std::string& path, mode_t mode,
                           const std::function<bool(int fd)>& fill);
ReplaceResult replace_file(const std::string& path, mode_t mode,
                           std::span<const std::uint8_t> bytes);

// The two halves of replace_file, for callers that have more to do in
// between: a complete temporary file beside `path`, synced to the disk,
// whose name goes to *temporary; then the rename over `path` and the sync of
// its directory. A temporary that is not put in place is removed with
// discard_temporary.
ReplaceResult write_temporary(const std::string& path, mode_t mode,
                              std::span<const std::uint8_t> bytes, std::string* temporary);
ReplaceResult put_in_place(const std::string& temporary, const std::string& path);
void discard_temporary(const std::string& temporary);

// Syncs the directory that holds `path`, so that names made or moved in it
// survive a power cut. False with errno set when it cannot be opened or synced.
bool sync_directory_of(const std::string& path);

// A temporary for `path` is named PATH.tmp-PID-XXXXXX, after the process that
// made it. Removes those of processes that no longer run (left by a killed
// run) beside `path`; nothing else is touched. Returns how many went.
int remove_stale_temporaries(const std::string& path);
// Whether `name` (a bare file name) is such a temporary of the file named `base`.
bool is_temporary_of(const std::string& name, const std::string& base);

// Writes all `size` bytes, going on after short writes and interruptions;
// the second form at `offset`, not moving the file position.
bool write_all(int fd, const void* data, std::size_t size);
bool write_all_at(int fd, const void* data, std::size_t size, off_t offset);

// The permission bits a new file gets from the process's umask.
mode_t default_file_mode();

}  // namespace platform
