/*
 * Decodes the coded bytes of an item record in two layers: the value functions turn a byte into a
 * signed number, and the text functions call them and add prefix and sign. A change to a decoding
 * rule therefore reaches the texts as well. Nothing here keeps state between calls; the two tables
 * are constant.
 */
#include "common/item_format.h"

namespace vd {

namespace {

std::string signed_text(const char* prefix, int value) {
    std::string text = prefix;
    // The sign is written here and only the magnitude follows, so a minus is not doubled: "(" with
    // -8 gives "(-8". Zero would take a plus.
    text += value < 0 ? '-' : '+';
    text += std::to_string(value < 0 ? -value : value);
    return text;
}

// Indexed directly by the category number, so the order is part of the data's meaning.
constexpr std::array<const char*, kItemCategoryCount> category_names = {
    "Short Range Weapons",
    "Extended Range Weapons",
    "Thrown Weapons",
    "Long Range Weapons",
    "Weapons (AMMO)",
    "Accessories",
    "Head Armor",
    "Upper Armor",
    "Lower Armor",
    "Gauntlets",
    "Footwear",
    "Shields",
    "Potions",
    "Scrolls",
    "Misc Items",
    "Food, Keys, Special Ammo",
    "Powders",
};

}  // namespace

// Each entry carries its own offset because the percentages are not contiguous: stone is at 45 and
// drain at 47.
const std::array<SpecialAbility, 7> special_abilities = {{
    {item_field::sleep_chance, "Sleep"},
    {item_field::paralyze_chance, "Plyze"},
    {item_field::poison_chance, "Poison"},
    {item_field::stone_chance, "Stone"},
    {item_field::drain_chance, "Drain"},
    {item_field::kia_chance, "KIA"},
    {item_field::ko_chance, "KO"},
}};

std::optional<DamageRange> damage_range(const ScenarioItemRecord& record) {
    const int dice = get_u8(record, item_field::damage_dice);
    if (dice == 0) return std::nullopt;
    const int sides = get_u8(record, item_field::damage_sides);
    const int base = get_i16(record, item_field::damage_base);
    // The game adds in 16 bits; the report shows what the game computes.
    return DamageRange{static_cast<std::int16_t>(dice + base),
                       static_cast<std::int16_t>(dice * sides + base)};
}

int to_hit_value(std::uint8_t code) {
    return code < 128 ? code : code - 256;
}

int armor_class_value(std::uint8_t code) {
    // Negating the signed byte gives -127 to +128; code 128 becomes +128, which fits because the
    // result is an int.
    return code < 128 ? -code : 256 - code;
}

int regeneration_value(std::uint8_t code) {
    // The high nibble is a plain count of 1 to 15, not two's complement: 0xF0 gives -15.
    const int high = code >> 4;
    return high != 0 ? -high : code & 0x0F;
}

std::string damage_range_text(const ScenarioItemRecord& record) {
    const auto range = damage_range(record);
    if (!range) return {};
    return std::to_string(range->minimum) + "-" + std::to_string(range->maximum);
}

std::string to_hit_text(std::uint8_t code) {
    if (code == 0) return {};
    return signed_text("(", to_hit_value(code)) + ")";
}

std::string armor_class_text(std::uint8_t code) {
    if (code == 0) return {};
    return signed_text("AC:", armor_class_value(code));
}

std::string regeneration_text(std::uint8_t code) {
    if (code == 0) return {};
    return signed_text("R", regeneration_value(code));
}

std::string spell_text(std::uint8_t spell, std::uint8_t level) {
    return "Sp:" + std::to_string(spell) + "(L:" + std::to_string(level) + ")";
}

const char* item_category_name(int category) {
    // Tested while still signed, since a negative number cast to size_t would become a huge index.
    if (category < 0 || category >= kItemCategoryCount) return nullptr;
    return category_names[static_cast<std::size_t>(category)];
}

}  // namespace vd
