// A character in a readable form: every named field by name and the whole
// 584-byte record in hex, so that bytes no field names travel too. Reading
// one back takes the hex as the base and lets the named fields override it.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "model/character_record.h"

namespace vd {

using Json = nlohmann::ordered_json;

// {"fields": {...}, "spells": [...], "item descriptions": {...}, "record": "..."}
Json character_to_json(const CharacterRecord& record);
// {"Map#": 3, ... "Facing": 2, ...}
Json position_to_json(const PositionRecord& record);

// Parses an exported character. False with "FIELD: reason" (or why the text
// is no JSON) in *error; *record is then untouched.
bool character_from_json(std::string_view text, CharacterRecord* record, std::string* error);

// The 584 bytes as 1168 lower-case hex digits, and back.
std::string record_hex(const CharacterRecord& record);

}  // namespace vd
