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

std::string range_of(const Field& f) {
    const layout::Range r = layout::storable_range(f);
    return std::to_string(r.low) + ".." + std::to_string(r.high);
}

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

Json name_schema(const Field& f) {
    Json names = Json::array();
    for (const std::string_view n : layout::names_of(f.names)) names.push_back(std::string(n));
    names.push_back(nullptr);
    return Json{{"enum", names}, {"description", "read-only: the name of " + std::string(f.id)}};
}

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
                keys.push_back(
                    {prefix + "spell_names", "array of strings", "",
                     "read-only: the names of the spells known, in the order of spells"});
                break;
            case Kind::kInventory:
                keys.push_back({path, "array of " + std::to_string(f.count) + " objects", "",
                                f.meaning.empty() ? "" : std::string(f.meaning)});
                for (const Field& m : layout::kInventoryMembers) {
                    keys.push_back({path + "[]." + std::string(m.id), "integer", range_of(m),
                                    std::string(m.meaning)});
                    if (m.kind == Kind::kItemNumber) {
                        keys.push_back({path + "[].description", "string", "",
                                        "read-only: the item's row of the item catalogue"});
                    }
                }
                break;
            default:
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

std::string roff_escape(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Roff text broken at blanks into lines of at most 80 bytes, so that the page
// reads well as source too; a line that would begin with a control character
// is guarded.
std::string filled(std::string_view text) {
    constexpr std::size_t kWidth = 80;
    std::string out;
    std::string line;
    auto end_line = [&] {
        if (line.empty()) return;
        if (line[0] == '.' || line[0] == '\'') line.insert(0, "\\&");
        out += line + "\n";
        line.clear();
    };
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view word = text.substr(start, end - start);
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
    keys.push_back({"characters[].record", "string", "1168 hex digits",
                    "the whole 584-byte record; the keys above override it"});
    keys.push_back({"position", "object", "", "read-only: the party's position (save files)"});
    add_fields(keys, "position.", layout::kPositionFields);
    return keys;
}

// veldrin --get --json: the values asked for, by the keys --set and --get take.
Json get_values_schema() {
    return Json{{"description", "veldrin --get --json"},
                {"type", "object"},
                {"required", {"format", "file", "slot", "values"}},
                {"additionalProperties", false},
                {"properties",
                 {{"format", {{"const", kJsonFormat}}},
                  {"file", {{"type", "string"}}},
                  {"slot", {{"type", "integer"}, {"minimum", 1}, {"maximum", 6}}},
                  {"values",
                   {{"type", "object"},
                    {"description",
                     "each key asked (strength, items[3].charges, spells[17], race_name, "
                     "position.x) with its value: a number, the name's text, or null for a "
                     "number past its table of names"},
                    {"additionalProperties", {{"type", {"integer", "string", "null"}}}}}}}}};
}

Json json_schema() {
    Json character_properties = Json::object();
    character_properties["slot"] = {{"type", {"integer", "null"}}, {"minimum", 1}, {"maximum", 6}};
    character_properties["holds_character"] = {{"type", "boolean"}};
    for (const Field& f : layout::kCharacterFields) {
        const std::string id(f.id);
        switch (f.kind) {
            case Kind::kText:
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
                for (const Field& m : layout::kInventoryMembers) {
                    entry[std::string(m.id)] = integer_schema(m);
                    if (m.kind == Kind::kItemNumber) entry["description"] = {{"type", "string"}};
                }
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
    Json required_position = Json::array();
    for (const Field& f : layout::kPositionFields) required_position.push_back(std::string(f.id));
    return Json{{"$schema", "https://json-schema.org/draft/2020-12/schema"},
                {"$id", "veldrin-1.schema.json"},
                {"title", "veldrin JSON format 1"},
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
                    {"additionalProperties", false}}}}},
                {"$defs", {{"get", get_values_schema()}}}};
}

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
        "The JSON Schema of the format is installed as\n"
        ".IR share/veldrin/veldrin\\-1.schema.json .\n"
        ".SH KEYS\n"
        "A key \\fIa\\fB[].\\fIb\\fR is key \\fIb\\fR of each element of the list \\fIa\\fR.\n";
    for (const JsonKey& k : json_keys()) {
        std::string text = roff_escape(k.type);
        if (!k.range.empty()) text += ", " + roff_escape(k.range);
        text += ": " + roff_escape(k.meaning) + ".";
        page += ".TP\n.B " + roff_escape(k.path) + "\n" + filled(text);
    }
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
