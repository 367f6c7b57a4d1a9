#include "editor/save_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "editor/editor_state.h"
#include "platform/console.h"

namespace vd {

SaveFile save_file;
CharacterRecord current_record{};

namespace {

using namespace con::colours;

// Whether anything was written since the file was opened: only then is a sync due.
bool written_since_open = false;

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
           " bytes long; a save file holds six character records in its last " +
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

bool write_exact(const std::uint8_t* data, std::size_t size) {
    written_since_open = true;
    if (std::fwrite(data, 1, size, save_file.stream) != size) return fail("writing", true);
    if (std::fflush(save_file.stream) != 0) return fail("writing");
    return true;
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
    con::print("\" %s \" appears to be a BAD name.\r\n", name.data());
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
    if (!seek_from_end(slot_distance_from_end(slot), "character record")) return false;
    return write_exact(current_record.data(), current_record.size());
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
    written_since_open = false;
    save_file.stream = std::fopen(path.c_str(), mode);
    if (!save_file.stream) {
        fail("opening");
        return OpenResult::kCannotOpen;
    }
    struct stat info {};
    if (::fstat(::fileno(save_file.stream), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fclose(save_file.stream);
        save_file.stream = nullptr;
        save_file.last_error = path + " is not an ordinary file";
        return OpenResult::kCannotOpen;
    }
    const long length = save_file_length();
    if (length < 0 || static_cast<std::size_t>(length) < kPartyBytes) {
        if (length >= 0) save_file.last_error = too_short_message(length);
        std::fclose(save_file.stream);
        save_file.stream = nullptr;
        return length < 0 ? OpenResult::kCannotOpen : OpenResult::kTooShort;
    }
    return OpenResult::kOpened;
}

bool close_save_file() {
    if (!save_file.stream) return true;
    bool ok = true;
    if (std::fflush(save_file.stream) != 0) ok = fail("writing");
    if (ok && written_since_open && ::fsync(::fileno(save_file.stream)) != 0) ok = fail("writing");
    std::FILE* stream = save_file.stream;
    save_file.stream = nullptr;
    if (std::fclose(stream) != 0 && ok) ok = fail("closing");
    return ok;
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
    if (!seek_from_end(position_distance_from_end(count), "position record")) return false;
    return write_exact(record.data(), record.size());
}

}  // namespace vd
