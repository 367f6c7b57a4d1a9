/*
 * Tells from a file's bytes whether it is a JSON export, a single character record or a save file
 * ending in six records. inspect_file refuses scenario names, reads the whole file and passes the
 * bytes to inspect_bytes, which tries JSON first, then the exact record size, then room for six
 * records. The result reaches *file only on success; on failure *error gets the message and *file
 * stays as it was. find_slot and slot_label work on that result.
 */
#include "model/inspected_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/scenario_file.h"
#include "model/printable_text.h"
#include "model/record_layout.h"
#include "model/save_session.h"
#include "platform/regular_file.h"

namespace vd {

// An empty name means an empty slot, and one bad character before the NUL rejects the record.
// inspect_bytes counts the party with this test, so its answer also decides where the position
// record is looked for.
bool name_holds_character(const CharacterRecord& record) {
    constexpr const layout::Field& name = layout::character_field("name");
    if (record[name.offset] == 0) return false;
    for (std::size_t i = 0;
         i < static_cast<std::size_t>(name.width) && record[name.offset + i] != 0; ++i) {
        if (bad_name_char(record[name.offset + i])) return false;
    }
    return true;
}

bool is_scenario_name(const std::string& path) {
    return is_scenario_database(path);
}

bool inspect_file(const std::string& path, InspectedFile* file, std::string* error) {
    if (is_scenario_name(path)) {
        *error = path +
                 " is the game's scenario database, not a save file, a character file or an "
                 "exported character";
        return false;
    }
    bool not_regular = false;
    std::FILE* stream = platform::open_regular_file(path, "rb", &not_regular);
    if (!stream) {
        *error = not_regular ? path + " is not an ordinary file"
                             : "Cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[64 * 1024];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    // fread gives 0 both at the end and on an error, so ferror tells them apart. errno is saved
    // because fclose may change it.
    const bool failed = std::ferror(stream) != 0;
    const int saved_errno = errno;
    std::fclose(stream);
    if (failed) {
        *error = "Cannot read " + path + ": " + std::strerror(saved_errno);
        return false;
    }
    return inspect_bytes(path, std::move(bytes), file, error);
}

bool inspect_bytes(const std::string& path, std::vector<std::uint8_t> bytes, InspectedFile* file,
                   std::string* error) {
    InspectedFile f;
    f.path = path;
    f.bytes = std::move(bytes);
    const std::size_t length = f.bytes.size();
    // This comes before the size tests, so an export that happens to be 584 bytes long is not
    // taken for a record.
    if (looks_like_json(f.bytes)) {
        f.kind = FileKind::kExport;
        *file = std::move(f);
        return true;
    }
    if (length == kRecordSize) {
        f.kind = FileKind::kCharacterFile;
        f.is_character_file = true;
        InspectedSlot s;
        std::copy(f.bytes.begin(), f.bytes.end(), s.record.begin());
        s.holds_character = name_holds_character(s.record);
        f.slots.push_back(s);
        *file = std::move(f);
        return true;
    }
    if (length < kPartyBytes) {
        *error = path + " is " + std::to_string(length) +
                 " bytes long: neither a character file (" + std::to_string(kRecordSize) +
                 " bytes) nor a save file (six records in its last " + std::to_string(kPartyBytes) +
                 " bytes)";
        return false;
    }
    for (int slot = 0; slot < kSlotCount; ++slot) {
        InspectedSlot s;
        s.slot = slot;
        // The length test above keeps this from wrapping below zero. In a file of 10000 bytes slot
        // 0 starts at 6496 and slot 5 at 9416.
        s.at = length - slot_distance_from_end(slot);
        std::copy_n(f.bytes.begin() + static_cast<std::ptrdiff_t>(s.at), kRecordSize,
                    s.record.begin());
        s.holds_character = name_holds_character(s.record);
        if (s.holds_character) ++f.party_count;
        f.slots.push_back(s);
    }
    // The distance grows with the party: four characters give 584 x 4 + 1784 = 4120, so a file of
    // 10000 bytes has its position at 5880. A file too short for it is still accepted, with no
    // position set.
    const std::size_t distance = position_distance_from_end(f.party_count);
    if (distance <= length) {
        f.position_at = length - distance;
        PositionRecord p;
        std::copy_n(f.bytes.begin() + static_cast<std::ptrdiff_t>(f.position_at), p.size(),
                    p.begin());
        f.position = p;
    }
    *file = std::move(f);
    return true;
}

namespace {

bool valid_utf8(const std::vector<std::uint8_t>& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const std::uint8_t b = bytes[i];
        const std::size_t length = b < 0x80         ? 1
                                   : (b >> 5) == 6  ? 2
                                   : (b >> 4) == 14 ? 3
                                   : (b >> 3) == 30 ? 4
                                                    : 0;
        // Zero marks a byte that cannot start a character, such as 0x80. The bounds test keeps the
        // loop below inside the data.
        if (length == 0 || i + length > bytes.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

}  // namespace

bool looks_like_json(const std::vector<std::uint8_t>& bytes) {
    // One NUL anywhere rules out text, which sorts out binary records early.
    if (std::find(bytes.begin(), bytes.end(), 0) != bytes.end()) return false;
    std::size_t i = 0;
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) i = 3;
    for (; i < bytes.size(); ++i) {
        const std::uint8_t b = bytes[i];
        if (b == ' ' || b == '\t' || b == '\r' || b == '\n') continue;
        if (b == '{' || b == '[') return true;
        // Any other JSON value is one only as UTF-8 text: game data seldom is.
        const bool starts_value =
            b == '"' || b == '-' || (b >= '0' && b <= '9') || b == 't' || b == 'f' || b == 'n';
        return starts_value && valid_utf8(bytes);
    }
    // Reached when the data is empty or all blanks.
    return false;
}

// The pointer leads into file.slots, so it holds only while that vector lives unchanged. Null
// means no slot has that number.
const InspectedSlot* find_slot(const InspectedFile& file, int slot) {
    for (const InspectedSlot& s : file.slots) {
        if (s.slot == slot) return &s;
    }
    return nullptr;
}

std::string slot_label(const InspectedSlot& slot) {
    const std::string name = printable(record_name(slot.record));
    // A negative number marks a record outside a party, labelled by name alone. Others count from
    // 1, so slot 0 reads "slot 1".
    if (slot.slot < 0) return name.empty() ? "character" : name;
    std::string label = "slot " + std::to_string(slot.slot + 1);
    if (!name.empty()) label += " " + name;
    return label;
}

}  // namespace vd
