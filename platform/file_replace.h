// Writing a new version of a file so that a failure never costs the old one:
// the contents go to a temporary file beside it, which is synced to the disk
// and renamed over the target only when it is complete; the rename counts as
// done only once the directory that holds it is synced too.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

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

// Who a new file belongs to, so that a copy made by root of a player's file
// stays the player's.
struct FileOwner {
    uid_t uid;
    gid_t gid;
};

// Gives the file at `fd` to `owner` where the system lets it. Where the
// group cannot be given, its write permission is dropped from `*mode` (a
// group other than the file's own must not be able to change it).
void give_to(int fd, const FileOwner& owner, mode_t* mode);

// The two halves of replace_file, for callers that have more to do in
// between: a complete temporary file beside `path`, synced to the disk,
// whose name goes to *temporary; then the rename over `path` and the sync of
// its directory. A temporary that is not put in place is removed with
// discard_temporary. With `owner`, the temporary is given to it first.
ReplaceResult write_temporary(const std::string& path, mode_t mode,
                              std::span<const std::uint8_t> bytes, std::string* temporary,
                              const std::optional<FileOwner>& owner = std::nullopt);
ReplaceResult put_in_place(const std::string& temporary, const std::string& path);
void discard_temporary(const std::string& temporary);

// Syncs the directory that holds `path`, so that names made or moved in it
// survive a power cut. False with errno set when it cannot be opened or synced.
bool sync_directory_of(const std::string& path);

// A temporary for `path` is named PATH.tmp-PID-XXXXXX, after the process that
// made it. Removes those beside `path` that a killed run left: those of
// processes that no longer run, or, for a caller that knows no other process
// writes `path` now (it holds a lock), all but its own. Only a file that can
// be one of ours goes (ours_by_owner): anything else at such a name is left
// alone and its name added to *left_alone, when given. Nothing else is
// touched. Returns how many went.
int remove_stale_temporaries(const std::string& path, bool only_of_ended_processes = true,
                             std::optional<uid_t> owner = std::nullopt,
                             std::vector<std::string>* left_alone = nullptr);
// The names (bare, in no order) of the temporaries of `path` beside it, by
// one read of the folder; and the removal above among names read so.
std::vector<std::string> temporaries_of(const std::string& path);
int remove_stale_temporaries_among(const std::string& path, const std::vector<std::string>& names,
                                   bool only_of_ended_processes, std::optional<uid_t> owner,
                                   std::vector<std::string>* left_alone);
// Whether a file with `info` (from lstat or fstat) can be one this program
// made beside a file of `owner`: an ordinary file with no other name, of
// this process's user or `owner`. (Whether its contents can be trusted is
// the caller's to judge: by its mode, for one.)
bool ours_by_owner(const struct stat& info, std::optional<uid_t> owner);
// Whether `name` (a bare file name) is such a temporary of the file named `base`.
bool is_temporary_of(const std::string& name, const std::string& base);

// Writes all `size` bytes, going on after short writes and interruptions;
// the second form at `offset`, not moving the file position.
bool write_all(int fd, const void* data, std::size_t size);
// Reads all `size` bytes, going on after short reads and interruptions;
// false on a failure (errno set) or when the file ends first (errno 0).
bool read_all(int fd, void* data, std::size_t size);
bool write_all_at(int fd, const void* data, std::size_t size, off_t offset);

// The permission bits a new file gets from the process's umask.
mode_t default_file_mode();

}  // namespace platform
