/*
 * Turns the record layout's field tables, and a second table kept here for the objects the
 * commands print, into a JSON Schema and a roff manual page. The layout is walked twice, into a
 * flat key list for the page and into nested schema for the export document, so a new kind of
 * field has to be handled in both walks. The second table feeds both outputs, each entry carrying
 * its wording and its schema side by side. It is built on first use and constant afterwards; no
 * other state is shared.
 */
#include "commands/json_reference.h"

#include <string_view>

#include "model/record_layout.h"

#ifndef VELDRIN_VERSION
#error "VELDRIN_VERSION must be defined by the build"
#endif
#ifndef VELDRIN_RELEASE_DATE
#error "VELDRIN_RELEASE_DATE must be defined by the build"
#endif

namespace vd {

namespace {

using layout::Field;
using layout::Kind;

// Gives the range the field's bytes can store, not the narrower one of safe editing, which
// meaning_of() puts into words. The page thus shows the same limits that integer_schema() sets.
std::string range_of(const Field& f) {
    const layout::Range r = layout::storable_range(f);
    return std::to_string(r.low) + ".." + std::to_string(r.high);
}

// Joins up to three parts: the layout's meaning, or the screen label where that is empty; the safe
// range, if it differs from kWholeRange at either end; and the label in brackets. A field labelled
// STRENGTH with a safe range of 0 to 19 ends in "; safe editing keeps it in 0..19 (screen:
// STRENGTH)".
std::string meaning_of(const Field& f) {
    std::string meaning = f.meaning.empty() ? std::string(f.label) : std::string(f.meaning);
    if (f.safe.low != layout::kWholeRange.low || f.safe.high != layout::kWholeRange.high) {
        meaning += "; safe editing keeps it in " + std::to_string(f.safe.low) + ".." +
                   std::to_string(f.safe.high);
    }
    return meaning + " (screen: " + std::string(f.label) + ")";
}

Json integer_schema(const Field& f) {
    const layout::Range r = layout::storable_range(f);
    return Json{{"type", "integer"}, {"minimum", r.low}, {"maximum", r.high}};
}

// Adds null to the names of the field's table, to stand beside a number past its end. Without it
// an export holding such a number would not fit the schema.
Json name_schema(const Field& f) {
    Json names = Json::array();
    for (const std::string_view n : layout::names_of(f.names)) names.push_back(std::string(n));
    names.push_back(nullptr);
    return Json{{"enum", names}, {"description", "read-only: the name of " + std::string(f.id)}};
}

// Appends in layout order, so the order of the calls in json_keys() is the order on the page. The
// prefix must bring its own dot: "position." and the id x give position.x. Kinds without a case of
// their own are taken for plain integers.
void add_fields(std::vector<JsonKey>& keys, const std::string& prefix,
                std::span<const Field> fields) {
    for (const Field& f : fields) {
        const std::string path = prefix + std::string(f.id);
        switch (f.kind) {
            case Kind::kText:
                keys.push_back(
                    {path, "string", "up to 8 characters",
                     "the character's name; U+0080..U+00FF stand for the bytes 128..255"});
                break;
            case Kind::kSpellBits:
                keys.push_back({path, "array of integers", "0.." + std::to_string(f.count - 1),
                                "the numbers of the spells known, each once"});
                // This key hangs on the prefix and not on the field's id, so a second spell field
                // under one prefix would give the same key twice.
                keys.push_back(
                    {prefix + "spell_names", "array of strings", "",
                     "read-only: the names of the spells known, in the order of spells"});
                break;
            case Kind::kInventory:
                keys.push_back({path, "array of " + std::to_string(f.count) + " objects", "",
                                f.meaning.empty() ? "" : std::string(f.meaning)});
                for (const Field& m : layout::kInventoryMembers) {
                    // The "[]." stands for any element: the path characters[].items and the member
                    // charges give characters[].items[].charges.
                    keys.push_back({path + "[]." + std::string(m.id), "integer", range_of(m),
                                    std::string(m.meaning)});
                    if (m.kind == Kind::kItemNumber) {
                        keys.push_back({path + "[].description", "string", "",
                                        "read-only: the item's row of the item catalogue"});
                    }
                }
                break;
            default:
                // A new kind that is not a number needs its own case above, or it is described
                // here as an integer with a storable range.
                keys.push_back({path, "integer", range_of(f), meaning_of(f)});
                if (f.kind == Kind::kNameTable) {
                    std::string names;
                    for (const std::string_view n : layout::names_of(f.names)) {
                        names += (names.empty() ? "" : ", ") + std::string(n);
                    }
                    keys.push_back({path + "_name", "string or null", "",
                                    "read-only: the name of " + std::string(f.id) + " (" + names +
                                        "), null past the table"});
                }
        }
    }
}

// Works in one pass, so the backslashes it adds are not escaped again: "read-only" becomes
// "read\-only". Call it once, on plain text; a second call would turn "\-" into "\e\-" and print
// the backslash. A control character at the start of a line is left to filled().
std::string roff_escape(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            // A bare hyphen may be set as a typographic one, which breaks an option copied from
            // the page; \- keeps the ASCII minus.
            out += "\\-";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// The name has to be a key of $defs, thus "export" or the name of an entry in output_objects().
// Nothing here checks it, so a misspelt one gives a reference that leads nowhere.
Json ref(const std::string& name) {
    return Json{{"$ref", "#/$defs/" + name}};
}
Json list_of(const std::string& name) {
    return Json{{"type", "array"}, {"items", ref(name)}};
}
Json type(const char* name) {
    return Json{{"type", name}};
}
Json count() {
    return Json{{"type", "integer"}, {"minimum", 0}};
}
// One schema covers both cases because minimum and maximum bind numbers alone: null passes, 1 to 6
// pass, 0 and 7 fail.
Json slot_or_null() {
    return Json{{"type", {"integer", "null"}}, {"minimum", 1}, {"maximum", 6}};
}
// ISO 8601 local time with its offset: 2026-12-25T21:14:03+01:00.
Json local_time() {
    // Both anchors are needed, since a JSON Schema pattern may otherwise match anywhere inside the
    // string. The offset has to be written in digits, so a time ending in Z does not match.
    return Json{{"type", "string"},
                {"pattern",
                 "^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}[+-][0-9]{2}:[0-9]{2}$"}};
}
Json format_key() {
    return Json{{"const", kJsonFormat}};
}

// One key of a printed object, told twice: in words for the page and as schema for a validator.
// Nothing compares the two, so a change to one has to be made to the other. With required set to
// false the key is left out of the schema's required list and marked optional on the page.
struct OutputKey {
    std::string key;
    std::string type;  // for the manual page
    Json schema;
    std::string meaning;
    bool required = true;
};
// The name is also the target of ref() and list_of(), so renaming an entry means changing those
// calls too. A part still gets its definition and its section on the page, but it is left out of
// the schema's oneOf.
struct OutputObject {
    std::string name;   // its name in the schema's $defs
    std::string title;  // who prints it, for the manual page
    std::vector<OutputKey> keys;
    bool part = false;  // only inside another object
};

// Every other object veldrin prints, in words and as schema, from one table.
const std::vector<OutputObject>& output_objects() {
    // Built on the first call and kept until the program ends, so the reference stays good.
    // Entries may name one another in any order, as list_of() writes just a path. Names must
    // differ, or the later definition replaces the earlier one in json_schema(). A command that
    // prints a new key needs it here too, because the schemas made from this table forbid unknown
    // keys.
    static const std::vector<OutputObject> objects = {
        {"change",
         "a change (in the lists below)",
         {
             {"key", "string", type("string"),
              "the field as an export names it: strength, items[3].charges, spells[17]; in a "
              "position list the position's own key"},
             {"old", "integer or string", Json{{"type", {"integer", "string"}}},
              "the value before; a text for the name"},
             {"new", "integer or string", Json{{"type", {"integer", "string"}}}, "the value after"},
             {"says", "string", type("string"), "the line the text output gives for it"},
         },
         true},
        {"character_changes",
         "the changes of one character (in the lists below)",
         {
             {"slot", "integer or null", slot_or_null(), "the slot, null for a character file"},
             {"name", "string", type("string"), "the character's name"},
             {"changes", "array of changes", list_of("change"), "its changed fields, in order"},
         },
         true},
        {"diff",
         "veldrin --diff --json",
         {
             {"format", "string", format_key(), "\"veldrin/1\""},
             {"old", "string", type("string"), "the first file"},
             {"new", "string", type("string"), "the second file"},
             {"identical", "boolean", type("boolean"), "no byte differs that is compared"},
             {"characters", "array of character changes", list_of("character_changes"),
              "the characters with changes"},
             {"position", "array of changes", list_of("change"), "the position's changes"},
             {"unnamed_bytes", "integer", count(), "bytes that differ and no field names"},
             {"length", "object",
              Json{{"type", "object"},
                   {"required", {"old", "new"}},
                   {"properties", {{"old", count()}, {"new", count()}}},
                   {"additionalProperties", false}},
              "the two files' lengths in bytes: old and new"},
         }},
        {"check_finding",
         "a finding (in findings)",
         {
             {"record", "string", Json{{"enum", {"character", "position"}}},
              "the record the value is in"},
             {"slot", "integer or null", slot_or_null(),
              "the character's slot; null for a character without one and for the position"},
             {"character", "string or null", Json{{"type", {"string", "null"}}},
              "the character's name; null for the position"},
             {"field", "string", type("string"), "the field as the text output names it"},
             {"key", "string", type("string"),
              "the field as an export names it (hp, items[2].item, facing)"},
             {"value", "integer, number or string", Json{{"type", {"integer", "number", "string"}}},
              "the value found: the name for a name finding, the number as read for an export's "
              "value no record can hold"},
             {"rule", "string",
              Json{{"enum", {"range", "above maximum", "no item row", "name check"}}},
              "the rule it fails"},
             {"lowest", "integer", type("integer"), "range: the lowest value", false},
             {"highest", "integer", type("integer"), "range: the highest value", false},
             {"maximum_field", "string", type("string"), "above maximum: the maximum's field",
              false},
             {"maximum_key", "string", type("string"), "above maximum: the maximum's key", false},
             {"maximum", "integer", type("integer"), "above maximum: the maximum's value", false},
             {"items", "integer", count(), "no item row: how many item rows there are", false},
             {"looked_up_in", "string", type("string"),
              "no item row: SCENARIO.DBS or the built-in catalogue", false},
             {"message", "string", type("string"), "the line the text output gives"},
         },
         true},
        {"check",
         "veldrin --check --json",
         {
             {"format", "string", format_key(), "\"veldrin/1\""},
             {"file", "string", type("string"), "the file checked"},
             {"kind", "string", Json{{"enum", {"save file", "character file", "export"}}},
              "what it is"},
             {"slot", "integer", Json{{"type", "integer"}, {"minimum", 1}, {"maximum", 6}},
              "the slot checked, when one was named", false},
             {"sound", "boolean", type("boolean"), "no findings"},
             {"findings", "array of findings", list_of("check_finding"),
              "what the game cannot hold"},
         }},
        {"import",
         "veldrin --import --json",
         {
             {"format", "string", format_key(), "\"veldrin/1\""},
             {"file", "string", type("string"), "the save file"},
             {"from", "string", type("string"), "the export or character file imported"},
             {"slot", "integer", Json{{"type", "integer"}, {"minimum", 1}, {"maximum", 6}},
              "the slot"},
             {"name", "string", type("string"), "the name the slot held before"},
             {"changed", "boolean", type("boolean"), "the save file was written"},
             {"changes", "array of changes", list_of("change"), "the character's changes"},
             {"position", "array of changes", list_of("change"),
              "the position's changes, when the export gives the position"},
         }},
        {"dry_run",
         "veldrin --dry-run --json",
         {
             {"format", "string", format_key(), "\"veldrin/1\""},
             {"file", "string", type("string"), "the save file"},
             {"written", "boolean", Json{{"const", false}}, "false: a dry run writes nothing"},
             {"identical", "boolean", type("boolean"), "the run would change nothing"},
             {"characters", "array of character changes", list_of("character_changes"),
              "the changes the run would make"},
             {"position", "array of changes", list_of("change"), "the position's changes"},
             {"unnamed_bytes", "integer", count(), "bytes it would change that no field names"},
         }},
        {"restore_copy",
         "a copy (in copies)",
         {
             {"number", "integer", count(), "the number to give --restore"},
             {"kind", "string", Json{{"enum", {"copy", "state"}}},
              "copy: a backup copy NAME.BAK .. NAME.BAK.4; state: a kept state of the file"},
             {"file", "string", type("string"), "where it is kept"},
             {"time", "string", local_time(),
              "its modification time, ISO 8601 local time with the offset"},
             {"restorable", "boolean", type("boolean"), "it can be put back"},
             {"reason", "string", type("string"), "why it cannot be put back", false},
             {"identical", "boolean", type("boolean"), "it holds what the file holds now", false},
             {"differing_fields", "integer", count(), "named fields that differ from the file now",
              false},
             {"unnamed_bytes", "integer", count(), "other bytes that differ", false},
             {"names", "array of strings", Json{{"type", "array"}, {"items", type("string")}},
              "the party's names in it, or the character's", false},
         },
         true},
        {"restore_list",
         "veldrin --restore --json FILE",
         {
             {"format", "string", format_key(), "\"veldrin/1\""},
             {"file", "string", type("string"), "the file"},
             {"copies", "array of copies", list_of("restore_copy"), "newest first"},
         }},
        {"restore",
         "veldrin --restore --json FILE N",
         {
             {"format", "string", format_key(), "\"veldrin/1\""},
             {"file", "string", type("string"), "the file"},
             {"copy", "integer", count(), "the number put back"},
             {"from", "string", type("string"), "where it was kept"},
             {"written", "boolean", type("boolean"),
              "the file was written (false: it held that already)"},
             {"says", "string", type("string"), "the line the text output gives"},
         }},
        {"watch",
         "veldrin --watch --json, one object a line for each save noticed",
         {
             {"format", "string", format_key(), "\"veldrin/1\""},
             {"time", "string", local_time(),
              "when the save was noticed, ISO 8601 local time with the offset"},
             {"file", "string", type("string"), "the save file"},
             {"characters", "array of character changes", list_of("character_changes"),
              "what changed, by character, keys as --diff --json names them"},
             {"position", "array of changes", list_of("change"), "the position's changes"},
             {"unnamed_bytes", "integer", count(), "bytes that changed and no field names"},
         }},
        {"get",
         "veldrin --get --json",
         {
             {"format", "string", format_key(), "\"veldrin/1\""},
             {"file", "string", type("string"), "the file read"},
             {"slot", "integer", Json{{"type", "integer"}, {"minimum", 1}, {"maximum", 6}},
              "the slot"},
             {"values", "object",
              Json{{"type", "object"},
                   {"additionalProperties", Json{{"type", {"integer", "string", "null"}}}}},
              "each key asked, as --set and --get spell it (strength, items[3].charges, "
              "spells[17], race_name, position.x), with its value: a number, the name's text, "
              "or null for a number past its table of names"},
         }},
        {"watch_problem",
         "veldrin --watch --json, a line for a file gone missing or no save file",
         {
             {"format", "string", format_key(), "\"veldrin/1\""},
             {"time", "string", local_time(), "when it was noticed"},
             {"file", "string", type("string"), "the save file"},
             {"problem", "string", type("string"), "what is wrong with it"},
         }},
    };
    return objects;
}

// Makes a closed object schema: a key outside the table makes a document invalid, while an
// optional one may be absent. For check, slot is listed under properties but not under required,
// so a result without a slot passes.
Json object_schema(const OutputObject& o) {
    // Both start as explicit empty containers because a default Json is null, and an object whose
    // keys are all optional would then get null where the schema needs an array.
    Json properties = Json::object(), required = Json::array();
    for (const OutputKey& k : o.keys) {
        Json schema = k.schema;
        schema["description"] = k.meaning;
        properties[k.key] = std::move(schema);
        if (k.required) required.push_back(k.key);
    }
    return Json{{"description", o.title},
                {"type", "object"},
                {"required", required},
                {"properties", properties},
                {"additionalProperties", false}};
}

// Roff text broken at blanks into lines of at most 80 bytes, so that the page
// reads well as source too; a line that would begin with a control character
// is guarded.
std::string filled(std::string_view text) {
    constexpr std::size_t kWidth = 80;
    std::string out;
    std::string line;
    // Writes out the line gathered so far and starts a new one. An empty line writes nothing,
    // since a blank line in roff input would show as a gap in the paragraph.
    auto end_line = [&] {
        if (line.empty()) return;
        // The zero-width \& keeps roff from taking the line for a request: a wrapped word such as
        // ".BAK" would otherwise be read as a macro name and vanish from the page.
        if (line[0] == '.' || line[0] == '\'') line.insert(0, "\\&");
        out += line + "\n";
        line.clear();
    };
    std::size_t start = 0;
    // Also runs when start equals the size, which covers empty text and a blank at the end; end +
    // 1 then passes the size and stops the loop.
    while (start <= text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view word = text.substr(start, end - start);
        // The 1 is the blank between the words: 75 bytes and a word of 4 make 80 and stay
        // together, while a word of 5 makes 81 and moves down. A word longer than the width gets a
        // line to itself, unbroken.
        if (!line.empty() && line.size() + 1 + word.size() > kWidth) end_line();
        if (!word.empty()) {
            if (!line.empty()) line += ' ';
            line += word;
        }
        start = end + 1;
    }
    end_line();
    return out;
}

}  // namespace

// Defines the export document and the table's objects, and offers those that stand alone in oneOf.
// That keyword wants exactly one match, so no two of them may accept the same document: one has to
// require a key the other forbids, as watch_problem does with problem.
Json json_schema() {
    Json defs = Json::object();
    defs["export"] = export_schema();
    Json one_of = Json::array({ref("export")});
    for (const OutputObject& o : output_objects()) {
        defs[o.name] = object_schema(o);
        if (!o.part) one_of.push_back(ref(o.name));
    }
    return Json{{"$schema", "https://json-schema.org/draft/2020-12/schema"},
                {"$id", "veldrin-1.schema.json"},
                {"title", "veldrin JSON format 1"},
                {"description", "every JSON text veldrin prints or reads, each one of these"},
                {"oneOf", one_of},
                {"$defs", defs}};
}

// Lists the fixed keys by hand and takes the rest from the layout. The order is the one the page
// shows: the document's own keys, the members of a character, its record, then the position.
std::vector<JsonKey> json_keys() {
    std::vector<JsonKey> keys = {
        {"format", "string", "\"veldrin/1\"", "the format and its version"},
        {"file", "string", "", "read-only: the file the document was made of"},
        {"kind", "string", "", "read-only: \"save file\", \"character file\" or \"export\""},
        {"party_count", "integer", "0..6",
         "read-only: the slots whose names pass the name check (save files)"},
        {"characters", "array of objects", "", "the characters, each with its slot"},
        {"characters[].slot", "integer or null", "1..6",
         "read-only: the slot, null for a character file"},
        {"characters[].holds_character", "boolean", "",
         "read-only: the name passes the name check"},
    };
    add_fields(keys, "characters[].", layout::kCharacterFields);
    // Two hex digits for each byte: 584 * 2 = 1168, the same length that the pattern in
    // export_schema() demands.
    keys.push_back({"characters[].record", "string", "1168 hex digits",
                    "the whole 584-byte record; the keys above override it"});
    keys.push_back({"position", "object", "", "read-only: the party's position (save files)"});
    add_fields(keys, "position.", layout::kPositionFields);
    return keys;
}

// Walks the same layout tables as add_fields(), but builds nested schema in place of flat paths.
// Number fields get their storable limits; the safe ranges do not appear as bounds, so a value
// outside them still fits.
Json export_schema() {
    Json character_properties = Json::object();
    character_properties["slot"] = {{"type", {"integer", "null"}}, {"minimum", 1}, {"maximum", 6}};
    character_properties["holds_character"] = {{"type", "boolean"}};
    for (const Field& f : layout::kCharacterFields) {
        const std::string id(f.id);
        switch (f.kind) {
            case Kind::kText:
                // JSON Schema counts characters, not bytes, so 8 characters from U+0080..U+00FF
                // fit although they take 16 bytes in UTF-8.
                character_properties[id] = {{"type", "string"}, {"maxLength", 8}};
                break;
            case Kind::kSpellBits:
                character_properties[id] = {
                    {"type", "array"},
                    {"uniqueItems", true},
                    {"items", {{"type", "integer"}, {"minimum", 0}, {"maximum", f.count - 1}}}};
                character_properties["spell_names"] = {{"type", "array"},
                                                       {"items", {{"type", "string"}}}};
                break;
            case Kind::kInventory: {
                Json entry = Json::object();
                // The members get no required list, so an entry that gives just some of them fits
                // the schema.
                for (const Field& m : layout::kInventoryMembers) {
                    entry[std::string(m.id)] = integer_schema(m);
                    if (m.kind == Kind::kItemNumber) entry["description"] = {{"type", "string"}};
                }
                // Equal minItems and maxItems fix the length, so a list with an entry too few or
                // too many does not fit.
                character_properties[id] = {
                    {"type", "array"},
                    {"minItems", f.count},
                    {"maxItems", f.count},
                    {"items",
                     {{"type", "object"}, {"properties", entry}, {"additionalProperties", false}}}};
                break;
            }
            default:
                character_properties[id] = integer_schema(f);
                if (f.kind == Kind::kNameTable) character_properties[id + "_name"] = name_schema(f);
        }
        // A field without a meaning of its own gets no description; the screen label does not step
        // in here as it does in meaning_of().
        if (!f.meaning.empty() && character_properties[id].is_object()) {
            character_properties[id]["description"] = std::string(f.meaning);
        }
    }
    character_properties["record"] = {{"type", "string"}, {"pattern", "^[0-9a-fA-F]{1168}$"}};
    Json position_properties = Json::object();
    for (const Field& f : layout::kPositionFields) {
        position_properties[std::string(f.id)] = integer_schema(f);
        if (f.kind == Kind::kNameTable)
            position_properties[std::string(f.id) + "_name"] = name_schema(f);
    }
    // A character may leave out its field keys because its record is required, but position has no
    // record here, so each of its numbers is. The _name keys stay optional.
    Json required_position = Json::array();
    for (const Field& f : layout::kPositionFields) required_position.push_back(std::string(f.id));
    // Position is not required, since a character file has none. The objects are closed at each
    // level, down to the inventory entries, so a misspelt key does not fit instead of being passed
    // over.
    return Json{{"description", "--show --json, --export: a file's characters and position"},
                {"type", "object"},
                {"required", {"format", "characters"}},
                {"additionalProperties", false},
                {"properties",
                 {{"format", {{"const", kJsonFormat}}},
                  {"file", {{"type", "string"}}},
                  {"kind", {{"enum", {"save file", "character file", "export"}}}},
                  {"party_count", {{"type", "integer"}, {"minimum", 0}, {"maximum", 6}}},
                  {"characters",
                   {{"type", "array"},
                    {"items",
                     {{"type", "object"},
                      {"required", {"record"}},
                      {"properties", character_properties},
                      {"additionalProperties", false}}}}},
                  {"position",
                   {{"type", "object"},
                    {"required", required_position},
                    {"properties", position_properties},
                    {"additionalProperties", false}}}}}};
}

// Joins fixed roff text with two generated sections, KEYS from json_keys() and OTHER OBJECTS from
// output_objects(). The fixed text is escaped and broken by hand; roff_escape() or filled() would
// spoil its font changes and requests. The date and version are joined to their neighbours at
// compile time, so both macros must expand to string literals.
std::string json_manual_page() {
    std::string page =
        ".\\\" Made by the json_reference tool from the record layout; edit the layout, not this.\n"
        ".TH VELDRIN-JSON 5 " VELDRIN_RELEASE_DATE " \"veldrin " VELDRIN_VERSION
        "\" \"File formats\"\n"
        ".SH NAME\n"
        "veldrin-json \\- the JSON format of veldrin's characters, format 1\n"
        ".SH DESCRIPTION\n"
        "\\fBveldrin \\-\\-show \\-\\-json\\fR and \\fBveldrin \\-\\-export\\fR write one JSON\n"
        "object of this form, for a save file and for a character file alike;\n"
        "\\fBveldrin \\-\\-import\\fR and \\fBveldrin \\-\\-diff\\fR read it back.\n"
        "Keys are stable identifiers that never change with a screen's label.\n"
        "Numbers are always numbers; the names of race, gender, class and facing stand\n"
        "beside them as read-only keys (\\fBrace_name\\fR), which an import checks against\n"
        "the number and never takes a value from.\n"
        "The whole record goes along in hex (\\fBrecord\\fR): an import starts from it and\n"
        "lets the other keys override it, so that bytes no key names come back too.\n"
        "An import refuses a key given twice, a key it does not know (naming the nearest\n"
        "one it knows), a name that disagrees with its number and a value its field's\n"
        "bytes cannot hold (the range given with each key below).\n"
        "Within that range it takes any value; \\fBveldrin \\-\\-check\\fR holds values to\n"
        "the narrower ranges of safe editing (STRENGTH 0 to 19) and names those outside.\n"
        "A reader takes a UTF\\-8 byte order mark in front of the text, and refuses a\n"
        "JSON text that is not an object, arrays and objects nested more than " +
        std::to_string(kMaxJsonDepth) +
        " deep,\n"
        "and a number that is not a whole number by its spelling: 18.5 and 1e\\-400 are\n"
        "refused, 1e1, 18.0 and \\-0 are the whole numbers they spell.\n"
        "The JSON Schema of the format is installed as\n"
        ".IR share/veldrin/veldrin\\-1.schema.json ;\n"
        "it describes every JSON text veldrin prints: this one and those under\n"
        "OTHER OBJECTS.\n"
        ".SH KEYS\n"
        "A key \\fIa\\fB[].\\fIb\\fR is key \\fIb\\fR of each element of the list \\fIa\\fR.\n";
    for (const JsonKey& k : json_keys()) {
        // Escaping comes before filling, so the width counts the escapes and an inserted \& is not
        // escaped itself. For party_count the text becomes "integer, 0..6: read\-only: the slots
        // whose names pass the name check (save files).", which breaks before "files)." because
        // the line would reach 82 bytes.
        std::string text = roff_escape(k.type);
        if (!k.range.empty()) text += ", " + roff_escape(k.range);
        text += ": " + roff_escape(k.meaning) + ".";
        // The path stays outside filled() because .B takes its text from the same line.
        page += ".TP\n.B " + roff_escape(k.path) + "\n" + filled(text);
    }
    page +=
        ".SH OTHER OBJECTS\n"
        "Each command's \\fB\\-\\-json\\fR prints one object of its own, with\n"
        "\\fBformat\\fR first.\n"
        "Keys marked \\fIoptional\\fR appear only where they apply.\n";
    for (const OutputObject& o : output_objects()) {
        page += ".SS " + roff_escape(o.title) + "\n";
        for (const OutputKey& k : o.keys) {
            // The optional slot of check comes out as "integer, optional: the slot checked, when
            // one was named."
            page += ".TP\n.B " + roff_escape(k.key) + "\n" +
                    filled(roff_escape(k.type) + (k.required ? "" : ", optional") + ": " +
                           roff_escape(k.meaning) + ".");
        }
    }
    // The .nf request keeps the two commands on lines of their own; without it roff would run them
    // together.
    page +=
        ".SH EXAMPLES\n"
        ".nf\n"
        "jq '.characters[].items[0].charges' party.json\n"
        "jq '.characters[] | .race + 1' party.json\n"
        ".fi\n"
        ".SH SEE ALSO\n"
        ".BR veldrin (1)\n";
    return page;
}

}  // namespace vd
