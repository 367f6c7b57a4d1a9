#include "model/save_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "common/scenario_file.h"
#include "model/editor_state.h"
#include "model/printable_text.h"
#include "model/save_backup.h"
#include "platform/console.h"
#include "platform/file_replace.h"
#include "platform/program_exit.h"
#include "platform/regular_file.h"

namespace vd {

SaveFile save_file;
CharacterRecord current_record{};

namespace {

using namespace con::colours;

// Whether bytes were written that no sync has yet seen to the disk (a write
// that failed before or at its own sync): only then is a sync due at close.
bool unsynced_write = false;
// Whether the stream may be written at all, and whether `contents` holds the
// whole file (a stream that cannot be read cannot be checked before a write).
bool opened_for_update = false;

// All `size` bytes at `offset`, going on after short reads and interruptions;
// false on an error (errno set) or when the file ends first (errno 0).
bool read_all_at(int fd, std::uint8_t* data, std::size_t size, std::size_t offset) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, data + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = 0;
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// A stream opened for reading only is never written, so its length and its
// last bytes (every record and the position record lie there) are read once
// when it is opened, in one read: the position listing opens thousands.
struct ReadOnlyTail {
    bool loaded = false;
    long length = 0;
    std::vector<std::uint8_t> bytes;  // the last min(length, kReadOnlyTail) bytes
};
ReadOnlyTail read_only_tail;
constexpr std::size_t kReadOnlyTail = position_distance_from_end(kSlotCount);

bool load_read_only_tail() {
    read_only_tail = ReadOnlyTail{};
    const int fd = ::fileno(save_file.stream);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    const auto length = static_cast<std::size_t>(st.st_size);
    std::vector<std::uint8_t> bytes(std::min(length, kReadOnlyTail));
    if (!read_all_at(fd, bytes.data(), bytes.size(), length - bytes.size())) return false;
    read_only_tail = {true, static_cast<long>(length), std::move(bytes)};
    return true;
}

const std::string& file_label() {
    return save_file.path.empty() ? save_file.save_file_name : save_file.path;
}

int descriptor() {
    return ::fileno(save_file.stream);
}

// Records why an operation failed, in words, with the file name and the
// system's reason (errno is taken before anything else can change it).
bool fail(const char* action, bool short_transfer = false) {
    const int saved_errno = errno;
    save_file.last_reason = short_transfer ? "the file ends too early" : std::strerror(saved_errno);
    save_file.last_error =
        std::string("Error ") + action + " " + file_label() + ": " + save_file.last_reason;
    return false;
}

bool require_stream() {
    if (save_file.stream) return true;
    save_file.last_error = "No save file is open";
    save_file.last_reason.clear();
    return false;
}

// A stream opened for reading only holds no copy of the whole file to write into.
bool require_update() {
    if (!require_stream()) return false;
    if (opened_for_update) return true;
    errno = EBADF;
    return fail("writing");
}

std::string too_short_message(long length) {
    return file_label() + " is only " + std::to_string(length) +
           " bytes long: too short for a saved game, which holds six characters in its last " +
           std::to_string(kPartyBytes) + " bytes";
}

// The offset `distance` bytes before the end; refuses to go before the start
// of the file, where a short file would put a record.
bool offset_from_end(std::size_t distance, const char* what, std::size_t* offset) {
    const long length = save_file_length();
    if (length < 0) return false;
    if (static_cast<std::size_t>(length) < distance) {
        save_file.last_error = "The " + std::string(what) + " of " + file_label() +
                               " would lie before the start of the file (it is " +
                               std::to_string(length) + " bytes long)";
        save_file.last_reason.clear();
        return false;
    }
    *offset = static_cast<std::size_t>(length) - distance;
    return true;
}

// Reads and writes go straight to the descriptor at their offset: no buffer
// of the stream can hand back bytes the disk no longer holds.
bool read_exact(std::size_t offset, std::uint8_t* data, std::size_t size) {
    if (read_all_at(descriptor(), data, size, offset)) return true;
    return fail("reading", errno == 0);
}

// `size` bytes from `distance` bytes before the end, by the rules of offset_from_end.
bool read_from_end(std::size_t distance, const char* what, std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t>& tail = read_only_tail.bytes;
    if (read_only_tail.loaded && distance <= tail.size() && size <= distance) {
        const auto from = tail.end() - static_cast<std::ptrdiff_t>(distance);
        std::copy(from, from + static_cast<std::ptrdiff_t>(size), data);
        return true;
    }
    std::size_t offset = 0;
    return offset_from_end(distance, what, &offset) && read_exact(offset, data, size);
}

// The whole file from its first byte.
bool read_whole_file(std::vector<std::uint8_t>* bytes) {
    const long length = save_file_length();
    if (length < 0) return false;
    std::vector<std::uint8_t> all(static_cast<std::size_t>(length));
    if (!read_exact(0, all.data(), all.size())) return false;
    *bytes = std::move(all);
    return true;
}

// Puts `size` bytes of `data` `distance` bytes before the end of `bytes`.
bool put_before_end(std::vector<std::uint8_t>& bytes, std::size_t distance, const char* what,
                    const std::uint8_t* data, std::size_t size) {
    if (bytes.size() < distance) {
        save_file.last_error = "The " + std::string(what) + " of " + file_label() +
                               " would lie before the start of the file (it is " +
                               std::to_string(bytes.size()) + " bytes long)";
        save_file.last_reason.clear();
        return false;
    }
    std::copy(data, data + size,
              bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() - distance));
    return true;
}

// Who holds the lock on the file, in words: the process and its name where
// the system tells them.
std::string lock_holder(int fd) {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    if (::fcntl(fd, F_GETLK, &probe) != 0 || probe.l_type == F_UNLCK || probe.l_pid <= 0) {
        return "another program";
    }
    std::string holder = "process " + std::to_string(probe.l_pid);
    std::ifstream comm("/proc/" + std::to_string(probe.l_pid) + "/comm");
    std::string name;
    if (std::getline(comm, name) && !name.empty()) holder += " (" + name + ")";
    return holder;
}

// A POSIX record lock over the whole file, so that a second veldrin sees who
// holds it. Such a lock belongs to the process and goes away when any
// descriptor of the file is closed, so the editor never opens its save file a
// second time. A file system without locks is no reason to refuse the file;
// the check before every write still stands.
bool lock_for_update(int fd, const std::string& path, bool* held) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    *held = ::fcntl(fd, F_SETLK, &lock) == 0;
    if (*held) return true;
    if (errno != EACCES && errno != EAGAIN) return true;
    save_file.last_error = path + " is being changed by " + lock_holder(fd) +
                           "; leave that first, so that neither loses the other's changes";
    return false;
}

