#include "editor/save_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "common/scenario_file.h"
#include "editor/editor_state.h"
#include "editor/save_backup.h"
#include "platform/console.h"
#include "platform/regular_file.h"

namespace vd {

SaveFile save_file;
CharacterRecord current_record{};

namespace {

using namespace con::colours;

// Whether anything was written since the file was opened: only then is a sync due.
bool written_since_open = false;
// Whether the stream may be written at all, and whether `contents` holds the
// whole file (a stream that cannot be read cannot be checked before a write).
bool opened_for_update = false;

const std::string& file_label() {
    return save_file.path.empty() ? save_file.save_file_name : save_file.path;
}

// Records why an operation failed, in words, with the file name and the
// system's reason (errno is taken before anything else can change it).
bool fail(const char* action, bool short_transfer = false) {
    const int saved_errno = errno;
    std::string reason = short_transfer && (!save_file.stream || !std::ferror(save_file.stream))
                             ? "the file ends too early"
                             : std::strerror(saved_errno);
    if (save_file.stream) std::clearerr(save_file.stream);
    save_file.last_error = std::string("Error ") + action + " " + file_label() + ": " + reason;
    return false;
}

bool require_stream() {
    if (save_file.stream) return true;
    save_file.last_error = "No save file is open";
    return false;
}

std::string too_short_message(long length) {
    return file_label() + " is only " + std::to_string(length) +
           " bytes long: too short for a saved game, which holds six characters in its last " +
           std::to_string(kPartyBytes) + " bytes";
}

// Positions the stream `distance` bytes before the end; refuses to go before
// the start of the file, where a short file would put a record.
bool seek_from_end(std::size_t distance, const char* what) {
    const long length = save_file_length();
    if (length < 0) return false;
    if (static_cast<std::size_t>(length) < distance) {
        save_file.last_error = "The " + std::string(what) + " of " + file_label() +
                               " would lie before the start of the file (it is " +
                               std::to_string(length) + " bytes long)";
        return false;
    }
    if (std::fseek(save_file.stream, length - static_cast<long>(distance), SEEK_SET) != 0) {
        return fail("seeking in");
    }
    return true;
}

bool read_exact(std::uint8_t* data, std::size_t size) {
    if (std::fread(data, 1, size, save_file.stream) != size) return fail("reading", true);
    return true;
}

// The whole file from its first byte.
bool read_whole_file(std::vector<std::uint8_t>* bytes) {
    const long length = save_file_length();
    if (length < 0) return false;
    std::vector<std::uint8_t> all(static_cast<std::size_t>(length));
    if (std::fseek(save_file.stream, 0, SEEK_SET) != 0) return fail("seeking in");
    if (!read_exact(all.data(), all.size())) return false;
    *bytes = std::move(all);
    return true;
}

// Writes `size` bytes `distance` bytes before the end of the file, by the
// rules of write_slot.
bool write_from_end(std::size_t distance, const char* what, const std::uint8_t* data,
                    std::size_t size) {
    save_file.changed_on_disk = false;
    if (!opened_for_update) {
        errno = EBADF;
        return fail("writing");
    }
    std::vector<std::uint8_t>& known = save_file.contents;
    if (known.size() < distance) {
        save_file.last_error = "The " + std::string(what) + " of " + file_label() +
                               " would lie before the start of the file (it is " +
                               std::to_string(known.size()) + " bytes long)";
        return false;
    }
    const std::size_t offset = known.size() - distance;
    const bool changes_a_byte =
        !std::equal(data, data + size, known.begin() + static_cast<std::ptrdiff_t>(offset));
    if (!save_file_unchanged_on_disk()) {
        // Putting back what this run read would undo the other writer's work there.
        if (!changes_a_byte && save_file.changed_on_disk) return true;
        return false;
    }
    if (changes_a_byte) {
        std::string backup_error;
        if (!back_up_before_first_change(file_label(), known, &backup_error)) {
            save_file.last_error = backup_error + ", so " + file_label() + " was not changed";
            return false;
        }
    }
    if (std::fseek(save_file.stream, static_cast<long>(offset), SEEK_SET) != 0) {
        return fail("seeking in");
    }
    written_since_open = true;
    const bool written = std::fwrite(data, 1, size, save_file.stream) == size;
    if (!written || std::fflush(save_file.stream) != 0) {
        fail("writing", !written);
        // Whatever part of it reached the file is our own doing, not someone else's.
        const std::string why = save_file.last_error;
        read_whole_file(&known);
        save_file.last_error = why;
        return false;
    }
    std::copy(data, data + size, known.begin() + static_cast<std::ptrdiff_t>(offset));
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
bool lock_for_update(int fd, const std::string& path) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_SETLK, &lock) == 0) return true;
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
    if (!seek_from_end(slot_distance_from_end(slot), "character record")) return false;
    if (!read_exact(bytes.data(), bytes.size())) return false;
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

}  // namespace

