// The keys of veldrin --set and --get: the layout's keys as a script names
// them ("strength", "items[3].charges", "spells[17]", "name"), the name
// beside a coded number ("race_name"), an item's description, and the
// party's position ("position.x"); a value read by key, and assignments
// key=value applied to a character and the position.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/character_json.h"
#include "commands/named_fields.h"
#include "model/character_record.h"

namespace vd {

struct FieldKey {
    enum class Part {
        kValue,        // the field's number (the name's text for the name)
        kName,         // the name beside a coded number: race_name
        kDescription,  // the catalogue row beside an item number
    };
    std::string key;  // as the user spells it
    // The field; for a name or a description, the number beside which it stands.
    layout::FieldRef field;
    bool in_position = false;  // a field of the position record
    Part part = Part::kValue;
};

// Every key, in the named-field view's order: the character's, then the position's.
const std::vector<std::string>& field_keys();

// The key of that spelling; null with the reason when there is none (with
// the nearest key when one is close).
std::optional<FieldKey> find_field_key(std::string_view key, std::string* error);

// A value as --get prints it: the number, the name's text, the name beside a
// number ("" past its table), the item's description. `record` is the
// character's, or the position record for a key of the position.
std::string key_text(const FieldKey& key, ByteView record);
// The same as JSON: a number, a string, or null for a number past its table.
Json key_json(const FieldKey& key, ByteView record);
// --get --json: {"format", "file", "slot", "values": {key: value, ...}}, the
// keys in the order asked. The file must hold the slot, and a position
// when a key asks for it.
Json get_json(const InspectedFile& file, int slot, const std::vector<FieldKey>& keys);

struct Assignment {
    FieldKey key;
    std::string value;  // as typed after "="
};

// Words "key=value", each key once. False with the reason.
bool read_assignments(const std::vector<std::string>& words, std::vector<Assignment>* out,
                      std::string* error);

// Applies every assignment, or none: the numbers, then the names that set a
// number by name (race_name=Dwarf), then the names beside numbers that were
// also given, which must agree. False with the reason, both records as they were.
bool apply_assignments(const std::vector<Assignment>& assignments, CharacterRecord* record,
                       PositionRecord* position, std::string* error);

// Why the game would take the record's slot for empty, in an import's and a
// set's words; nothing when its name passes the name check.
std::optional<std::string> unfit_name(const CharacterRecord& record);

}  // namespace vd
