// The reference of JSON format 1, made from the record layout: every key
// with its type, range and meaning, as a manual page and as a JSON Schema.
// Both are written from the layout's tables, so they cannot drift from it.
#pragma once

#include <string>
#include <vector>

#include "commands/character_json.h"

namespace vd {

struct JsonKey {
    std::string path;     // "characters[].strength", "characters[].items[].charges"
    std::string type;     // "integer", "string", "boolean", "array", "object", "string or null"
    std::string range;    // "0..255", "" when the type says it all
    std::string meaning;  // what it holds; "read-only" where import only checks it
};

// Every key of a format 1 document, in the order an export writes them.
std::vector<JsonKey> json_keys();

// The JSON Schema (draft 2020-12) of every JSON text veldrin prints: one
// of the export document and each command's own object, under $defs.
Json json_schema();
// The export document's part of it, the one an import reads.
Json export_schema();

// The manual page veldrin-json(5): the format and the table of json_keys().
std::string json_manual_page();

}  // namespace vd
