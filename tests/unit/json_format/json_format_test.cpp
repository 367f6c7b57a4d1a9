// JSON format 1 held to the record layout: the manual page and the installed
// schema are the ones the layout makes, every key an export writes is in the
// reference and in the schema, exports of any record are valid by the schema,
// and an export read back gives the same record, byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <set>
#include <string>

#include "commands/character_json.h"
#include "commands/diff_json.h"
#include "commands/json_reference.h"
#include "commands/json_writer.h"
#include "model/inspected_file.h"
#include "model/record_layout.h"
#include "tests/support/golden.h"
#include "tests/support/record_offsets.h"

namespace vd {
namespace {

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A record of random bytes whose name passes the name check.
CharacterRecord random_record(std::mt19937& random) {
    CharacterRecord r;
    for (std::uint8_t& b : r) b = static_cast<std::uint8_t>(random());
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ.' 0123456789";
    const std::size_t length = 1 + random() % rec::kNameLength;
    for (std::size_t i = 0; i < length; ++i) r[i] = letters[random() % (letters.size() - 13)];
    if (length < rec::kNameLength) r[length] = 0;
    return r;
}

// Every key path of a document, "characters[].items[].charges" for the
// elements of a list.
void key_paths(const Json& j, const std::string& prefix, std::set<std::string>* out) {
    if (j.is_object()) {
        for (const auto& [key, value] : j.items()) {
            const std::string path = prefix.empty() ? key : prefix + "." + key;
            out->insert(path);
            key_paths(value, path, out);
        }
    } else if (j.is_array()) {
        for (const Json& e : j) key_paths(e, prefix + "[]", out);
    }
}

// The part of JSON Schema that veldrin's schema uses.
bool valid(const Json& value, const Json& schema, const std::string& at, std::string* why) {
    auto fail = [&](const std::string& what) {
        *why = at + ": " + what;
        return false;
    };
    if (schema.contains("const") && value != schema["const"]) return fail("not the constant");
    if (schema.contains("enum") &&
        std::find(schema["enum"].begin(), schema["enum"].end(), value) == schema["enum"].end()) {
        return fail("not one of the enum");
    }
    if (schema.contains("type")) {
        const Json types =
            schema["type"].is_array() ? schema["type"] : Json::array({schema["type"]});
        bool any = false;
        for (const Json& t : types) {
            const std::string type = t;
            any = any || (type == "integer" && (value.is_number_integer())) ||
                  (type == "string" && value.is_string()) ||
                  (type == "boolean" && value.is_boolean()) ||
                  (type == "null" && value.is_null()) || (type == "array" && value.is_array()) ||
                  (type == "object" && value.is_object());
        }
        if (!any) return fail("wrong type " + std::string(value.type_name()));
    }
    if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        if (schema.contains("minimum") && n < schema["minimum"].get<std::int64_t>()) {
            return fail("below the minimum");
        }
        if (schema.contains("maximum") && n > schema["maximum"].get<std::int64_t>()) {
            return fail("above the maximum");
        }
    }
    if (value.is_string()) {
        if (schema.contains("pattern") &&
            !std::regex_match(value.get<std::string>(),
                              std::regex(schema["pattern"].get<std::string>()))) {
            return fail("does not match the pattern");
        }
    }
    if (value.is_array()) {
        if (schema.contains("minItems") && value.size() < schema["minItems"].get<std::size_t>()) {
            return fail("too few items");
        }
        if (schema.contains("maxItems") && value.size() > schema["maxItems"].get<std::size_t>()) {
            return fail("too many items");
        }
        if (schema.contains("uniqueItems")) {
            std::set<std::string> seen;
            for (const Json& e : value) {
                if (!seen.insert(e.dump()).second) return fail("an item twice");
            }
        }
        if (schema.contains("items")) {
            for (std::size_t i = 0; i < value.size(); ++i) {
                if (!valid(value[i], schema["items"], at + "[" + std::to_string(i) + "]", why)) {
                    return false;
                }
            }
        }
    }
    if (value.is_object()) {
        if (schema.contains("required")) {
            for (const Json& k : schema["required"]) {
                if (!value.contains(k.get<std::string>())) return fail("lacks " + k.dump());
            }
        }
        for (const auto& [key, v] : value.items()) {
            if (schema.contains("properties") && schema["properties"].contains(key)) {
                if (!valid(v, schema["properties"][key], at + "." + key, why)) return false;
            } else if (schema.value("additionalProperties", true) == false) {
                return fail("has the key " + key + " the schema does not know");
            }
        }
    }
    return true;
}

InspectedFile save_of(const std::vector<CharacterRecord>& party) {
    std::vector<std::uint8_t> bytes(kPositionGap + kPositionRecordSize + 100 + kPartyBytes, 7);
    for (int s = 0; s < kSlotCount; ++s) {
        std::copy(party[s].begin(), party[s].end(),
                  bytes.end() - static_cast<std::ptrdiff_t>(slot_distance_from_end(s)));
    }
    InspectedFile file;
    std::string error;
    EXPECT_TRUE(inspect_bytes("P.DBS", bytes, &file, &error)) << error;
    return file;
}

// Identifiers are JSON keys for scripts: lower-case ASCII, each used once in
// its table; the labels beside them may change freely.
TEST(JsonFormat, IdentifiersAreStableLowerCaseKeys) {
    for (const std::span<const layout::Field> table :
         {std::span<const layout::Field>(layout::kCharacterFields),
          std::span<const layout::Field>(layout::kInventoryMembers),
          std::span<const layout::Field>(layout::kPositionFields)}) {
        std::set<std::string_view> seen;
        for (const layout::Field& f : table) {
            EXPECT_TRUE(seen.insert(f.id).second) << f.id << " twice";
            EXPECT_TRUE(std::regex_match(std::string(f.id), std::regex("[a-z][a-z0-9_]*"))) << f.id;
        }
    }
}

TEST(JsonFormat, TheManualPageIsTheOneTheLayoutMakes) {
    EXPECT_EQ(read_text(VELDRIN_MANUAL_PAGE), json_manual_page())
        << "man/veldrin-json.5 is out of date: build/default/tools/json_reference/json_reference "
           "--manual > man/veldrin-json.5";
}

TEST(JsonFormat, TheInstalledSchemaIsTheOneTheLayoutMakes) {
    const Json schema = Json::parse(read_text(VELDRIN_JSON_SCHEMA));
    EXPECT_EQ(schema, json_schema());
    const Json& character =
        schema["$defs"]["export"]["properties"]["characters"]["items"]["properties"];
    for (const layout::Field& f : layout::kCharacterFields) {
        ASSERT_TRUE(character.contains(std::string(f.id))) << f.id;
        if (!layout::is_scalar(f)) continue;
        const layout::Range r = layout::storable_range(f);
        EXPECT_EQ(character[std::string(f.id)]["minimum"], r.low) << f.id;
        EXPECT_EQ(character[std::string(f.id)]["maximum"], r.high) << f.id;
    }
    const Json& position = schema["$defs"]["export"]["properties"]["position"]["properties"];
    for (const layout::Field& f : layout::kPositionFields) {
        EXPECT_TRUE(position.contains(std::string(f.id))) << f.id;
    }
}

// --show --json and --export write their text without the document: it is
// the document's own dump, byte for byte, for any record, name and path.
TEST(JsonFormat, TheWrittenTextIsTheDocumentsDump) {
    std::mt19937 random(31);
    for (int round = 0; round < 20; ++round) {
        std::vector<CharacterRecord> party;
        for (int s = 0; s < kSlotCount; ++s) party.push_back(random_record(random));
        // Names of any bytes: controls, quotes, backslashes, the upper half.
        for (std::size_t i = 0; i < rec::kNameLength; ++i) {
            party[round % kSlotCount][i] = static_cast<std::uint8_t>(1 + random() % 255);
        }
        InspectedFile file = save_of(party);
        file.path =
            round % 2 ? "a \"b\"\\c\t\x7f\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80.DBS" : "P.DBS";
        EXPECT_EQ(file_json_text(file, std::nullopt),
                  file_json(file, std::nullopt).dump(2, ' ', true) + "\n");
        const int slot = round % kSlotCount;
        EXPECT_EQ(file_json_text(file, slot), file_json(file, slot).dump(2, ' ', true) + "\n");
    }
}

// --diff --json, --dry-run --json and --watch --json write their changes
// without a document too: the text reads back as one whose dump it is.
TEST(JsonFormat, TheDiffsTextIsTheDocumentsDump) {
    std::mt19937 random(47);
    for (int round = 0; round < 10; ++round) {
        std::vector<CharacterRecord> before, after;
        for (int s = 0; s < kSlotCount; ++s) {
            before.push_back(random_record(random));
            after.push_back(round % 3 == 0 ? before.back() : random_record(random));
        }
        // Names of any bytes on both sides.
        for (std::size_t i = 0; i < rec::kNameLength; ++i) {
            before[round % kSlotCount][i] = static_cast<std::uint8_t>(1 + random() % 255);
            after[round % kSlotCount][i] = static_cast<std::uint8_t>(1 + random() % 255);
        }
        InspectedFile a = save_of(before), b = save_of(after);
        a.path = "OLD.DBS";
        b.path = "a \"b\"\\c\t\x7f\xc3\xa9\xe2\x82\xac.DBS";
        const std::optional<int> slot =
            round % 2 ? std::nullopt : std::optional<int>(round % kSlotCount);
        FileDiff diff;
        std::string error;
        ASSERT_TRUE(diff_files(a, b, slot, &diff, &error)) << error;
        const std::string text = diff_json_text(diff, a, b);
        EXPECT_EQ(text, Json::parse(text).dump(2, ' ', true) + "\n");
        EXPECT_EQ(Json::parse(text)["identical"], diff.identical);
        std::string line;
        JsonWriter one_line(&line, JsonWriter::Layout::kOneLine);
        one_line.open_object();
        write_changes(one_line, diff);
        one_line.close_object();
        EXPECT_EQ(line, Json::parse(line).dump(-1, ' ', true));
    }
}

// The calls of a document of every kind of value, on a writer.
void write_every_kind(JsonWriter& w, const std::string& every_ascii) {
    w.open_object();
    w.key(every_ascii);
    w.text(every_ascii + "\xc2\xa0\xc3\xbf\xe2\x82\xac\xf0\x9f\x98\x80");
    w.key("empty");
    w.open_array();
    w.close_array();
    w.key("nested");
    w.open_array();
    w.open_object();
    w.close_object();
    w.open_object();
    w.key("n");
    w.number(-9223372036854775807LL - 1);
    w.key("t");
    w.boolean(true);
    w.key("f");
    w.boolean(false);
    w.key("z");
    w.null();
    w.close_object();
    w.close_array();
    w.key("spelt");
    w.open_array();
    w.scalar_text("1e+300");
    w.scalar_text("\"x\"");
    w.close_array();
    w.close_object();
}

TEST(JsonFormat, TheWriterEscapesAndIndentsAsTheDump) {
    std::string every_ascii;
    for (int c = 1; c < 0x80; ++c) every_ascii += static_cast<char>(c);
    Json j = Json::object();
    j[every_ascii] = every_ascii + "\xc2\xa0\xc3\xbf\xe2\x82\xac\xf0\x9f\x98\x80";
    j["empty"] = Json::array();
    j["nested"] = Json::array(
        {Json::object(), Json{{"n", INT64_MIN}, {"t", true}, {"f", false}, {"z", nullptr}}});
    j["spelt"] = Json::array({1e300, "x"});
    std::string text;
    JsonWriter indented(&text);
    write_every_kind(indented, every_ascii);
    EXPECT_EQ(text, j.dump(2, ' ', true));
    std::string line;
    JsonWriter one_line(&line, JsonWriter::Layout::kOneLine);
    write_every_kind(one_line, every_ascii);
    EXPECT_EQ(line, j.dump(-1, ' ', true));
}

// The writer passes plain runs several bytes at a time: a character that must
// be escaped is escaped wherever it stands in the run, at each end too.
TEST(JsonFormat, TheWriterEscapesACharacterAtEveryPlaceOfAText) {
    std::vector<std::string> characters;
    for (int c = 0; c < 0x80; ++c) characters.emplace_back(1, static_cast<char>(c));
    for (const char* c : {"\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80"})
        characters.emplace_back(c);
    for (const std::string& c : characters) {
        for (std::size_t at = 0; at <= 17; ++at) {
            const std::string t = std::string(at, 'a') + c + std::string(17 - at, 'z');
            std::string text;
            JsonWriter w(&text);
            w.text(t);
            ASSERT_EQ(text, Json(t).dump(-1, ' ', true)) << static_cast<int>(c[0]) << " at " << at;
        }
    }
}

// Every key an export writes is in the reference and in the schema; every
// key of the reference is written. The list itself is kept as a golden file,
// so that no key changes without the change being seen.
TEST(JsonFormat, EveryKeyIsInTheReferenceAndTheSchema) {
    std::mt19937 random(18);
    std::vector<CharacterRecord> party;
    for (int s = 0; s < kSlotCount; ++s) party.push_back(random_record(random));
    const Json doc = file_json(save_of(party), std::nullopt);
    std::set<std::string> written;
    key_paths(doc, "", &written);
    std::set<std::string> referenced;
    for (const JsonKey& k : json_keys()) referenced.insert(k.path);
    EXPECT_EQ(written, referenced);
    std::string why;
    EXPECT_TRUE(valid(doc, export_schema(), "", &why)) << why;
    std::string list;
    for (const JsonKey& k : json_keys()) list += k.path + "  " + k.type + "  " + k.range + "\n";
    test_support::expect_golden(std::string(VELDRIN_GOLDEN_DIR) + "/keys.txt", list);
}

// A few hundred records of random bytes: each export is valid by the schema
// and reads back as the very same bytes.
TEST(JsonFormat, AnExportReadsBackAsTheSameRecord) {
    std::mt19937 random(584);
    const Json schema = export_schema();
    for (int n = 0; n < 400; ++n) {
        const CharacterRecord record = random_record(random);
        const int slot = n % 7 - 1;
        Json doc = Json::object();
        doc["format"] = kJsonFormat;
        doc["characters"] = Json::array({character_json(record, slot, true)});
        std::string why;
        ASSERT_TRUE(valid(doc, schema, "", &why)) << n << ": " << why;
        ExportDocument back;
        std::string error;
        ASSERT_TRUE(read_export(doc.dump(n % 2 ? 2 : -1), &back, &error)) << n << ": " << error;
        ASSERT_EQ(back.characters.size(), 1u);
        EXPECT_EQ(back.characters[0].slot, slot);
        ASSERT_EQ(back.characters[0].record, record) << n;
    }
}

// The hex is only the base: each key changes its own bytes and no other.
TEST(JsonFormat, AKeyChangesOnlyItsOwnBytes) {
    std::mt19937 random(7);
    const CharacterRecord record = random_record(random);
    for (const layout::Field& f : layout::kCharacterFields) {
        if (!layout::is_scalar(f)) continue;
        Json doc = {{"format", kJsonFormat}, {"characters", {character_json(record, 0, true)}}};
        Json& c = doc["characters"][0];
        const layout::Range r = layout::storable_range(f);
        const std::int64_t value = c[std::string(f.id)] == r.low ? r.high : r.low;
        c[std::string(f.id)] = value;
        c.erase(std::string(f.id) + "_name");
        ExportDocument back;
        std::string error;
        ASSERT_TRUE(read_export(doc.dump(), &back, &error)) << f.id << ": " << error;
        CharacterRecord expected = record;
        layout::set_value(f, expected, value);
        EXPECT_EQ(back.characters[0].record, expected) << f.id;
    }
}

}  // namespace
}  // namespace vd
