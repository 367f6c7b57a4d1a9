// Every field of the character record and of the party's position record by
// name: where it lies, how wide it is, whether it is signed and how a value is
// told to a reader. --show, --diff, the JSON export and import and the change
// summaries all go through this one table; the names come from the screens
// that show the fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.h"
#include "model/printable_text.h"
#include "model/record_layout.h"

namespace vd {

enum class FieldGroup {
    kName,
    kStatistics,
    kAilments,
    kIdentity,
    kResistances,
    kSpells,
    kInventory,
    kPosition,
};

enum class FieldShow {
    kNumber,
    kText,   // the character's name
    kSpell,  // one bit of the spell set
    kRace,   // a number with a name from the identity screen's tables
    kGender,
    kClass,
    kFacing,
    kItem,  // an item number with its catalogue row
};

struct NamedField {
    std::string name;  // as a reader sees it: "STRENGTH", "item 4 charges"
    std::string key;   // as JSON and scripts name it: "strength", "items[3].charges", "spells[17]"
    std::size_t offset;  // in the character record, or in the position record
    int width;           // bytes; a spell is one bit of the byte at `offset`
    int bit;             // the spell's bit in that byte, -1 for the others
    bool is_signed;
    FieldShow show;
    FieldGroup group;
    int entry;  // inventory entry 1..20 or spell number; -1 otherwise
    // The layout's field, at its place in the record (an inventory member at
    // its entry's place; for a spell, the spell set).
    layout::Field layout;
};

// The character record's fields in record-screen order: name, the statistics
// screen's 61, the ailments, identity, resistances (base then current), the 96 spells, the
// 20 inventory entries with their 12 bytes.
const std::vector<NamedField>& character_fields();
// The position record's nine numbers, as the position editor lists them.
const std::vector<NamedField>& position_record_fields();

// A field's value as a number (a spell: 1 known, 0 not; the name: 0).
std::int64_t field_value(const NamedField& field, ByteView bytes);

// The name field's text: up to the first NUL, at most 8 bytes.
std::string field_name_text(ByteView record);

// The value as a reader sees it: "7", "7 (Dracon)", "212 (RUSTVEIN/KNIFE 1-4)".
std::string field_text(const NamedField& field, ByteView bytes);
// The name for a race, gender, class or facing number; nothing past the table.
std::optional<std::string> value_name(FieldShow show, std::int64_t value);
// An item's catalogue row with its padding squeezed: "DAGGER 1-4".
std::string item_description(std::int64_t item);

}  // namespace vd
