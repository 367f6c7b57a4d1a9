// The one description of every field of the character record and of the
// party's position record: a stable identifier, the label the screens show,
// where the field lies, how wide it is, whether it is signed, what kind of
// value it holds and the range safe editing holds it to. The screens, the
// range check, --show, --diff, JSON, the key reference and the summaries all
// read these tables; nothing else spells a field a second time. The offsets
// are the file format's and are written here alone (tests/build/invariants
// holds that): a field moved or widened is one line of its table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/bytes.h"
#include "model/character_record.h"

namespace vd::layout {

enum class Kind {
    kText,        // the character's name: up to 8 bytes, ending at a NUL
    kNumber,      // a plain number
    kFlags,       // a byte of status bits
    kNameTable,   // a number with a name from one of the name tables below
    kSpellBits,   // the spell set: spell n is bit n % 8 of byte offset + n / 8
    kInventory,   // the twenty inventory entries, each described by kInventoryMembers
    kItemNumber,  // an inventory entry's item: a catalogue row number
};

enum class Names { kNone, kRace, kGender, kClass, kFacing };

// Which part of a record a field belongs to; the by-name views group by it.
enum class Group {
    kName,
    kAttributes,
    kMiscellaneous,
    kHealth,
    kSpellPoints,
    kSkills,
    kAilments,
    kIdentity,
    kBaseResistances,
    kCurrentResistances,
    kSpells,
    kInventory,
    kPosition,
};

struct Range {
    std::int64_t low;
    std::int64_t high;
    constexpr bool contains(std::int64_t v) const { return v >= low && v <= high; }
};

// No limit: the safe range of a field that safe editing leaves alone.
inline constexpr Range kWholeRange{std::numeric_limits<std::int64_t>::min(),
                                   std::numeric_limits<std::int64_t>::max()};

// What safe editing does with a value outside `safe`: the value it becomes,
// or, with kNearestBound, the bound it passed.
inline constexpr std::int64_t kNearestBound = std::numeric_limits<std::int64_t>::min();

struct Field {
    std::string_view id;     // lower-case ASCII: "strength", "exp_points"
    std::string_view label;  // the screen's label without its padding: "STRENGTH"
    std::size_t offset;      // of the first byte, in the record (in the entry for a member)
    int width;               // bytes
    bool is_signed;
    Kind kind;
    Group group;
    Names names = Names::kNone;
    // The range safe editing (Validate_Value) holds the value to, read signed
    // the way the check reads it; a field without a rule has its whole range.
    Range safe = kWholeRange;
    std::int64_t out_of_safe_becomes = kNearestBound;
    std::string_view meaning = {};  // for the key reference
    int count = 1;                  // spells in the set, entries in the inventory
    std::size_t stride = 0;         // bytes from one inventory entry to the next
    // A current value's maximum, by its identifier: the current may not lie
    // above it (--check) and healing sets the current to it.
    std::string_view maximum = {};
};

// Every value the field's bytes can hold (a spell bit: 0 or 1).
constexpr Range storable_range(const Field& f) {
    if (f.kind == Kind::kSpellBits) return {0, 1};
    if (f.kind == Kind::kText || f.kind == Kind::kInventory || f.width < 1 || f.width > 4) {
        return {0, 0};
    }
    const int bits = 8 * f.width;
    if (f.is_signed) return {-(std::int64_t{1} << (bits - 1)), (std::int64_t{1} << (bits - 1)) - 1};
    return {0, (std::int64_t{1} << bits) - 1};
}

// A field that holds one number (not the name, the spell set or the inventory).
constexpr bool is_scalar(const Field& f) {
    return f.kind == Kind::kNumber || f.kind == Kind::kFlags || f.kind == Kind::kNameTable ||
           f.kind == Kind::kItemNumber;
}

namespace detail {
constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();
// Where the parts of the character record made of like fields start; each
// part's fields follow one another a byte apart (the spell points: a realm's
// current and maximum, four bytes a realm).
constexpr std::size_t kSpellPoints = 40;
constexpr std::size_t kAilments = 359;
constexpr std::size_t kAttributes = 368;
constexpr std::size_t kSkills = 376;
constexpr std::size_t kBaseResistances = 411;
constexpr std::size_t kCurrentResistances = 425;
constexpr Range kAttributeSafe{0, 19};
constexpr Range kPointsSafe{0, 32700};
constexpr Range kSkillSafe{0, 100};

// A field of one number; a name table makes it a coded value.
constexpr Field number(std::string_view id, std::string_view label, std::size_t offset, int width,
                       bool is_signed, Group group, std::string_view meaning,
                       Names names = Names::kNone, Range safe = kWholeRange,
                       std::int64_t becomes = kNearestBound) {
    return {id,      label,     offset,
            width,   is_signed, names == Names::kNone ? Kind::kNumber : Kind::kNameTable,
            group,   names,     safe,
            becomes, meaning};
}
constexpr Field attribute(std::string_view id, std::string_view label, int i) {
    return number(id, label, kAttributes + i, 1, false, Group::kAttributes, "attribute",
                  Names::kNone, kAttributeSafe);
}
constexpr Field points(std::string_view id, std::string_view label, std::size_t offset, Group group,
                       std::int64_t becomes, std::string_view meaning,
                       std::string_view maximum = {}) {
    Field f =
        number(id, label, offset, 2, false, group, meaning, Names::kNone, kPointsSafe, becomes);
    f.maximum = maximum;
    return f;
}
// A realm's current spell points, held to the maximum named.
constexpr Field spell_points(std::string_view id, std::string_view label, int realm,
                             std::string_view maximum) {
    return points(id, label, kSpellPoints + 4 * static_cast<std::size_t>(realm),
                  Group::kSpellPoints, 512, "spell points of a realm, current", maximum);
}
constexpr Field max_spell_points(std::string_view id, std::string_view label, int realm) {
    return points(id, label, kSpellPoints + 2 + 4 * static_cast<std::size_t>(realm),
                  Group::kSpellPoints, 512, "spell points of a realm, maximum");
}
constexpr Field skill(std::string_view id, std::string_view label, int s) {
    return number(id, label, kSkills + s, 1, false, Group::kSkills, "skill (100 is full)",
                  Names::kNone, kSkillSafe);
}
constexpr Field ailment(std::string_view id, std::string_view label, int i) {
    return number(id, label, kAilments + i, 1, false, Group::kAilments,
                  "ailment (0 is not afflicted)");
}
constexpr Field identity(std::string_view id, std::string_view label, std::size_t offset,
                         Names names, std::string_view meaning) {
    return number(id, label, offset, 1, false, Group::kIdentity, meaning, names);
}
constexpr Field resistance(std::string_view id, std::string_view label, int r, bool current) {
    return number(id, label, (current ? kCurrentResistances : kBaseResistances) + r, 1, false,
                  current ? Group::kCurrentResistances : Group::kBaseResistances,
                  current ? "resistance, current" : "resistance, base");
}
constexpr Field counter(std::string_view id, std::string_view label, std::size_t offset, Range safe,
                        std::string_view meaning) {
    return number(id, label, offset, 4, true, Group::kMiscellaneous, meaning, Names::kNone, safe);
}
constexpr Field member(std::string_view id, std::size_t offset, Kind kind,
                       std::string_view meaning) {
    Field f = number(id, id, offset, 1, false, Group::kInventory, meaning);
    f.kind = kind;
    return f;
}
constexpr Field position(std::string_view id, std::string_view label, std::size_t offset,
                         Names names, std::string_view meaning) {
    return number(id, label, offset, 2, false, Group::kPosition, meaning, names);
}
}  // namespace detail

// The character record, in the order the screens show it: the name, the
// statistics screen's fields, the ailments, identity, resistances, the spell
// set and the inventory.
inline constexpr Field kCharacterFields[] = {
    {"name", "NAME", 0, 8, false, Kind::kText, Group::kName, Names::kNone, kWholeRange,
     kNearestBound, "the character's name"},
    detail::attribute("strength", "STRENGTH", 0),
    detail::attribute("intelligence", "INTELLIGENCE", 1),
    detail::attribute("piety", "PIETY", 2),
    detail::attribute("vitality", "VITALITY", 3),
    detail::attribute("dexterity", "DEXTERITY", 4),
    detail::attribute("speed", "SPEED", 5),
    detail::attribute("personality", "PERSONALITY", 6),
    detail::attribute("karma", "KARMA", 7),
    detail::counter("exp_points", "Exp Points", 12, {0, detail::kI32Max}, "experience points"),
    detail::counter("monsters_killed", "Mons. Kill", 16, kWholeRange, "monsters killed"),
    detail::counter("gold", "Gold", 20, kWholeRange, "gold"),
    detail::points("hp", "HP", 24, Group::kHealth, 32700, "hit points, current", "max_hp"),
    detail::points("max_hp", "MAX HP", 26, Group::kHealth, 32700, "hit points, maximum"),
    detail::points("stamina", "Stamina", 28, Group::kHealth, 32700, "stamina, current",
                   "max_stamina"),
    detail::points("max_stamina", "MAX Stam", 30, Group::kHealth, 32700, "stamina, maximum"),
    detail::spell_points("fire_points", "Fire", 0, "max_fire_points"),
    detail::max_spell_points("max_fire_points", "MAX Fire", 0),
    detail::spell_points("water_points", "Water", 1, "max_water_points"),
    detail::max_spell_points("max_water_points", "MAX Water", 1),
    detail::spell_points("air_points", "Air", 2, "max_air_points"),
    detail::max_spell_points("max_air_points", "MAX Air", 2),
    detail::spell_points("earth_points", "Earth", 3, "max_earth_points"),
    detail::max_spell_points("max_earth_points", "MAX Earth", 3),
    detail::spell_points("mental_points", "Mental", 4, "max_mental_points"),
    detail::max_spell_points("max_mental_points", "MAX Mental", 4),
    detail::spell_points("divine_points", "Divine", 5, "max_divine_points"),
    detail::max_spell_points("max_divine_points", "MAX Divine", 5),
    detail::skill("wand_and_dagger", "Wand & dagger", 0),
    detail::skill("sword", "Sword", 1),
    detail::skill("axe", "Axe", 2),
    detail::skill("mace_and_flail", "Mace & Flail", 3),
    detail::skill("pole_and_staff", "Pole & Staff", 4),
    detail::skill("throw", "Throw", 5),
    detail::skill("sling", "Sling", 6),
    detail::skill("bow", "Bow", 7),
    detail::skill("shield", "Shield", 8),
    detail::skill("hands_and_feet", "Hands & Feet", 9),
    detail::skill("swimming", "Swimming", 10),
    detail::skill("climbing", "Climbing", 11),
    detail::skill("scout", "Scout", 12),
    detail::skill("music", "Music", 13),
    detail::skill("oratory", "Oratory", 14),
    detail::skill("legerdemain", "Legerdemain", 15),
    detail::skill("skulduggery", "skulduggery", 16),
    detail::skill("ninjutsu", "Ninjutsu", 17),
    detail::skill("firearms", "FireArms", 18),
    detail::skill("reflexation", "Reflexation", 19),
    detail::skill("snake_speed", "snake Speed", 20),
    detail::skill("eagle_eye", "Eagle Eye", 21),
    detail::skill("power_strike", "Power Strike", 22),
    detail::skill("mind_control", "Mind Control", 23),
    detail::skill("artifacts", "Artifacts", 24),
    detail::skill("mythology", "Mythology", 25),
    detail::skill("mapping", "Mapping", 26),
    detail::skill("scribe", "Scribe", 27),
    detail::skill("diplomacy", "Diplomacy", 28),
    detail::skill("alchemy", "Alchemy", 29),
    detail::skill("theology", "Theology", 30),
    detail::skill("theosophy", "Theosophy", 31),
    detail::skill("thaumaturgy", "Thaumaturgy", 32),
    detail::skill("kirijitsu", "Kirijitsu", 33),
    detail::ailment("afraid", "afraid", 0),
    detail::ailment("sleeping", "sleeping", 1),
    detail::ailment("paralyzed", "paralyzed", 2),
    detail::ailment("blindness", "blindness", 3),
    detail::ailment("poison", "poison", 4),
    detail::ailment("nausea_disease", "nausea/disease", 5),
    detail::ailment("insane", "insane", 6),
    detail::ailment("nausea_disease_2", "nausea/disease 2", 7),
    detail::ailment("irritation", "irritation", 8),
    detail::identity("portrait", "Portrait", 566, Names::kNone, "portrait number"),
    detail::identity("race", "Race", 567, Names::kRace, "race (race_name beside it)"),
    detail::identity("gender", "Gender", 568, Names::kGender, "gender (gender_name beside it)"),
    detail::identity("class", "Class", 569, Names::kClass, "class (class_name beside it)"),
    detail::identity("rank", "Rank", 570, Names::kNone, "rank"),
    detail::resistance("base_fire_resistance", "Fire", 0, false),
    detail::resistance("base_light_resistance", "Light", 1, false),
    detail::resistance("base_cold_resistance", "Cold", 2, false),
    detail::resistance("base_paralysis_resistance", "Paralysis", 3, false),
    detail::resistance("base_air_resistance", "Air", 4, false),
    detail::resistance("base_poison_resistance", "Poison", 5, false),
    detail::resistance("base_missiles_resistance", "Missiles", 6, false),
    detail::resistance("base_unnamed_resistance", "??", 7, false),
    detail::resistance("base_hypnosis_resistance", "Hypnosis", 8, false),
    detail::resistance("base_psionics_resistance", "Psionics", 9, false),
    detail::resistance("base_life_force_resistance", "LifeForce", 10, false),
    detail::resistance("base_magic_resistance", "Magic", 11, false),
    detail::resistance("base_death_resistance", "Death", 12, false),
    detail::resistance("current_fire_resistance", "Fire", 0, true),
    detail::resistance("current_light_resistance", "Light", 1, true),
    detail::resistance("current_cold_resistance", "Cold", 2, true),
    detail::resistance("current_paralysis_resistance", "Paralysis", 3, true),
    detail::resistance("current_air_resistance", "Air", 4, true),
    detail::resistance("current_poison_resistance", "Poison", 5, true),
    detail::resistance("current_missiles_resistance", "Missiles", 6, true),
    detail::resistance("current_unnamed_resistance", "??", 7, true),
    detail::resistance("current_hypnosis_resistance", "Hypnosis", 8, true),
    detail::resistance("current_psionics_resistance", "Psionics", 9, true),
    detail::resistance("current_life_force_resistance", "LifeForce", 10, true),
    detail::resistance("current_magic_resistance", "Magic", 11, true),
    detail::resistance("current_death_resistance", "Death", 12, true),
    {"spells", "spells known", 542, 12, false, Kind::kSpellBits, Group::kSpells, Names::kNone,
     kWholeRange, kNearestBound, "the spells known, by the spell book's numbers", 96},
    {"items", "item", 64, static_cast<int>(kInventorySlotSize) * 20, false, Kind::kInventory,
     Group::kInventory, Names::kNone, kWholeRange, kNearestBound, "the twenty inventory entries",
     20, kInventorySlotSize},
};

// One inventory entry's members; offsets are from the entry's first byte.
inline constexpr Field kInventoryMembers[] = {
    {"item", "item", 0, 2, true, Kind::kItemNumber, Group::kInventory, Names::kNone, kWholeRange,
     kNearestBound, "item number, a row of the item catalogue; 0 is empty"},
    detail::member("weight", 2, Kind::kNumber, "weight in tenths"),
    detail::member("state_a", 3, Kind::kNumber, "entry state byte"),
    detail::member("category", 4, Kind::kNumber, "item category"),
    detail::member("property_b", 5, Kind::kNumber, "item property"),
    detail::member("charges", 6, Kind::kNumber, "charges"),
    detail::member("flags", 7, Kind::kFlags, "status bits (bit 7 is kept by identify)"),
    detail::member("state_b", 8, Kind::kNumber, "entry state byte"),
    detail::member("property_a", 9, Kind::kNumber, "item property"),
    detail::member("regeneration", 10, Kind::kNumber, "regeneration code"),
    detail::member("armor_class", 11, Kind::kNumber, "armour class modifier code"),
};

// The position record, map and sub-map first: that is how players name a place.
inline constexpr Field kPositionFields[] = {
    detail::position("map", "Map#", 0, Names::kNone, "map number"),
    detail::position("sub_map", "SubMap", 10, Names::kNone, "sub-map number"),
    detail::position("x", "X", 6, Names::kNone, "X"),
    detail::position("y", "Y", 8, Names::kNone, "Y"),
    detail::position("facing", "Facing", 12, Names::kFacing, "facing (facing_name beside it)"),
    detail::position("unknown_2", "??", 2, Names::kNone, "not interpreted"),
    detail::position("unknown_4", "??", 4, Names::kNone, "not interpreted"),
    detail::position("unknown_14", "??", 14, Names::kNone, "not interpreted"),
    detail::position("unknown_16", "??", 16, Names::kNone, "not interpreted"),
};

// The name tables, indexed by the field's number.
inline constexpr std::string_view kRaceNames[] = {"Human",   "Elf",    "Dwarf",     "Gnome",
                                                  "Hobbit",  "Faerie", "Lizardman", "Dracon",
                                                  "Felpurr", "Rawulf", "Mook"};
inline constexpr std::string_view kGenderNames[] = {"Male", "Female"};
inline constexpr std::string_view kClassNames[] = {
    "Fighter", "Mage",     "Priest", "Thief", "Ranger",  "Alchemist", "Bard",
    "Psionic", "Valkyrie", "Bishop", "Lord",  "Samurai", "Monk",      "Ninja"};
inline constexpr std::string_view kFacingNames[] = {"North", "East", "South", "West"};

constexpr std::span<const std::string_view> names_of(Names names) {
    switch (names) {
        case Names::kRace:
            return kRaceNames;
        case Names::kGender:
            return kGenderNames;
        case Names::kClass:
            return kClassNames;
        case Names::kFacing:
            return kFacingNames;
        default:
            return {};
    }
}

// How many fields of the character record belong to `group` (34 skills).
constexpr int group_size(Group group) {
    int n = 0;
    for (const Field& f : kCharacterFields) n += f.group == group ? 1 : 0;
    return n;
}

// A table's field by identifier; a name no field has stops the build where
// it is used in a constant expression.
constexpr const Field& field(std::span<const Field> table, std::string_view id) {
    for (const Field& f : table) {
        if (f.id == id) return f;
    }
    throw "no field with this identifier";  // NOLINT: only reached at compile time
}
constexpr const Field& character_field(std::string_view id) {
    return field(kCharacterFields, id);
}
constexpr const Field& position_field(std::string_view id) {
    return field(kPositionFields, id);
}
constexpr const Field& inventory_member(std::string_view id) {
    return field(kInventoryMembers, id);
}
// The same, at run time: null when there is none.
const Field* find_field(std::span<const Field> table, std::string_view id);

// A field's maximum (null for a field without one); a maximum no field has
// stops the build below.
constexpr const Field* maximum_of(const Field& f) {
    if (f.maximum.empty()) return nullptr;
    return &character_field(f.maximum);
}
namespace detail {
constexpr bool maxima_are_fields_of_the_same_size() {
    for (const Field& f : kCharacterFields) {
        if (f.maximum.empty()) continue;
        const Field& m = character_field(f.maximum);
        if (m.width != f.width || m.id == f.id) return false;
    }
    return true;
}
static_assert(maxima_are_fields_of_the_same_size());

inline constexpr const Field* kItems = &character_field("items");
inline constexpr const Field* kSpells = &character_field("spells");
}  // namespace detail

// One field of a record as every part of the program takes it: the layout's
// field and, for a spell or a member of an inventory entry, which one. Where
// it lies, how wide it is and how it reads all follow from the layout.
struct FieldRef {
    const Field* field = nullptr;
    int index = -1;  // the spell (0..95) or the inventory entry (0..19); -1 for the others

