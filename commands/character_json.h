// Characters as JSON, format 1 ("format": "veldrin/1"): one shape for a save
// file, a character file and an export of one slot. Keys are the record
// layout's identifiers; numbers are always numbers, the names of race,
// gender, class and facing stand beside them as read-only keys (race_name);
// spells and items are arrays; the whole 584-byte record goes along in hex so
// that bytes no field names come back too. Reading takes the hex as the base
// and lets the named fields override it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/json_text.h"
#include "model/character_record.h"
#include "model/inspected_file.h"

namespace vd {

inline constexpr const char* kJsonFormat = "veldrin/1";

// Opens the object every JSON text of the program is, its "format" first;
// `out` is a JsonWriter or a writer with the same calls.
template <typename Out>
void open_document(Out& out) {
    out.open_object();
    out.key("format");
    out.text(kJsonFormat);
}

// One character: {"slot": 2 or null, "holds_character": true, "name": ...,
// every field by identifier, "spells": [...], "items": [...], "record": "..."}.
Json character_json(const CharacterRecord& record, int slot, bool holds_character);
// {"map": 3, ..., "facing": 2, "facing_name": "South", ...}
Json position_json(const PositionRecord& record);
// The whole document for a file: its characters (every slot, or only
// `only`), and for a save file its party count and position.
Json file_json(const InspectedFile& file, std::optional<int> only);
// The same document as JSON text, as --show --json and --export print it:
// file_json(...).dump(2, ' ', true) and a newline, without the document.
std::string file_json_text(const InspectedFile& file, std::optional<int> only);

struct ExportedCharacter {
    int slot = -1;  // 0..5, or -1 when the character has no slot
    CharacterRecord record{};
};
struct ExportDocument {
    std::vector<ExportedCharacter> characters;
    std::optional<PositionRecord> position;
};

// A value outside what its field's bytes hold, told apart for --check.
struct ExportRangeFailure {
    int slot = -1;          // 0..5, or -1 for a character without a slot
    bool position = false;  // the value is the party position's
    std::string character;  // the character's name as the export gives it
    std::string key;        // "strength", "items[3].charges"; the position's own key
    Json value;             // the number as read
    std::int64_t low = 0, high = 0;
};

// Reads a format 1 document. False with the reason in *error, in the
// program's own words: "strength: 300 is out of the field's range 0..255";
// *range says which value that was, when the reason is a range.
bool read_export(std::string_view text, ExportDocument* document, std::string* error,
                 std::optional<ExportRangeFailure>* range = nullptr);

// Fills file->slots (and position) from the JSON text of an export
// (file->kind == FileKind::kExport). False with the reason in *error.
bool read_export_file(InspectedFile* file, std::string* error,
                      std::optional<ExportRangeFailure>* range = nullptr);

// ' (did you mean "strength"?)' for the known key closest to a mistyped one,
// or "" when none is close enough to be meant.
std::string nearest_key_hint(std::string_view key, const std::vector<std::string>& known);

// The 584 bytes as 1168 lower-case hex digits.
std::string record_hex(const CharacterRecord& record);

}  // namespace vd