bool valid_slot(int slot) {
    if (slot >= 0 && slot < kSlotCount) return true;
    save_file.last_error = "There is no slot " + std::to_string(slot + 1);
    return false;
}

bool require_six_records() {
    const long length = save_file_length();
    if (length < 0) return false;
    if (static_cast<std::size_t>(length) >= kPartyBytes) return true;
    save_file.last_error = too_short_message(length);
    return false;
}

bool read_slot_name(int slot) {
    std::array<char, 9>& name = save_file.slot_names[slot];
    std::array<std::uint8_t, rec::kNameLength> bytes{};
    if (!read_from_end(slot_distance_from_end(slot), "character record", bytes.data(),
                       bytes.size())) {
        return false;
    }
    std::copy(bytes.begin(), bytes.end(), name.begin());
    name[rec::kNameLength] = '\0';
    return true;
}

bool name_is_bad(const std::array<char, 9>& name) {
    for (std::size_t i = 0; i < rec::kNameLength && name[i] != '\0'; ++i) {
        if (bad_name_char(static_cast<std::uint8_t>(name[i]))) return true;
    }
    return false;
}

bool keep_doubtful_name(const std::array<char, 9>& name) {
    use_colours(kWhite, kBlack);
    con::clear();
    con::print(" There is an apparent problem with one of the character\r\n");
    con::print("names.\r\n\r\n");
    con::print("\" ");
    con::print_glyphs(name.data());  // as read, but never a control of the terminal
    con::print(" \" appears to be a BAD name.\r\n");
    con::print("Keep This as a character (Y/N/Enter = No)");
    return con::read_key() == 'Y';
}