    constexpr FieldRef() = default;
    constexpr FieldRef(const Field& f, int i = -1) : field(&f), index(i) {}  // NOLINT: implicit

    constexpr bool is_spell() const { return field->kind == Kind::kSpellBits; }
    // A member with no entry is the member alone, at its offset in an entry.
    constexpr bool is_entry_member() const {
        return index >= 0 && field->group == Group::kInventory && field->kind != Kind::kInventory;
    }
    // Of the first byte, in the record; for a spell, the byte that holds its bit.
    constexpr std::size_t offset() const {
        if (is_spell()) return field->offset + static_cast<std::size_t>(index / 8);
        if (is_entry_member()) {
            return detail::kItems->offset +
                   detail::kItems->stride * static_cast<std::size_t>(index) + field->offset;
        }
        return field->offset;
    }
    // The bytes the value takes: a spell's bit is one bit of one byte.
    constexpr int bytes() const { return is_spell() ? 1 : field->width; }
    constexpr int width() const { return field->width; }
    constexpr bool is_signed() const { return field->is_signed; }
    constexpr int bit() const { return is_spell() ? index % 8 : -1; }
    constexpr bool operator==(const FieldRef& o) const {
        return field == o.field && index == o.index;
    }
};

// A member of inventory entry k (0..19), at its place in the record.
constexpr FieldRef entry_member(const Field& member, int k) {
    return FieldRef(member, k);
}

namespace detail {
constexpr std::size_t flat_count(std::span<const Field> table) {
    std::size_t n = 0;
    for (const Field& f : table) {
        if (f.kind == Kind::kSpellBits) {
            n += static_cast<std::size_t>(f.count);
        } else if (f.kind == Kind::kInventory) {
            n += static_cast<std::size_t>(f.count) * std::size(kInventoryMembers);
        } else {
            ++n;
        }
    }
    return n;
}
template <std::size_t N>
constexpr std::array<FieldRef, N> flatten(std::span<const Field> table) {
    std::array<FieldRef, N> flat{};
    std::size_t i = 0;
    for (const Field& f : table) {
        if (f.kind == Kind::kSpellBits) {
            for (int s = 0; s < f.count; ++s) flat[i++] = FieldRef(f, s);
        } else if (f.kind == Kind::kInventory) {
            for (int k = 0; k < f.count; ++k) {
                for (const Field& m : kInventoryMembers) flat[i++] = FieldRef(m, k);
            }
        } else {
            flat[i++] = FieldRef(f);
        }
    }
    return flat;
}
}  // namespace detail

// Every field of the character record once, in record-screen order: the
// name, the statistics, the ailments, identity, resistances (base, then
// current), each of the 96 spells, then each entry's members, entry by entry.
// --show, --diff, --check and the bulk edits walk it; the screens, the value
// editor and JSON take each field they read or write as one of its FieldRefs.
inline constexpr auto kCharacterRecord =
    detail::flatten<detail::flat_count(kCharacterFields)>(kCharacterFields);
// The position record's nine numbers, as the position editor lists them.
inline constexpr auto kPositionRecord =
    detail::flatten<detail::flat_count(kPositionFields)>(kPositionFields);

// The key JSON and scripts name a field by: "strength", "spells[17]", "items[3].charges".
std::string field_key(FieldRef f);
// A field by its key, in kCharacterRecord or kPositionRecord; nothing when none has it.
std::optional<FieldRef> find_by_key(std::span<const FieldRef> flat, std::string_view key);

// A field's value from a record's bytes, by its width and sign (a spell: 1
// known, 0 not; the name: 0).
std::int64_t get_value(FieldRef f, ByteView record);
// The field's bytes read as a signed number of its width, whatever the
// field's own sign: the position listing prints the position so.
std::int64_t get_signed(FieldRef f, ByteView record);
// Stores the low bytes of `value` into the field (a spell: known when not 0);
// other bytes stay.
void set_value(FieldRef f, ByteSpan record, std::int64_t value);
// Spell n (0..95) of the spell set.
bool spell_known(ByteView record, int spell);
void set_spell_known(ByteSpan record, int spell, bool known);
// The name of a coded value, or an empty view past the table's end.
std::string_view value_name(Names names, std::int64_t value);
// The value safe editing leaves: as it is inside the safe range, else the
// field's replacement or the nearest bound.
std::int64_t safe_value(const Field& f, std::int64_t value);
// True for bytes of the character record that a field of the layout names.
bool record_byte_is_named(std::size_t offset);

}  // namespace vd::layout
