// The 584-byte character record of a save file, its twenty inventory entries
// and the party's position record: plain byte arrays at named offsets. Bytes
// not named here are carried through untouched.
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

namespace rec {
constexpr std::size_t kName = 0;  // 8 bytes, NUL-terminated when shorter
constexpr std::size_t kNameLength = 8;
constexpr std::size_t kExperience = 12;      // 32-bit signed
constexpr std::size_t kMonstersKilled = 16;  // 32-bit signed
constexpr std::size_t kGold = 20;            // 32-bit signed
constexpr std::size_t kHitPoints = 24;       // 16-bit current
constexpr std::size_t kMaxHitPoints = 26;
constexpr std::size_t kStamina = 28;
constexpr std::size_t kMaxStamina = 30;
constexpr std::size_t kSpellPoints = 40;  // realm r: current 40 + 4r, maximum 42 + 4r
constexpr int kRealmCount = 6;            // Fire, Water, Air, Earth, Mental, Divine
constexpr std::size_t spell_points(int realm) {
    return kSpellPoints + 4 * realm;
}
constexpr std::size_t max_spell_points(int realm) {
    return kSpellPoints + 2 + 4 * realm;
}
constexpr std::size_t kInventory = 64;
constexpr int kInventoryCount = 20;
constexpr std::size_t inventory_entry(int k) {
    return kInventory + kInventorySlotSize * k;
}
constexpr std::size_t kAilments = 359;  // 9 bytes
constexpr int kAilmentCount = 9;
constexpr std::size_t kAttributes = 368;  // 8 bytes
constexpr int kAttributeCount = 8;
constexpr std::size_t kSkills = 376;  // 34 bytes
constexpr int kSkillCount = 34;
constexpr std::size_t kBaseResistances = 411;  // 13 bytes
constexpr std::size_t kCurrentResistances = 425;
constexpr int kResistanceCount = 13;
constexpr std::size_t kSpellsKnown = 542;  // 12 bytes, 96 bits
constexpr int kSpellBytes = 12;
constexpr int kSpellCount = 96;
constexpr std::size_t kPortrait = 566;
constexpr std::size_t kRace = 567;
constexpr std::size_t kGender = 568;
constexpr std::size_t kClass = 569;
constexpr std::size_t kRank = 570;
}  // namespace rec

// One inventory entry of kInventorySlotSize bytes (offsets inside the entry).
using InventorySlot = std::array<std::uint8_t, kInventorySlotSize>;
namespace inv {
constexpr std::size_t kItem = 0;  // signed 16-bit item number, 0 = empty
constexpr std::size_t kWeight = 2;
constexpr std::size_t kStateA = 3;
constexpr std::size_t kCategory = 4;
constexpr std::size_t kPropertyB = 5;
constexpr std::size_t kCharges = 6;
constexpr std::size_t kFlags = 7;
constexpr std::size_t kStateB = 8;
constexpr std::size_t kPropertyA = 9;
constexpr std::size_t kRegeneration = 10;
constexpr std::size_t kArmorClass = 11;
}  // namespace inv

// The party's position: nine 16-bit numbers, 584 x party count + 1784 bytes
// before the end of the save file.
constexpr std::size_t kPositionRecordSize = 18;
constexpr std::size_t kPositionGap = 1784;
using PositionRecord = std::array<std::uint8_t, kPositionRecordSize>;
namespace pos {
constexpr std::size_t kMap = 0;
constexpr std::size_t kX = 6;
constexpr std::size_t kY = 8;
constexpr std::size_t kSubMap = 10;
constexpr std::size_t kFacing = 12;  // 0 north, 1 east, 2 south, 3 west
}  // namespace pos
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