// A write that failed may have left part of it in the file: what this run
// read goes back over its range, so that the file is again what its copy
// holds, and the note of the write goes, as a run that ends by itself leaves
// no temporary. Where even that fails the file may stay a mix of the two; the
// copy still holds what was read.
void put_back_after_failed_write(std::size_t begin, std::size_t end) {
    const std::vector<std::uint8_t>& known = save_file.contents;
    if (platform::write_all_at(descriptor(), known.data() + begin, end - begin,
                               static_cast<off_t>(begin)) &&
        ::fsync(descriptor()) == 0) {
        unsynced_write = false;
    }
    write_seen_through(file_label());
}

}  // namespace

long save_file_length() {
    if (!require_stream()) return -1;
    if (read_only_tail.loaded) return read_only_tail.length;
    struct stat info {};
    if (::fstat(descriptor(), &info) != 0) {
        fail("looking at");
        return -1;
    }
    return static_cast<long>(info.st_size);
}

bool read_slot(int slot) {
    if (!require_stream() || !valid_slot(slot)) return false;
    CharacterRecord record;
    if (!read_from_end(slot_distance_from_end(slot), "character record", record.data(),
                       record.size())) {
        return false;
    }
    current_record = record;
    return true;
}

bool write_save_file(std::span<const std::uint8_t> wanted, std::size_t begin, std::size_t end) {
    save_file.changed_on_disk = false;
    save_file.last_reason.clear();
    if (!require_update()) return false;
    std::vector<std::uint8_t>& known = save_file.contents;
    if (wanted.size() != known.size() || begin > end || end > known.size() ||
        !std::equal(known.begin(), known.begin() + static_cast<std::ptrdiff_t>(begin),
                    wanted.begin()) ||
        !std::equal(known.begin() + static_cast<std::ptrdiff_t>(end), known.end(),
                    wanted.begin() + static_cast<std::ptrdiff_t>(end))) {
        save_file.last_error = "A write to " + file_label() +
                               " was refused: it would change bytes outside its own range or"
                               " the file's length";
        return false;
    }
    const bool changes_a_byte = !std::equal(known.begin(), known.end(), wanted.begin());
    // The copy comes from the bytes this run read, and the check after it:
    // whatever saved the file while the copy was made is seen and kept.
    if (changes_a_byte) {
        std::string backup_error;
        if (!back_up_before_first_change(file_label(), known, &backup_error)) {
            save_file.last_error = backup_error + ", so " + file_label() + " was not changed";
            return false;
        }
    }
    // The note of the write goes before the check, so that nothing but the
    // write itself lies between the check and the write.
    if (changes_a_byte) {
        std::string note_error;
        if (!note_write(file_label(), begin, wanted.subspan(begin, end - begin), &note_error)) {
            save_file.last_error = note_error + ", so " + file_label() + " was not changed";
            return false;
        }
    }
    if (!save_file_unchanged_on_disk()) {
        // Nothing was written, so the note is of nothing.
        write_seen_through(file_label());
        // Putting back what this run read would undo the other writer's work there.
        return !changes_a_byte && save_file.changed_on_disk;
    }
    unsynced_write = true;
    const bool written = platform::write_all_at(descriptor(), wanted.data() + begin, end - begin,
                                                static_cast<off_t>(begin));
    if (!written || ::fsync(descriptor()) != 0) {
        fail("writing");
        const std::string why = save_file.last_error;
        const std::string reason = save_file.last_reason;
        put_back_after_failed_write(begin, end);
        // Whatever part of it reached the file is our own doing, not someone else's.
        read_whole_file(&known);
        save_file.last_error = why;
        save_file.last_reason = reason;
        return false;
    }
    unsynced_write = false;
    std::copy(wanted.begin(), wanted.end(), known.begin());
    write_seen_through(file_label());
    return true;
}

