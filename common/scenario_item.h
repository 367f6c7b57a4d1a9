// One item's record in the scenario database's item area, kept as the raw
// bytes of the file so that unknown bytes travel through untouched.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/bytes.h"

namespace vd {

inline constexpr long kItemAreaStart = 896;
inline constexpr std::size_t kItemRecordSize = 72;
inline constexpr int kItemCount = 571;
inline constexpr long kItemAreaEnd = kItemAreaStart + kItemCount * long{kItemRecordSize};

using ScenarioItemRecord = std::array<std::uint8_t, kItemRecordSize>;

// Field offsets within a ScenarioItemRecord; all other bytes carry nothing.
namespace item_field {
inline constexpr std::size_t name = 0;
inline constexpr std::size_t name_length = 22;
inline constexpr std::size_t damage_base = 30;  // signed 16-bit
inline constexpr std::size_t damage_dice = 32;
inline constexpr std::size_t damage_sides = 33;
inline constexpr std::size_t spell = 34;
inline constexpr std::size_t spell_level = 35;
inline constexpr std::size_t weight = 36;  // tenths of a unit
inline constexpr std::size_t property_a = 40;
inline constexpr std::size_t sleep_chance = 42;
inline constexpr std::size_t paralyze_chance = 43;
inline constexpr std::size_t poison_chance = 44;
inline constexpr std::size_t stone_chance = 45;
inline constexpr std::size_t drain_chance = 47;
inline constexpr std::size_t kia_chance = 48;
inline constexpr std::size_t ko_chance = 49;
inline constexpr std::size_t category = 56;
inline constexpr std::size_t property_b = 57;
inline constexpr std::size_t regeneration = 60;
inline constexpr std::size_t cursed = 61;
inline constexpr std::size_t armor_class = 64;
inline constexpr std::size_t to_hit = 65;
}  // namespace item_field

inline constexpr int kItemCategoryCount = 17;

// The name up to its first NUL, never more than the 22 bytes of its field.
inline std::string item_name(const ScenarioItemRecord& record) {
    std::size_t length = 0;
    while (length < item_field::name_length && record[item_field::name + length] != 0) ++length;
    return std::string(reinterpret_cast<const char*>(record.data()) + item_field::name, length);
}

inline std::uint8_t item_byte(const ScenarioItemRecord& record, std::size_t offset) {
    return get_u8(record, offset);
}

}  // namespace vd
