#include "model/save_backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <vector>

#include "platform/file_replace.h"

namespace vd {

namespace {

// The files backed up in this run, by absolute name.
std::set<std::string>& backed_up() {
    static std::set<std::string> paths;
    return paths;
}

std::string key_of(const std::string& path) {
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
    return absolute.empty() ? path : absolute.lexically_normal().string();
}

bool exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// A directory or anything else under a copy's name is not ours to move.
bool holds_something_else(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

// Whether the file at `path` holds exactly `bytes` (false when it cannot be read).
bool holds_exactly(const std::string& path, std::span<const std::uint8_t> bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    bool same = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                static_cast<std::size_t>(info.st_size) == bytes.size();
    std::vector<std::uint8_t> held(same ? bytes.size() : 0);
    std::size_t got = 0;
    while (same && got < held.size()) {
        const ssize_t n = ::read(fd, held.data() + got, held.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            same = false;
        else
            got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return same && std::equal(held.begin(), held.end(), bytes.begin());
}

bool report(std::string* error, const std::string& text, int error_number) {
    if (error) *error = text + ": " + std::strerror(error_number);
    return false;
}

}  // namespace

std::string backup_path(const std::string& path, int age) {
    return age == 0 ? path + ".BAK" : path + ".BAK." + std::to_string(age);
}

std::vector<std::string> backup_paths(const std::string& path) {
    std::vector<std::string> paths;
    for (int age = 0; age < kBackupCopies; ++age) paths.push_back(backup_path(path, age));
    return paths;
}

bool back_up_before_first_change(const std::string& path, std::span<const std::uint8_t> current,
                                 std::string* error) {
    const std::string key = key_of(path);
    if (backed_up().count(key)) return true;

    struct stat info {};
    const mode_t mode =
        ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 0666) : platform::default_file_mode();
    const std::string newest = backup_path(path);
    for (const std::string& copy : backup_paths(path)) {
        if (holds_something_else(copy)) {
            if (error) {
                *error = "Cannot make the backup copy " + newest + ": " + copy +
                         " is there and is not an ordinary file";
            }
            return false;
        }
    }
    // A run that made the copy and then could not write left it in place:
    // those bytes are kept already, and a second copy would push out an older one.
    if (holds_exactly(newest, current)) {
        if (!platform::sync_directory_of(newest)) {
            return report(error,
                          "Cannot sync the folder of the backup copy " + newest + " to the disk",
                          errno);
        }
        backed_up().insert(key);
        return true;
    }
    // The new copy is complete on the disk before any older one moves.
    std::string temporary;
    const platform::ReplaceResult written =
        platform::write_temporary(newest, mode, current, &temporary);
    if (!written) {
        return report(error, "Cannot write the backup copy " + newest, written.error);
    }
    // Only the copies below the first free name move, so that a name an
    // interrupted run left free is filled and five copies are kept.
    int free_age = kBackupCopies - 1;
    for (int age = 0; age < kBackupCopies; ++age) {
        if (!exists(backup_path(path, age))) {
            free_age = age;
            break;
        }
    }
    for (int age = free_age; age >= 1; --age) {
        const std::string younger = backup_path(path, age - 1);
        const std::string older = backup_path(path, age);
        if (::rename(younger.c_str(), older.c_str()) != 0) {
            const int saved = errno;
            platform::discard_temporary(temporary);
            return report(error, "Cannot move the backup copy " + younger + " to " + older, saved);
        }
    }
    const platform::ReplaceResult placed = platform::put_in_place(temporary, newest);
    if (!placed) {
        const std::string what =
            placed.failed == platform::ReplaceStep::sync_directory
                ? "Cannot sync the folder of the backup copy " + newest + " to the disk"
                : "Cannot make the backup copy " + newest;
        return report(error, what, placed.error);
    }
    backed_up().insert(key);
    return true;
}

int remove_stale_backup_temporaries(const std::string& path) {
    return platform::remove_stale_temporaries(backup_path(path));
}

void forget_backup_of(const std::string& path) {
    backed_up().erase(key_of(path));
}

}  // namespace vd
