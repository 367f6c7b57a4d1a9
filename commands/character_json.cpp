#include "commands/character_json.h"

#include <optional>
#include <set>

#include "commands/named_fields.h"
#include "common/spell_names.h"
#include "model/inspected_file.h"

namespace vd {

namespace {

constexpr const char* kFields = "fields";
constexpr const char* kSpells = "spells";
constexpr const char* kRecord = "record";
// Written for the reader and ignored when read back: the record decides them.
constexpr const char* kInformational[] = {"item descriptions", "slot", "holds character"};

// Name bytes are 8-bit; each becomes the code point of the same number, so
// that any byte survives the trip through JSON text.
std::string bytes_as_utf8(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out.push_back(c);
        } else {
            out.push_back(static_cast<char>(0xC0 | (b >> 6)));
            out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return out;
}

// The JSON library has checked the text is UTF-8; only code points up to 255 are bytes.
std::optional<std::string> utf8_as_bytes(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out.push_back(text[i]);
        } else if ((b == 0xC2 || b == 0xC3) && i + 1 < text.size()) {
            out.push_back(static_cast<char>(((b & 0x03) << 6) |
                                            (static_cast<unsigned char>(text[i + 1]) & 0x3F)));
            ++i;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool fail(std::string* error, const std::string& field, const std::string& reason) {
    *error = field + ": " + reason;
    return false;
}

std::string range_text(const NamedField& f) {
    const ValueRange r = field_range(f);
    return std::to_string(r.low) + ".." + std::to_string(r.high) + " (" + std::to_string(f.width) +
           (f.width == 1 ? " byte)" : " bytes)");
}

bool apply_name(const Json& value, CharacterRecord* record, std::string* error) {
    if (!value.is_string()) return fail(error, "name", "must be a text");
    const std::optional<std::string> bytes = utf8_as_bytes(value.get<std::string>());
    if (!bytes) return fail(error, "name", "holds a character that is no single byte");
    if (*bytes == field_name_text(*record)) return true;
    if (bytes->size() > rec::kNameLength) {
        return fail(error, "name",
                    "is longer than " + std::to_string(rec::kNameLength) + " characters");
    }
    if (bytes->find('\0') != std::string::npos) return fail(error, "name", "holds a NUL");
    CharacterRecord changed = *record;
    // The name ends at its NUL; the bytes after it stay as they were.
    for (std::size_t i = 0; i < bytes->size(); ++i) {
        changed[rec::kName + i] = static_cast<std::uint8_t>((*bytes)[i]);
    }
    if (bytes->size() < rec::kNameLength) changed[rec::kName + bytes->size()] = 0;
    if (!name_holds_character(changed)) {
        return fail(error, "name",
                    bytes->empty() ? "is empty, which would mark the slot as empty"
                                   : "\"" + printable(*bytes) +
                                         "\" is not taken for a name by the name check");
    }
    *record = changed;
    return true;
}

bool apply_number(const NamedField& f, const Json& value, CharacterRecord* record,
                  std::string* error) {
    std::int64_t number = 0;
    if (value.is_string() && f.show != FieldShow::kNumber && f.show != FieldShow::kItem) {
        const std::optional<std::int64_t> n = value_for_name(f.show, value.get<std::string>());
        if (!n)
            return fail(error, f.name,
                        "\"" + printable(value.get<std::string>()) + "\" is no name of this field");
        number = *n;
    } else if (value.is_number_unsigned()) {
        const std::uint64_t u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(field_range(f).high)) {
            return fail(error, f.name, std::to_string(u) + " is out of range " + range_text(f));
        }
        number = static_cast<std::int64_t>(u);
    } else if (value.is_number_integer()) {
        number = value.get<std::int64_t>();
    } else if (value.is_number()) {
        return fail(error, f.name, value.dump() + " is not a whole number");
    } else {
        return fail(error, f.name, "must be a number");
    }
    const ValueRange r = field_range(f);
    if (number < r.low || number > r.high) {
        return fail(error, f.name, std::to_string(number) + " is out of range " + range_text(f));
    }
    set_field_value(f, *record, number);
    return true;
}

bool apply_spells(const Json& value, CharacterRecord* record, std::string* error) {
    if (!value.is_array()) return fail(error, kSpells, "must be a list of spell names");
    std::set<int> known;
    for (const Json& item : value) {
        if (!item.is_string()) return fail(error, kSpells, "must be a list of spell names");
        const int spell = find_spell(item.get<std::string>());
        if (spell < 0) {
            return fail(error, kSpells,
                        "\"" + printable(item.get<std::string>()) + "\" is no spell of the book");
        }
        known.insert(spell);
    }
    for (const NamedField& f : character_fields()) {
        if (f.show == FieldShow::kSpell) set_field_value(f, *record, known.count(f.entry) ? 1 : 0);
    }
    return true;
}

bool read_record_hex(const Json& value, CharacterRecord* record, std::string* error) {
    if (!value.is_string()) return fail(error, kRecord, "must be a text of hex digits");
    const std::string& hex = value.get_ref<const std::string&>();
    if (hex.size() != 2 * kRecordSize) {
        return fail(error, kRecord,
                    "must be " + std::to_string(2 * kRecordSize) + " hex digits (" +
                        std::to_string(kRecordSize) + " bytes), not " + std::to_string(hex.size()) +
                        " characters");
    }
    for (std::size_t i = 0; i < kRecordSize; ++i) {
        const int high = hex_digit(hex[2 * i]), low = hex_digit(hex[2 * i + 1]);
        if (high < 0 || low < 0) {
            return fail(
                error, kRecord,
                "character " + std::to_string(2 * i + (high < 0 ? 1 : 2)) + " is no hex digit");
        }
        (*record)[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return true;
}

bool is_informational(const std::string& key) {
    for (const char* k : kInformational) {
        if (key == k) return true;
    }
    return false;
}

}  // namespace

std::string record_hex(const CharacterRecord& record) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * record.size());
    for (const std::uint8_t b : record) {
        hex.push_back(kDigits[b >> 4]);
        hex.push_back(kDigits[b & 15]);
    }
    return hex;
}

Json character_to_json(const CharacterRecord& record) {
    Json fields = Json::object();
    Json spells = Json::array();
    Json descriptions = Json::object();
    for (const NamedField& f : character_fields()) {
        if (f.show == FieldShow::kText) {
            fields[f.name] = bytes_as_utf8(field_name_text(record));
            continue;
        }
        const std::int64_t value = field_value(f, record);
        if (f.show == FieldShow::kSpell) {
            if (value) spells.push_back(f.name);
            continue;
        }
        if (const std::optional<std::string> name = value_name(f.show, value)) {
            fields[f.name] = *name;
        } else {
            fields[f.name] = value;
        }
        if (f.show == FieldShow::kItem) descriptions[f.name] = printable(item_description(value));
    }
    Json out = Json::object();
    out[kFields] = std::move(fields);
    out[kSpells] = std::move(spells);
    out["item descriptions"] = std::move(descriptions);
    out[kRecord] = record_hex(record);
    return out;
}

Json position_to_json(const PositionRecord& record) {
    Json out = Json::object();
    for (const NamedField& f : position_record_fields()) out[f.name] = field_value(f, record);
    return out;
}

bool character_from_json(std::string_view text, CharacterRecord* record, std::string* error) {
    Json doc;
    try {
        doc = Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {  // a syntax error, or a number too large for any field
        *error = std::string("not valid JSON: ") + e.what();
        return false;
    }
    if (!doc.is_object()) return fail(error, "the file", "must hold one JSON object");
    if (!doc.contains(kRecord)) {
        return fail(error, kRecord, "is missing; it holds the whole record in hex");
    }
    CharacterRecord result{};
    if (!read_record_hex(doc[kRecord], &result, error)) return false;
    for (const auto& [key, value] : doc.items()) {
        if (key == kRecord || is_informational(key)) continue;
        if (key == kSpells) {
            if (!apply_spells(value, &result, error)) return false;
        } else if (key == kFields) {
            if (!value.is_object())
                return fail(error, kFields, "must be an object of named fields");
            for (const auto& [name, field_value_json] : value.items()) {
                const NamedField* f = find_character_field(name);
                if (!f) return fail(error, printable(name), "is no field of a character");
                const bool ok = f->show == FieldShow::kText
                                    ? apply_name(field_value_json, &result, error)
                                    : apply_number(*f, field_value_json, &result, error);
                if (!ok) return false;
            }
        } else {
            return fail(error, printable(key), "is not part of an exported character");
        }
    }
    *record = result;
    return true;
}

}  // namespace vd
