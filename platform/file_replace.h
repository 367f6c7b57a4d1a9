// Writing a new version of a file so that a failure never costs the old one:
// the contents go to a temporary file beside it, which is synced to the disk
// and renamed over the target only when it is complete.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace platform {

// The step at which replacing a file failed, so that callers can say it in their own words.
enum class ReplaceStep { none, create, write, rename };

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
// whose name goes to *temporary; then the rename over `path`. A temporary
// that is not put in place is removed with discard_temporary.
ReplaceResult write_temporary(const std::string& path, mode_t mode,
                              std::span<const std::uint8_t> bytes, std::string* temporary);
ReplaceResult put_in_place(const std::string& temporary, const std::string& path);
void discard_temporary(const std::string& temporary);

// Writes all `size` bytes, going on after short writes and interruptions.
bool write_all(int fd, const void* data, std::size_t size);

// The permission bits a new file gets from the process's umask.
mode_t default_file_mode();

}  // namespace platform
