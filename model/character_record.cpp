/*
 * Reads the name out of a character record and makes bulk edits to the record in place. Each edit
 * writes straight into the caller's bytes at offsets taken from the rec and inv constants: runs of
 * one value go through fill, 16-bit fields through set_u16 and get_u16. No state is kept between
 * calls, and the old contents matter only to healing and identifying.
 */
#include "model/character_record.h"

#include <algorithm>

#include "common/bytes.h"

namespace vd {

namespace {

void fill(CharacterRecord& r, std::size_t offset, std::size_t count, std::uint8_t value) {
    std::fill_n(r.begin() + static_cast<std::ptrdiff_t>(offset), count, value);
}

}  // namespace

// Stops at the first zero byte or after kNameLength bytes, so a name that fills its field needs no
// terminator.
std::string record_name(const CharacterRecord& record) {
    std::string name;
    for (std::size_t i = 0; i < rec::kNameLength && record[rec::kName + i] != 0; ++i) {
        name.push_back(static_cast<char>(record[rec::kName + i]));
    }
    return name;
}

void edit_all_spells(CharacterRecord& r) {
    fill(r, rec::kSpellsKnown, rec::kSpellBytes, 255);
}

void edit_full_spell_points(CharacterRecord& r) {
    for (int realm = 0; realm < rec::kRealmCount; ++realm) {
        set_u16(r, rec::spell_points(realm), 512);
        set_u16(r, rec::max_spell_points(realm), 512);
    }
}

void edit_full_health(CharacterRecord& r) {
    for (std::size_t field :
         {rec::kHitPoints, rec::kMaxHitPoints, rec::kStamina, rec::kMaxStamina}) {
        set_u16(r, field, 512);
    }
}

// Only the current values change; a maximum of 0 therefore gives 0.
void edit_heal(CharacterRecord& r) {
    for (int realm = 0; realm < rec::kRealmCount; ++realm) {
        set_u16(r, rec::spell_points(realm), get_u16(r, rec::max_spell_points(realm)));
    }
    set_u16(r, rec::kHitPoints, get_u16(r, rec::kMaxHitPoints));
    set_u16(r, rec::kStamina, get_u16(r, rec::kMaxStamina));
}

void edit_cure(CharacterRecord& r) {
    fill(r, rec::kAilments, rec::kAilmentCount, 0);
}

void edit_attributes_18(CharacterRecord& r) {
    fill(r, rec::kAttributes, rec::kAttributeCount, 18);
}

void edit_skills_100(CharacterRecord& r) {
    fill(r, rec::kSkills, rec::kSkillCount, 100);
}

void edit_resist(CharacterRecord& r) {
    fill(r, rec::kBaseResistances, rec::kResistanceCount, 128);
    fill(r, rec::kCurrentResistances, rec::kResistanceCount, 128);
}

void edit_recharge(CharacterRecord& r) {
    for (int k = 0; k < rec::kInventoryCount; ++k) r[rec::inventory_entry(k) + inv::kCharges] = 99;
}

void edit_identify(CharacterRecord& r) {
    // Only the top bit survives: 0xC1 becomes 0x80.
    for (int k = 0; k < rec::kInventoryCount; ++k) r[rec::inventory_entry(k) + inv::kFlags] &= 0x80;
}

}  // namespace vd
