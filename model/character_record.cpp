/*
 * Reads a record's name and makes the bulk edits, with offsets and field kinds taken from the
 * layout tables. Most edits give one constant to a group of fields through set_group, whose list
 * of places is built at compile time; the inventory edits run a function over one member of each
 * entry. Records are changed in place and nothing is kept between calls, so order matters only
 * where edits meet: edit_heal copies whatever maxima stand at that moment.
 */
#include "model/character_record.h"

#include <array>
#include <cstdint>

#include "model/record_layout.h"

namespace vd {

namespace {

// Where the fields of one part of the record stand in the flattening, picked
// out when the program is built: a batch run sets eight parts of six records.
template <layout::Group G>
constexpr auto places_in_group() {
    constexpr std::size_t n = [] {
        std::size_t count = 0;
        for (const layout::FieldRef& f : layout::kCharacterRecord) count += f.field->group == G;
        return count;
    }();
    // Counting and filling use the same test, so i ends at n. A place left at zero would stand for
    // the record's first field.
    std::array<std::uint16_t, n> places{};
    std::size_t i = 0;
    for (std::size_t at = 0; at < layout::kCharacterRecord.size(); ++at) {
        if (layout::kCharacterRecord[at].field->group == G) {
            places[i++] = static_cast<std::uint16_t>(at);
        }
    }
    return places;
}

// Every field of one part of the record set to `value` (a spell: known).
template <layout::Group G>
void set_group(CharacterRecord& r, std::int64_t value) {
    static constexpr auto places = places_in_group<G>();
    for (const std::uint16_t at : places) layout::set_value(layout::kCharacterRecord[at], r, value);
}

// One member of every inventory entry changed by `change`.
template <typename Change>
void change_members(CharacterRecord& r, const layout::Field& member, Change change) {
    constexpr int kEntries = layout::character_field("items").count;
    for (int k = 0; k < kEntries; ++k) {
        const layout::FieldRef f = layout::entry_member(member, k);
        layout::set_value(f, r, change(layout::get_value(f, r)));
    }
}

}  // namespace

std::string record_name(ByteView record) {
    constexpr const layout::Field& f = layout::character_field("name");
    std::string name;
    // The width is tested before the byte is read, so a full-width name without a NUL stops in
    // time. The caller's view must reach that far.
    for (std::size_t i = 0; i < static_cast<std::size_t>(f.width) && record[f.offset + i] != 0;
         ++i) {
        name.push_back(static_cast<char>(record[f.offset + i]));
    }
    return name;
}

void edit_all_spells(CharacterRecord& r) {
    set_group<layout::Group::kSpells>(r, 1);
}

void edit_full_spell_points(CharacterRecord& r) {
    set_group<layout::Group::kSpellPoints>(r, 512);
}

void edit_full_health(CharacterRecord& r) {
    set_group<layout::Group::kHealth>(r, 512);
}

void edit_heal(CharacterRecord& r) {
    for (const layout::Field& f : layout::kCharacterFields) {
        // Fields without a maximum are skipped. A current value above its maximum comes down: 30
        // of 20 becomes 20.
        if (const layout::Field* maximum = layout::maximum_of(f)) {
            layout::set_value(f, r, layout::get_value(*maximum, r));
        }
    }
}

void edit_cure(CharacterRecord& r) {
    set_group<layout::Group::kAilments>(r, 0);
}

void edit_attributes_18(CharacterRecord& r) {
    set_group<layout::Group::kAttributes>(r, 18);
}

void edit_skills_100(CharacterRecord& r) {
    set_group<layout::Group::kSkills>(r, 100);
}

void edit_resist(CharacterRecord& r) {
    set_group<layout::Group::kBaseResistances>(r, 128);
    set_group<layout::Group::kCurrentResistances>(r, 128);
}

void edit_recharge(CharacterRecord& r) {
    constexpr const layout::Field& charges = layout::inventory_member("charges");
    change_members(r, charges, [](std::int64_t) { return 99; });
}

void edit_identify(CharacterRecord& r) {
    constexpr const layout::Field& flags = layout::inventory_member("flags");
    // Only the top bit survives: 0xC5 becomes 0x80, 0x45 becomes 0.
    change_members(r, flags, [](std::int64_t v) { return v & 0x80; });
}

}  // namespace vd
