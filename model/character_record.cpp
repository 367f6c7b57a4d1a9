#include "model/character_record.h"

#include "model/record_layout.h"

namespace vd {

namespace {

// Every field of one part of the record set to `value` (a spell: known).
void set_group(CharacterRecord& r, layout::Group group, std::int64_t value) {
    for (const layout::FieldRef& f : layout::kCharacterRecord) {
        if (f.field->group == group) layout::set_value(f, r, value);
    }
}

// One member of every inventory entry changed by `change`.
template <typename Change>
void change_members(CharacterRecord& r, const layout::Field& member, Change change) {
    for (const layout::FieldRef& f : layout::kCharacterRecord) {
        if (f.field == &member) layout::set_value(f, r, change(layout::get_value(f, r)));
    }
}

}  // namespace

std::string record_name(ByteView record) {
    constexpr const layout::Field& f = layout::character_field("name");
    std::string name;
    for (std::size_t i = 0; i < static_cast<std::size_t>(f.width) && record[f.offset + i] != 0;
         ++i) {
        name.push_back(static_cast<char>(record[f.offset + i]));
    }
    return name;
}

void edit_all_spells(CharacterRecord& r) {
    set_group(r, layout::Group::kSpells, 1);
}

void edit_full_spell_points(CharacterRecord& r) {
    set_group(r, layout::Group::kSpellPoints, 512);
}

void edit_full_health(CharacterRecord& r) {
    set_group(r, layout::Group::kHealth, 512);
}

void edit_heal(CharacterRecord& r) {
    for (const layout::Field& f : layout::kCharacterFields) {
        if (const layout::Field* maximum = layout::maximum_of(f)) {
            layout::set_value(f, r, layout::get_value(*maximum, r));
        }
    }
}

void edit_cure(CharacterRecord& r) {
    set_group(r, layout::Group::kAilments, 0);
}

void edit_attributes_18(CharacterRecord& r) {
    set_group(r, layout::Group::kAttributes, 18);
}

void edit_skills_100(CharacterRecord& r) {
    set_group(r, layout::Group::kSkills, 100);
}

void edit_resist(CharacterRecord& r) {
    set_group(r, layout::Group::kBaseResistances, 128);
    set_group(r, layout::Group::kCurrentResistances, 128);
}

void edit_recharge(CharacterRecord& r) {
    change_members(r, layout::inventory_member("charges"), [](std::int64_t) { return 99; });
}

void edit_identify(CharacterRecord& r) {
    change_members(r, layout::inventory_member("flags"), [](std::int64_t v) { return v & 0x80; });
}

}  // namespace vd
