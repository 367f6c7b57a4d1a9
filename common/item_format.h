// How an item record's coded fields read to a player: decoded values and the
// short texts that the item report and the item catalogue both show.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "common/scenario_item.h"

namespace vd {

struct DamageRange {
    int minimum;
    int maximum;
};

// The range dealt by an item with damage dice; none when the dice count is 0.
std::optional<DamageRange> damage_range(const ScenarioItemRecord& record);

// Combat modifier of a to-hit byte (two's complement): 255 is -1, 127 is +127.
int to_hit_value(std::uint8_t code);

// Armour class modifier as the game shows it, the byte's sign reversed:
// 5 is -5, 248 is +8.
int armor_class_value(std::uint8_t code);

// Regeneration modifier: a non-zero high nibble is a negative count and the low
// nibble is then ignored (33 is -2); otherwise the low nibble counts up (3 is +3).
int regeneration_value(std::uint8_t code);

// Texts of the pieces, each empty when the field is 0 (or there are no dice).
std::string damage_range_text(const ScenarioItemRecord& record);  // "1-4", "-1-2"
std::string to_hit_text(std::uint8_t code);                       // "(+1)", "(-8)"
std::string armor_class_text(std::uint8_t code);                  // "AC:-1", "AC:+8"
std::string regeneration_text(std::uint8_t code);                 // "R+3", "R-1"
std::string spell_text(std::uint8_t spell, std::uint8_t level);   // "Sp:44(L:0)"; always

// Section title of a category; nullptr for a category outside 0 to 16.
const char* item_category_name(int category);

struct SpecialAbility {
    std::size_t offset;  // of its percentage in the record
    const char* name;    // as the report writes it: "Sleep", "Plyze", ...
};

// In the order the report and the catalogue list them.
extern const std::array<SpecialAbility, 7> special_abilities;

}  // namespace vd
