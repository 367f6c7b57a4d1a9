// The program's one save session and the record the screens edit, while
// their callers move to taking them as parameters.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>

#include "model/character_record.h"
#include "model/save_session.h"

namespace vd {

using SaveFile = SaveSession;

extern SaveSession save_file;
extern CharacterRecord current_record;

// A failed read leaves current_record as it was: the session fills a local record first and copies
// it over only on success.
inline bool read_slot(int slot) {
    return save_file.read_slot(slot, current_record);
}
inline bool write_slot(int slot) {
    return save_file.write_slot(slot, current_record);
}
// Entries without a record leave their slots alone. The given ones go out in one write, spanning
// the first to the last of them.
inline bool write_party(const std::array<std::optional<CharacterRecord>, kSlotCount>& records) {
    return save_file.write_party(records);
}
// `wanted` is the image of the whole file, not just the range; a difference from the known bytes
// outside begin..end gets the write refused.
inline bool write_save_file(std::span<const std::uint8_t> wanted, std::size_t begin,
                            std::size_t end) {
    return save_file.write(wanted, begin, end);
}
inline bool write_save_file(std::span<const std::uint8_t> wanted) {
    return save_file.write(wanted);
}
// A slot number out of range also answers 1.
inline int slot_is_empty(int slot) {
    return save_file.slot_is_empty(slot);
}
inline bool check_names(const KeepDoubtfulName& keep_doubtful_name) {
    return save_file.check_names(keep_doubtful_name);
}
// Trusts the party_count already set, capped at kSlotCount: with six slots, a count of 2 marks
// slots 4 and 5 as filled.
inline bool force_party_count() {
    return save_file.force_party_count();
}
inline OpenResult open_save_file(const std::string& path, const char* mode) {
    return save_file.open(path, mode);
}
inline bool reread_save_file() {
    return save_file.reread();
}
inline bool save_file_unchanged_on_disk() {
    return save_file.unchanged_on_disk();
}
inline bool close_save_file() {
    return save_file.close();
}
inline long save_file_length() {
    return save_file.length();
}
// The record's place depends on party_count, so check_names or force_party_count has to settle
// that first.
inline bool read_position_record(PositionRecord& record) {
    return save_file.read_position_record(record);
}
inline bool write_position_record(const PositionRecord& record) {
    return save_file.write_position_record(record);
}

}  // namespace vd
