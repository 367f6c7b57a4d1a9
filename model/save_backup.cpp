#include "model/save_backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "platform/dos_files.h"
#include "platform/file_replace.h"

namespace vd {

namespace {

// The files backed up in this run, by name and the file's identity on the
// disk: a file made anew under the name is another file, with its own copy.
std::set<std::pair<std::string, std::pair<dev_t, ino_t>>>& backed_up() {
    static std::set<std::pair<std::string, std::pair<dev_t, ino_t>>> files;
    return files;
}

std::string name_key(const std::string& path) {
    return platform::normal_path(path);
}

// What the save file is, for judging the files beside it.
struct SaveIdentity {
    bool known = false;
    struct stat info {};
};

std::pair<std::string, std::pair<dev_t, ino_t>> key_of(const std::string& path,
                                                       const SaveIdentity& save) {
    if (!save.known) return {name_key(path), {0, 0}};
    return {name_key(path), {save.info.st_dev, save.info.st_ino}};
}

SaveIdentity identity_of(const std::string& path) {
    SaveIdentity save;
    save.known = ::stat(path.c_str(), &save.info) == 0;
    return save;
}

// The save as the copy's check last looked at it: the note of the write that
// follows at once is given to the same owner without a second look.
std::pair<std::string, SaveIdentity>& last_looked_at() {
    static std::pair<std::string, SaveIdentity> last;
    return last;
}

std::optional<uid_t> owner_of(const SaveIdentity& save) {
    return save.known ? std::optional<uid_t>(save.info.st_uid) : std::nullopt;
}

// Whether a file can stand as the player's copy of the save: another file
// than the save, with no second name (a link to the save would change with
// it), of the player and not writable by others.
bool trusted_copy(const struct stat& copy, const SaveIdentity& save) {
    if (!platform::ours_by_owner(copy, owner_of(save)) || (copy.st_mode & S_IWOTH) != 0) {
        return false;
    }
    return !(save.known && copy.st_dev == save.info.st_dev && copy.st_ino == save.info.st_ino);
}

// The whole of an ordinary file, or nothing when it cannot be read. What the
// name holds is looked at before it is opened, and opened without following
// a link or waiting on a FIFO planted under the name meanwhile; `looked`, when
// given, is what an lstat of the name just gave.
std::optional<std::vector<std::uint8_t>> read_ordinary(const std::string& path,
                                                       struct stat* seen = nullptr,
                                                       const struct stat* looked = nullptr) {
    struct stat named {};
    if (looked) {
        named = *looked;
    } else if (::lstat(path.c_str(), &named) != 0) {
        return std::nullopt;
    }
    if (!S_ISREG(named.st_mode)) return std::nullopt;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    std::optional<std::vector<std::uint8_t>> held;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_dev == named.st_dev &&
        info.st_ino == named.st_ino) {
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
    if (held && seen) *seen = info;
    return held;
}

// The player's copy at `path` when it is one and holds exactly `bytes`.
bool trusted_copy_holds(const std::string& path, const SaveIdentity& save,
                        std::span<const std::uint8_t> bytes, const struct stat& looked) {
    struct stat info {};
    const auto held = read_ordinary(path, &info, &looked);
    return held && trusted_copy(info, save) &&
           std::equal(held->begin(), held->end(), bytes.begin(), bytes.end());
}

// A note of a write in progress: the magic, the offset and the new bytes.
constexpr char kNoteMagic[8] = {'V', 'D', 'W', 'R', 'I', 'T', 'E', '1'};
constexpr std::size_t kNoteHead = sizeof kNoteMagic + 8;

// The notes this process made and has not yet seen through, by the file's
// name as the session gives it.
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
                                 std::string* error, bool* holds_current) {
    if (holds_current) *holds_current = false;
    const SaveIdentity save = identity_of(path);
    last_looked_at() = {path, save};
    const auto key = key_of(path, save);
    if (backed_up().count(key)) return true;

    // Nobody else may change the player's copy.
    const mode_t mode = (save.known ? (save.info.st_mode & 0666) : platform::default_file_mode()) &
                        ~static_cast<mode_t>(S_IWOTH);
    std::optional<platform::FileOwner> owner;
    if (save.known) owner = platform::FileOwner{save.info.st_uid, save.info.st_gid};
    const std::string newest = backup_path(path);
    // One look at each copy's name: a directory or anything else there is
    // not ours to move, and the first free name is where the moves stop.
    struct stat newest_info {};
    int free_age = -1;
    for (int age = 0; age < kBackupCopies; ++age) {
        const std::string copy = backup_path(path, age);
        struct stat info {};
        if (::lstat(copy.c_str(), &info) != 0) {
            if (free_age < 0) free_age = age;
            continue;
        }
        if (!S_ISREG(info.st_mode)) {
            if (error) {
                *error = "Cannot make the backup copy " + newest + ": " + copy +
                         " is there and is not an ordinary file";
            }
            return false;
        }
        if (age == 0) newest_info = info;
    }
    if (free_age < 0) free_age = kBackupCopies - 1;
    // A run that made the copy and then could not write left it in place:
    // those bytes are kept already, and a second copy would push out an older
    // one. Only a copy that is the player's own counts: a second name of the
    // save or a file someone else can change is no copy, and one is made.
    if (free_age > 0 && trusted_copy_holds(newest, save, current, newest_info)) {
        if (!platform::sync_directory_of(newest)) {
            return report(error,
                          "Cannot sync the folder of the backup copy " + newest + " to the disk",
                          errno);
        }
        backed_up().insert(key);
        if (holds_current) *holds_current = true;
        return true;
    }
    // The new copy is complete on the disk before any older one moves.
    std::string temporary;
    const platform::ReplaceResult written =
        platform::write_temporary(newest, mode, current, &temporary, owner);
    if (!written) {
        return report(error, "Cannot write the backup copy " + newest, written.error);
    }
    // Only the copies below the first free name move, so that a name an
    // interrupted run left free is filled and five copies are kept.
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
    if (holds_current) *holds_current = true;
    return true;
}

int remove_stale_backup_temporaries(const std::string& path, std::vector<std::string>* left_alone) {
    return platform::remove_stale_temporaries(backup_path(path), false, owner_of(identity_of(path)),
                                              left_alone);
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
    const SaveIdentity save =
        last_looked_at().first == path ? last_looked_at().second : identity_of(path);
    last_looked_at().first.clear();
    mode_t mode = 0600;
    if (save.known) platform::give_to(fd, {save.info.st_uid, save.info.st_gid}, &mode);
    const bool written = platform::write_all(fd, note.data(), note.size());
    const int saved = errno;
    if (::close(fd) != 0 || !written) {
        ::unlink(name.c_str());
        return report(error, "Cannot note the write of " + path + " in " + name,
                      written ? errno : saved);
    }
    notes_made()[path].push_back(name);
    return true;
}

void write_seen_through(const std::string& path) {
    auto it = notes_made().find(path);
    if (it == notes_made().end()) return;
    for (const std::string& name : it->second) ::unlink(name.c_str());
    notes_made().erase(it);
}

namespace {

// The work of adopt_copy_of_torn_write among the temporaries of NAME.BAK
// that one read of the folder found (bare names).
bool adopt_among(const std::string& path, std::span<const std::uint8_t> current,
                 const std::vector<std::string>& temporaries, const SaveIdentity& save) {
    if (temporaries.empty()) return false;
    const std::string newest = backup_path(path);
    const std::size_t slash = newest.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : newest.substr(0, slash + 1);
    std::vector<std::string> notes;
    for (const std::string& name : temporaries) notes.push_back(dir + name);
    struct stat copy_info {};
    const auto original = read_ordinary(newest, &copy_info);
    if (!original || !trusted_copy(copy_info, save) || original->size() != current.size()) {
        return false;
    }
    for (const std::string& name : notes) {
        struct stat info {};
        const auto note = read_ordinary(name, &info);
        // Only a note this program can have made counts: mkstemp's file, of
        // the player, open to nobody else.
        if (!note || !platform::ours_by_owner(info, owner_of(save)) || (info.st_mode & 077) != 0 ||
            note->size() < kNoteHead ||
            !std::equal(kNoteMagic, kNoteMagic + sizeof kNoteMagic, note->begin())) {
            continue;
        }
        std::size_t offset = 0;
        for (int i = 0; i < 8; ++i)
            offset |= std::size_t{(*note)[sizeof kNoteMagic + i]} << (8 * i);
        const std::size_t size = note->size() - kNoteHead;
        if (offset > current.size() || size > current.size() - offset) continue;
        // Outside the write the file is the copy; inside, a write cut short
        // got its first bytes through and none after them: the write's bytes
        // up to some point, the copy's from there on, and not the whole write.
        bool fits = std::equal(current.begin(), current.begin() + static_cast<long>(offset),
                               original->begin()) &&
                    std::equal(current.begin() + static_cast<long>(offset + size), current.end(),
                               original->begin() + static_cast<long>(offset + size));
        std::size_t cut = 0;
        while (cut < size && current[offset + cut] == (*note)[kNoteHead + cut]) ++cut;
        const bool whole = cut == size;
        for (std::size_t i = cut; fits && i < size; ++i) {
            fits = current[offset + i] == (*original)[offset + i];
        }
        if (fits && !whole) {
            backed_up().insert(key_of(path, save));
            return true;
        }
    }
    return false;
}

}  // namespace

bool adopt_copy_of_torn_write(const std::string& path, std::span<const std::uint8_t> current) {
    return adopt_among(path, current, platform::temporaries_of(backup_path(path)),
                       identity_of(path));
}

void tidy_beside_save(const std::string& path, std::span<const std::uint8_t> current,
                      std::vector<std::string>* left_alone) {
    const std::vector<std::string> temporaries = platform::temporaries_of(backup_path(path));
    if (temporaries.empty()) return;
    const SaveIdentity save = identity_of(path);
    adopt_among(path, current, temporaries, save);
    platform::remove_stale_temporaries_among(backup_path(path), temporaries, false, owner_of(save),
                                             left_alone);
}

void forget_backup_of(const std::string& path) {
    const std::string name = name_key(path);
    std::erase_if(backed_up(), [&](const auto& key) { return key.first == name; });
}

}  // namespace vd