bool write_save_file(std::span<const std::uint8_t> wanted) {
    if (!require_stream()) return false;
    const std::vector<std::uint8_t>& known = save_file.contents;
    if (wanted.size() != known.size()) return write_save_file(wanted, 0, 0);
    const auto first = std::mismatch(known.begin(), known.end(), wanted.begin()).first;
    if (first == known.end()) return true;
    std::size_t end = known.size();
    while (known[end - 1] == wanted[end - 1]) --end;
    return write_save_file(wanted, static_cast<std::size_t>(first - known.begin()), end);
}

bool write_slot(int slot) {
    if (!require_update() || !valid_slot(slot)) return false;
    std::vector<std::uint8_t> wanted = save_file.contents;
    if (!put_before_end(wanted, slot_distance_from_end(slot), "character record",
                        current_record.data(), current_record.size())) {
        return false;
    }
    const std::size_t at = wanted.size() - slot_distance_from_end(slot);
    return write_save_file(wanted, at, at + kRecordSize);
}

bool write_party(const std::array<std::optional<CharacterRecord>, kSlotCount>& records) {
    if (!require_update()) return false;
    std::vector<std::uint8_t> wanted = save_file.contents;
    std::size_t begin = wanted.size(), end = 0;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (!records[slot]) continue;
        if (!put_before_end(wanted, slot_distance_from_end(slot), "character record",
                            records[slot]->data(), records[slot]->size())) {
            return false;
        }
        const std::size_t at = wanted.size() - slot_distance_from_end(slot);
        begin = std::min(begin, at);
        end = std::max(end, at + kRecordSize);
    }
    if (begin >= end) return true;
    return write_save_file(wanted, begin, end);
}

int slot_is_empty(int slot) {
    if (slot < 0 || slot >= kSlotCount) return 1;
    return save_file.slot_empty[slot] != 0 ? 1 : 0;
}

int bad_name_char(std::uint8_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return 0;
    if (c < 32 || c > 126) return 1;
    return std::strchr("`~=-|{}_", c) != nullptr ? 1 : 0;
}

bool check_names() {
    if (!require_stream() || !require_six_records()) return false;
    save_file.party_count = 0;
    // The last slot first: a party of n fills the last n slots.
    for (int slot = kSlotCount - 1; slot >= 0; --slot) {
        if (!read_slot_name(slot)) return false;
        const std::array<char, 9>& name = save_file.slot_names[slot];
        const bool holds_character = !name_is_bad(name) && name[0] != '\0';
        if (holds_character || keep_doubtful_name(name)) {
            save_file.slot_empty[slot] = 0;
            ++save_file.party_count;
        } else {
            save_file.slot_empty[slot] = 1;
        }
    }
    return true;
}

bool force_party_count() {
    if (!require_stream() || !require_six_records()) return false;
    save_file.party_count = std::min<std::int16_t>(save_file.party_count, kSlotCount);
    save_file.slot_empty.fill(1);
    for (int i = 0; i < save_file.party_count; ++i) {
        const int slot = kSlotCount - 1 - i;
        if (!read_slot_name(slot)) return false;
        save_file.slot_empty[slot] = 0;
    }
    return true;
}

