// The 584-byte character record of a save file, its twenty inventory entries
// and the party's position record: plain byte arrays, and where they lie in
// the save file. Where each field lies in them is the layout's
// (model/record_layout.h); bytes no field names are carried through untouched.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/bytes.h"

namespace vd {

constexpr std::size_t kRecordSize = 584;
constexpr int kSlotCount = 6;
constexpr std::size_t kPartyBytes = kRecordSize * kSlotCount;  // 3504
using CharacterRecord = std::array<std::uint8_t, kRecordSize>;
constexpr std::size_t kInventorySlotSize = 12;  // one InventorySlot, below

// One inventory entry of kInventorySlotSize bytes; its members are the layout's.
using InventorySlot = std::array<std::uint8_t, kInventorySlotSize>;

// The party's position: nine 16-bit numbers, 584 x party count + 1784 bytes
// before the end of the save file.
constexpr std::size_t kPositionRecordSize = 18;
constexpr std::size_t kPositionGap = 1784;
using PositionRecord = std::array<std::uint8_t, kPositionRecordSize>;
// Bytes from the position record's start to the end of the file.
constexpr std::size_t position_distance_from_end(int party_count) {
    return kRecordSize * static_cast<std::size_t>(party_count) + kPositionGap;
}
// Bytes from slot k's record start to the end of the file.
constexpr std::size_t slot_distance_from_end(int slot) {
    return kRecordSize * static_cast<std::size_t>(kSlotCount - slot);
}

// The character's name as shown: up to the first NUL, at most 8 bytes.
std::string record_name(ByteView record);

// The bulk edits; each changes exactly the bytes it names.
void edit_all_spells(CharacterRecord& r);         // 12 spell bytes = 255
void edit_full_spell_points(CharacterRecord& r);  // every realm current and max = 512
void edit_full_health(CharacterRecord& r);        // HP, max HP, stamina, max stamina = 512
void edit_heal(CharacterRecord& r);               // currents = maxima
void edit_cure(CharacterRecord& r);               // 9 ailment bytes = 0
void edit_attributes_18(CharacterRecord& r);
void edit_skills_100(CharacterRecord& r);
void edit_resist(CharacterRecord& r);    // 13 base and 13 current = 128
void edit_recharge(CharacterRecord& r);  // every entry's charges = 99
void edit_identify(CharacterRecord& r);  // every entry's flags &= 0x80

}  // namespace vd
