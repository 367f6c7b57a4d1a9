#include "model/save_backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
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

// The whole of an ordinary file, or nothing when it cannot be read.
std::optional<std::vector<std::uint8_t>> read_ordinary(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    std::optional<std::vector<std::uint8_t>> held;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        held.emplace(static_cast<std::size_t>(info.st_size));
    }
    std::size_t got = 0;
    while (held && got < held->size()) {
        const ssize_t n = ::read(fd, held->data() + got, held->size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            held.reset();
        } else {
            got += static_cast<std::size_t>(n);
        }
    }
    ::close(fd);
    return held;
}

// Whether the file at `path` holds exactly `bytes` (false when it cannot be read).
bool holds_exactly(const std::string& path, std::span<const std::uint8_t> bytes) {
    const auto held = read_ordinary(path);
    return held && std::equal(held->begin(), held->end(), bytes.begin(), bytes.end());
}

// A note of a write in progress: the magic, the offset and the new bytes.
constexpr char kNoteMagic[8] = {'V', 'D', 'W', 'R', 'I', 'T', 'E', '1'};
constexpr std::size_t kNoteHead = sizeof kNoteMagic + 8;

// The notes this process made and has not yet seen through, by file.
std::map<std::string, std::vector<std::string>>& notes_made() {
    static std::map<std::string, std::vector<std::string>> notes;
    return notes;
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
    return platform::remove_stale_temporaries(backup_path(path), false);
}

bool note_write(const std::string& path, std::size_t offset, std::span<const std::uint8_t> bytes,
                std::string* error) {
    std::vector<std::uint8_t> note(kNoteMagic, kNoteMagic + sizeof kNoteMagic);
    for (int i = 0; i < 8; ++i) note.push_back(static_cast<std::uint8_t>(offset >> (8 * i)));
    note.insert(note.end(), bytes.begin(), bytes.end());
    // Not synced: it serves a run that was killed, not one that lost its power.
    std::string name = backup_path(path) + ".tmp-" + std::to_string(::getpid()) + "-XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return report(error, "Cannot note the write of " + path + " beside it", errno);
    const bool written = platform::write_all(fd, note.data(), note.size());
    const int saved = errno;
    if (::close(fd) != 0 || !written) {
        ::unlink(name.c_str());
        return report(error, "Cannot note the write of " + path + " in " + name,
                      written ? errno : saved);
    }
    notes_made()[key_of(path)].push_back(name);
    return true;
}

void write_seen_through(const std::string& path) {
    auto it = notes_made().find(key_of(path));
    if (it == notes_made().end()) return;
    for (const std::string& name : it->second) ::unlink(name.c_str());
    notes_made().erase(it);
}

bool adopt_copy_of_torn_write(const std::string& path, std::span<const std::uint8_t> current) {
    const std::string newest = backup_path(path);
    const std::size_t slash = newest.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : newest.substr(0, slash);
    const std::string base = slash == std::string::npos ? newest : newest.substr(slash + 1);
    std::error_code ignored;
    std::vector<std::string> notes;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ignored)) {
        const std::string name = entry.path().filename().string();
        if (platform::is_temporary_of(name, base)) notes.push_back(entry.path().string());
    }
    if (notes.empty()) return false;
    const auto original = read_ordinary(newest);
    if (!original || original->size() != current.size()) return false;
    for (const std::string& name : notes) {
        const auto note = read_ordinary(name);
        if (!note || note->size() < kNoteHead ||
            !std::equal(kNoteMagic, kNoteMagic + sizeof kNoteMagic, note->begin())) {
            continue;
        }
        std::size_t offset = 0;
        for (int i = 0; i < 8; ++i)
            offset |= std::size_t{(*note)[sizeof kNoteMagic + i]} << (8 * i);
        const std::size_t size = note->size() - kNoteHead;
        if (offset > current.size() || size > current.size() - offset) continue;
        // Outside the write the file is the copy; inside, each byte is the
        // copy's or the write's; and the write did not get through whole.
        bool mix = std::equal(current.begin(), current.begin() + static_cast<long>(offset),
                              original->begin()) &&
                   std::equal(current.begin() + static_cast<long>(offset + size), current.end(),
                              original->begin() + static_cast<long>(offset + size));
        bool whole = true;
        for (std::size_t i = 0; mix && i < size; ++i) {
            const std::uint8_t now = current[offset + i], meant = (*note)[kNoteHead + i];
            mix = now == meant || now == (*original)[offset + i];
            whole = whole && now == meant;
        }
        if (mix && !whole) {
            backed_up().insert(key_of(path));
            return true;
        }
    }
    return false;
}

void forget_backup_of(const std::string& path) {
    backed_up().erase(key_of(path));
}

}  // namespace vd