long save_file_length() {
    if (!require_stream()) return -1;
    long length = -1;
    if (std::fseek(save_file.stream, 0, SEEK_END) == 0) length = std::ftell(save_file.stream);
    if (length < 0) fail("seeking in");
    return length;
}

bool read_slot(int slot) {
    if (!require_stream() || !valid_slot(slot)) return false;
    CharacterRecord record;
    if (!seek_from_end(slot_distance_from_end(slot), "character record")) return false;
    if (!read_exact(record.data(), record.size())) return false;
    current_record = record;
    return true;
}

bool write_slot(int slot) {
    if (!require_stream() || !valid_slot(slot)) return false;
    return write_from_end(slot_distance_from_end(slot), "character record", current_record.data(),
                          current_record.size());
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
    written_since_open = false;
    opened_for_update = false;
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
        return result;
    };
    const bool update = std::strchr(mode, '+') != nullptr;
    if (update && !lock_for_update(::fileno(save_file.stream), path)) {
        return give_up(OpenResult::kLocked);
    }
    opened_for_update = update;
    const long length = save_file_length();
    if (length < 0) return give_up(OpenResult::kCannotOpen);
    if (static_cast<std::size_t>(length) < kPartyBytes) {
        save_file.last_error = too_short_message(length);
        return give_up(OpenResult::kTooShort);
    }
    // Only a file that can be read whole can be checked before every write.
    if (!read_whole_file(&save_file.contents) && update) {
        return give_up(OpenResult::kCannotOpen);
    }
    if (update) save_file.contents_at_open = save_file.contents;
    return OpenResult::kOpened;
}

bool reread_save_file() {
    if (!require_stream()) return false;
    save_file.changed_on_disk = false;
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
    if (ok && written_since_open && ::fsync(::fileno(save_file.stream)) != 0) ok = fail("writing");
    std::FILE* stream = save_file.stream;
    save_file.stream = nullptr;
    save_file.contents.clear();
    if (std::fclose(stream) != 0 && ok) ok = fail("closing");
    return ok;
}

bool write_whole_save_file(const std::vector<std::uint8_t>& bytes) {
    if (!require_stream()) return false;
    if (bytes.size() != save_file.contents.size()) {
        save_file.last_error = "The bytes to write are " + std::to_string(bytes.size()) +
                               " long, " + file_label() + " is " +
                               std::to_string(save_file.contents.size());
        return false;
    }
    return write_from_end(bytes.size(), "save file", bytes.data(), bytes.size());
}

bool read_position_record(PositionRecord& record) {
    if (!require_stream()) return false;
    const int count = std::clamp<int>(save_file.party_count, 0, kSlotCount);
    PositionRecord bytes;
    if (!seek_from_end(position_distance_from_end(count), "position record")) return false;
    if (!read_exact(bytes.data(), bytes.size())) return false;
    record = bytes;
    return true;
}

bool write_position_record(const PositionRecord& record) {
    if (!require_stream()) return false;
    const int count = std::clamp<int>(save_file.party_count, 0, kSlotCount);
    return write_from_end(position_distance_from_end(count), "position record", record.data(),
                          record.size());
}

}  // namespace vd