OpenResult open_save_file(const std::string& path, const char* mode) {
    save_file.path = path;
    save_file.contents.clear();
    save_file.changed_on_disk = false;
    save_file.left_alone.clear();
    unsynced_write = false;
    opened_for_update = false;
    read_only_tail = ReadOnlyTail{};
    if (std::strchr(mode, '+') != nullptr) save_file.contents_at_open.clear();
    if (is_scenario_database(path)) {
        save_file.last_error =
            path + " is the game's scenario database, not a saved game; it is not opened";
        return OpenResult::kScenarioDatabase;
    }
    bool not_regular = false;
    save_file.stream = platform::open_regular_file(path, mode, &not_regular);
    if (!save_file.stream) {
        if (not_regular) {
            struct stat info {};
            save_file.last_reason = ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)
                                        ? std::strerror(EISDIR)
                                        : "not an ordinary file";
            save_file.last_error = path + " is not an ordinary file";
        } else {
            fail("opening");
        }
        return OpenResult::kCannotOpen;
    }
    const auto give_up = [](OpenResult result) {
        std::fclose(save_file.stream);
        save_file.stream = nullptr;
        save_file.contents.clear();
        read_only_tail = ReadOnlyTail{};
        return result;
    };
    const bool update = std::strchr(mode, '+') != nullptr;
    bool locked = false;
    if (update && !lock_for_update(::fileno(save_file.stream), path, &locked)) {
        return give_up(OpenResult::kLocked);
    }
    opened_for_update = update;
    // A failed read here leaves the reads to the stream, which say why.
    if (!update) load_read_only_tail();
    const long length = save_file_length();
    if (length < 0) return give_up(OpenResult::kCannotOpen);
    if (static_cast<std::size_t>(length) < kPartyBytes) {
        save_file.last_error = too_short_message(length);
        return give_up(OpenResult::kTooShort);
    }
    if (!update) return OpenResult::kOpened;
    // Only a file that can be read whole can be checked before every write.
    if (!read_whole_file(&save_file.contents)) return give_up(OpenResult::kCannotOpen);
    save_file.contents_at_open = save_file.contents;
    // Holding the lock, no other veldrin is making a copy of this file now:
    // every temporary of the copy's naming is left over from a killed run.
    if (locked) {
        adopt_copy_of_torn_write(path, save_file.contents);
        remove_stale_backup_temporaries(path, &save_file.left_alone);
    }
    return OpenResult::kOpened;
}

std::string left_alone_report() {
    std::string lines;
    for (const std::string& name : save_file.left_alone) {
        lines += platform::error_line(printable(name) +
                                      " is at the name of a veldrin note but is not one of"
                                      " veldrin's own; it was left alone");
    }
    return lines;
}

bool reread_save_file() {
    if (!require_stream()) return false;
    save_file.changed_on_disk = false;
    if (!opened_for_update) load_read_only_tail();
    if (!read_whole_file(&save_file.contents)) return false;
    forget_backup_of(file_label());
    return true;
}

bool save_file_unchanged_on_disk() {
    if (!require_stream()) return false;
    std::vector<std::uint8_t> now;
    if (!read_whole_file(&now)) return false;
    if (now == save_file.contents) return true;
    save_file.changed_on_disk = true;
    save_file.last_error = file_label() +
                           " was changed on the disk since veldrin read it (the game or another"
                           " program saved it meanwhile)";
    return false;
}

bool close_save_file() {
    if (!save_file.stream) return true;
    bool ok = true;
    if (std::fflush(save_file.stream) != 0) ok = fail("writing");
    if (ok && unsynced_write && ::fsync(::fileno(save_file.stream)) != 0) ok = fail("writing");
    std::FILE* stream = save_file.stream;
    save_file.stream = nullptr;
    save_file.contents.clear();
    read_only_tail = ReadOnlyTail{};
    if (std::fclose(stream) != 0 && ok) ok = fail("closing");
    return ok;
}

bool read_position_record(PositionRecord& record) {
    if (!require_stream()) return false;
    const int count = std::clamp<int>(save_file.party_count, 0, kSlotCount);
    PositionRecord bytes;
    if (!read_from_end(position_distance_from_end(count), "position record", bytes.data(),
                       bytes.size())) {
        return false;
    }
    record = bytes;
    return true;
}

bool write_position_record(const PositionRecord& record) {
    if (!require_update()) return false;
    const int count = std::clamp<int>(save_file.party_count, 0, kSlotCount);
    std::vector<std::uint8_t> wanted = save_file.contents;
    if (!put_before_end(wanted, position_distance_from_end(count), "position record", record.data(),
                        record.size())) {
        return false;
    }
    const std::size_t at = wanted.size() - position_distance_from_end(count);
    return write_save_file(wanted, at, at + record.size());
}

}  // namespace vd
