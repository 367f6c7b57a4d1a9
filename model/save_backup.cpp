#include "model/save_backup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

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
    // The new copy is complete on the disk before any older one moves.
    std::string temporary;
    const platform::ReplaceResult written =
        platform::write_temporary(newest, mode, current, &temporary);
    if (!written) {
        return report(error, "Cannot write the backup copy " + newest, written.error);
    }
    for (int age = kBackupCopies - 1; age >= 1; --age) {
        const std::string younger = backup_path(path, age - 1);
        if (!exists(younger)) continue;
        const std::string older = backup_path(path, age);
        if (::rename(younger.c_str(), older.c_str()) != 0) {
            const int saved = errno;
            platform::discard_temporary(temporary);
            return report(error, "Cannot move the backup copy " + younger + " to " + older, saved);
        }
    }
    const platform::ReplaceResult placed = platform::put_in_place(temporary, newest);
    if (!placed) return report(error, "Cannot make the backup copy " + newest, placed.error);
    backed_up().insert(key);
    return true;
}

void forget_backup_of(const std::string& path) {
    backed_up().erase(key_of(path));
}

}  // namespace vd
