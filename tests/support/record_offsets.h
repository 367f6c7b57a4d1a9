// The record's offsets under short names for tests that build or look at raw
// bytes, all taken from the layout: the program itself names a field only
// through the layout. tests/unit/record_layout holds the layout to the file
// format's own numbers.
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

#include "model/character_record.h"
#include "model/record_layout.h"

namespace vd {

namespace rec {
namespace detail {
// Turns a field id into its byte offset through the character layout. The constants below are
// constexpr, so their lookups run at compile time, and a field that moves in the layout moves its
// constant with it.
constexpr std::size_t at(std::string_view id) {
    return layout::character_field(id).offset;
}
}  // namespace detail
inline constexpr std::size_t kName = detail::at("name");
// The cast fixes the type that auto deduces, so the length has the same type as the offsets it is
// added to.
inline constexpr auto kNameLength = static_cast<std::size_t>(layout::character_field("name").width);
inline constexpr std::size_t kExperience = detail::at("exp_points");
inline constexpr std::size_t kMonstersKilled = detail::at("monsters_killed");
inline constexpr std::size_t kGold = detail::at("gold");
inline constexpr std::size_t kHitPoints = detail::at("hp");
inline constexpr std::size_t kMaxHitPoints = detail::at("max_hp");
inline constexpr std::size_t kStamina = detail::at("stamina");
inline constexpr std::size_t kMaxStamina = detail::at("max_stamina");
// The position in this array is the realm number used by the two functions below, so reordering
// the ids changes which realm a number means.
inline constexpr std::string_view kRealmPoints[] = {
    "fire_points", "water_points", "air_points", "earth_points", "mental_points", "divine_points"};
// Derived from the array, 6 with the ids above, and signed to match the realm parameters.
inline constexpr int kRealmCount = static_cast<int>(std::size(kRealmPoints));
// Realm r (Fire, Water, Air, Earth, Mental, Divine): its current, and its maximum.
constexpr std::size_t spell_points(int realm) {
    // The realm must be 0 to kRealmCount - 1, as it indexes the array directly: 2 looks up
    // "air_points".
    return detail::at(kRealmPoints[realm]);
}
constexpr std::size_t max_spell_points(int realm) {
    // The maximum is reached from the current field through the layout's own pairing, not by a
    // second id, so maximum_of must have a result for each id in kRealmPoints.
    return layout::maximum_of(layout::character_field(kRealmPoints[realm]))->offset;
}
inline constexpr std::size_t kInventory = detail::at("items");
inline constexpr int kInventoryCount = layout::character_field("items").count;
constexpr std::size_t inventory_entry(int k) {
    // Locates the "item" member of entry k, which is also the start of the entry only while that
    // member comes first in it.
    return layout::entry_member(layout::inventory_member("item"), k).offset();
}
// A group's offset is that of one named field, so it marks the start of the group only while that
// field comes first; the same holds for the attributes, skills and resistances below.
inline constexpr std::size_t kAilments = detail::at("afraid");
inline constexpr int kAilmentCount = layout::group_size(layout::Group::kAilments);
inline constexpr std::size_t kAttributes = detail::at("strength");
inline constexpr int kAttributeCount = layout::group_size(layout::Group::kAttributes);
inline constexpr std::size_t kSkills = detail::at("wand_and_dagger");
inline constexpr int kSkillCount = layout::group_size(layout::Group::kSkills);
inline constexpr std::size_t kBaseResistances = detail::at("base_fire_resistance");
inline constexpr std::size_t kCurrentResistances = detail::at("current_fire_resistance");
// Taken from the base group alone; the current resistances have no count of their own here.
inline constexpr int kResistanceCount = layout::group_size(layout::Group::kBaseResistances);
inline constexpr std::size_t kSpellsKnown = detail::at("spells");
inline constexpr int kSpellBytes = layout::character_field("spells").width;
inline constexpr int kSpellCount = layout::character_field("spells").count;
inline constexpr std::size_t kPortrait = detail::at("portrait");
inline constexpr std::size_t kRace = detail::at("race");
inline constexpr std::size_t kGender = detail::at("gender");
inline constexpr std::size_t kClass = detail::at("class");
inline constexpr std::size_t kRank = detail::at("rank");
}  // namespace rec

// Offsets inside one inventory entry.
namespace inv {
namespace detail {
// Looks up a member of an inventory entry, so the result is relative to the entry and not to the
// record.
constexpr std::size_t at(std::string_view id) {
    return layout::inventory_member(id).offset;
}
}  // namespace detail
inline constexpr std::size_t kItem = detail::at("item");
inline constexpr std::size_t kWeight = detail::at("weight");
inline constexpr std::size_t kStateA = detail::at("state_a");
inline constexpr std::size_t kCategory = detail::at("category");
inline constexpr std::size_t kPropertyB = detail::at("property_b");
inline constexpr std::size_t kCharges = detail::at("charges");
inline constexpr std::size_t kFlags = detail::at("flags");
inline constexpr std::size_t kStateB = detail::at("state_b");
inline constexpr std::size_t kPropertyA = detail::at("property_a");
inline constexpr std::size_t kRegeneration = detail::at("regeneration");
inline constexpr std::size_t kArmorClass = detail::at("armor_class");
}  // namespace inv

namespace pos {
inline constexpr std::size_t kMap = layout::position_field("map").offset;
inline constexpr std::size_t kX = layout::position_field("x").offset;
inline constexpr std::size_t kY = layout::position_field("y").offset;
inline constexpr std::size_t kSubMap = layout::position_field("sub_map").offset;
inline constexpr std::size_t kFacing = layout::position_field("facing").offset;
}  // namespace pos

}  // namespace vd
