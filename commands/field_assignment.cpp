/*
 * Maps the keys a user types to fields of the character and position records, and reads or sets
 * values through them. A table of keys is built once from the layout, and find_field_key looks
 * spellings up in it. For setting, read_assignments splits and checks the words without touching a
 * record, then apply_assignments works on copies of both records and hands them back when
 * everything has passed. For reading, key_text and key_json take a key already found and the
 * record it belongs to.
 */
#include "commands/field_assignment.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <set>

#include "model/inspected_file.h"
#include "model/record_layout.h"

namespace vd {

namespace {

constexpr std::string_view kPositionPrefix = "position.";
constexpr std::string_view kNameSuffix = "_name";
constexpr std::string_view kDescriptionMember = "description";

std::string in_quotes(std::string_view text) {
    return "\"" + printable(text) + "\"";
}

bool has_names(layout::FieldRef f) {
    return f.field->names != layout::Names::kNone;
}
bool is_name(layout::FieldRef f) {
    return f.field->kind == layout::Kind::kText;
}
bool is_item(layout::FieldRef f) {
    return f.field->kind == layout::Kind::kItemNumber;
}
// An empty table entry and a number past the table both come back as nothing, which key_text shows
// as an empty string and key_json as null.
std::optional<std::string> name_of_value(layout::FieldRef f, std::int64_t value) {
    const std::string_view name = layout::value_name(f.field->names, value);
    if (name.empty()) return std::nullopt;
    return std::string(name);
}

// Every key by its spelling, made from the layout's own keys.
struct KeyTable {
    // std::less<> lets find take a string_view without making a string of it first.
    std::map<std::string, FieldKey, std::less<>> keys;
    std::vector<std::string> spellings;  // in the view's order, for hints

    // The spelling is copied into the list and into the map's key before the rest is moved. Should
    // two fields share a spelling, the map keeps the one added first.
    void add(FieldKey key) {
        spellings.push_back(key.key);
        keys.emplace(key.key, std::move(key));
    }
    // One field can give several keys: its value, the name beside a coded number, and for an item
    // number the description. All of them carry the same field, and the part tells them apart.
    void add_fields(std::span<const layout::FieldRef> fields, std::string_view prefix,
                    bool position) {
        for (const layout::FieldRef f : fields) {
            const std::string key = std::string(prefix) + layout::field_key(f);
            add({key, f, position, FieldKey::Part::kValue});
            if (has_names(f)) {
                add({key + std::string(kNameSuffix), f, position, FieldKey::Part::kName});
            }
            if (is_item(f)) {
                // The description replaces the last member of the item's key: in items[3].item the
                // last dot is at 8, so the first 9 characters stay and the result is
                // items[3].description.
                add({key.substr(0, key.rfind('.') + 1) + std::string(kDescriptionMember), f,
                     position, FieldKey::Part::kDescription});
            }
        }
    }
};

// Built at the first call and kept until the program ends, so references into it, such as the one
// field_keys returns, stay good. The prefix keeps position keys from meeting a character key of
// the same name.
const KeyTable& key_table() {
    static const KeyTable table = [] {
        KeyTable t;
        t.add_fields(character_fields(), "", false);
        t.add_fields(position_record_fields(), kPositionPrefix, true);
        return t;
    }();
    return table;
}

std::string names_list(layout::FieldRef f) {
    std::string list;
    for (const std::string_view n : layout::names_of(f.field->names)) {
        list += (list.empty() ? "" : ", ") + std::string(n);
    }
    return list;
}

// The place in the table is the number: the third name gives 2. Case is ignored, but the lengths
// must match, so the beginning of a name is not enough. The casts are needed because tolower is
// undefined for negative char values.
std::optional<std::int64_t> name_number(layout::FieldRef f, std::string_view name) {
    const std::span<const std::string_view> names = layout::names_of(f.field->names);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (std::equal(name.begin(), name.end(), names[i].begin(), names[i].end(),
                       [](char a, char b) {
                           return std::tolower(static_cast<unsigned char>(a)) ==
                                  std::tolower(static_cast<unsigned char>(b));
                       })) {
            return static_cast<std::int64_t>(i);
        }
    }
    return std::nullopt;
}

std::string range_text(layout::Range r) {
    return std::to_string(r.low) + ".." + std::to_string(r.high);
}

// A whole number in decimal inside the field's range.
bool read_number(const Assignment& a, std::int64_t* out, std::string* error) {
    // The limits come from what the field can store, and both refusals quote them. The output is
    // set on success alone.
    const layout::Range r = layout::storable_range(*a.key.field.field);
    const std::string& text = a.value;
    std::int64_t n = 0;
    const char* end = text.data() + text.size();
    // from_chars takes neither leading blanks nor a plus sign. When a number overflows, it still
    // moves past all the digits, so twenty nines are refused as out of range and not as "no
    // number".
    const auto [stop, failure] = std::from_chars(text.data(), end, n);
    const bool digits_only = !text.empty() && stop == end &&
                             std::all_of(text.begin() + (text[0] == '-'), text.end(),
                                         [](char c) { return c >= '0' && c <= '9'; });
    if (!digits_only || (failure != std::errc() && failure != std::errc::result_out_of_range)) {
        *error = a.key.key + ": " +
                 (text.empty() ? std::string("no value") : in_quotes(text) + " is no number") +
                 ": give a whole number in " + range_text(r);
        return false;
    }
    // The overflow is tested first because from_chars then leaves n at 0, which may well lie
    // inside the range.
    if (failure == std::errc::result_out_of_range || !r.contains(n)) {
        *error =
            a.key.key + ": " + printable(text) + " is out of the field's range " + range_text(r);
        return false;
    }
    *out = n;
    return true;
}

// Writes the name into the record's bytes at the field's offset. A name as long as the field fills
// it with no NUL at the end; one byte more is refused, not cut short.
bool set_name(const Assignment& a, CharacterRecord* record, std::string* error) {
    const std::string& name = a.value;
    const layout::Field& field = *a.key.field.field;
    const auto width = static_cast<std::size_t>(field.width);
    if (name.size() > width) {
        *error = a.key.key + ": " + in_quotes(name) + " is longer than " + std::to_string(width) +
                 " characters";
        return false;
    }
    if (name == record_name(*record)) return true;  // the bytes after the NUL stay
    std::copy(name.begin(), name.end(),
              record->begin() + static_cast<std::ptrdiff_t>(field.offset));
    // One NUL ends a shorter name: six letters put it at offset + 6. Bytes further on keep their
    // old contents.
    if (name.size() < width) (*record)[field.offset + name.size()] = 0;
    return true;
}

}  // namespace

const std::vector<std::string>& field_keys() {
    return key_table().spellings;
}

// An exact match wins. Failing that, the key is tried with the position prefix, so x suggests
// position.x, before the nearest spelling is looked for among all keys. The error is written only
// when nothing is found.
std::optional<FieldKey> find_field_key(std::string_view key, std::string* error) {
    const KeyTable& table = key_table();
    const auto found = table.keys.find(key);
    if (found != table.keys.end()) return found->second;
    std::string hint;
    const std::string in_position = std::string(kPositionPrefix) + std::string(key);
    if (table.keys.count(in_position)) {
        hint = " (did you mean \"" + in_position + "\"?)";
    } else {
        hint = nearest_key_hint(key, table.spellings);
    }
    *error = in_quotes(key) + " is no key of a character or the position" + hint +
             "; veldrin-json(5) lists the keys";
    return std::nullopt;
}

// The part decides first, since a name or a description shares its field with the number beside
// it. Only a value key goes on to the text of the name or the plain number.
std::string key_text(const FieldKey& key, ByteView record) {
    const layout::FieldRef f = key.field;
    const std::int64_t value = layout::get_value(f, record);
    switch (key.part) {
        case FieldKey::Part::kName:
            return name_of_value(f, value).value_or("");
        case FieldKey::Part::kDescription:
            return printable(item_description(value));
        case FieldKey::Part::kValue:
            break;
    }
    if (is_name(f)) return printable(field_name_text(record));
    return std::to_string(value);
}

Json key_json(const FieldKey& key, ByteView record) {
    const layout::FieldRef f = key.field;
    const std::int64_t value = layout::get_value(f, record);
    switch (key.part) {
        case FieldKey::Part::kName: {
            const std::optional<std::string> name = name_of_value(f, value);
            return name ? Json(*name) : Json(nullptr);
        }
        case FieldKey::Part::kDescription:
            return printable(item_description(value));
        case FieldKey::Part::kValue:
            break;
    }
    if (is_name(f)) {
        // As an export writes it: each byte above 127 as the code point of its number.
        CharacterRecord r{};
        // Copies a whole character record, so the view given for the name key must be at least
        // that long.
        std::copy(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(r.size()),
                  r.begin());
        // The character is exported whole and its name picked out, so that --get and an export
        // cannot spell it differently.
        return character_json(r, -1, false)["name"];
    }
    return value;
}

// The slot is used without a test for null, and so is the position: get_command checks both before
// it calls here.
Json get_json(const InspectedFile& file, int slot, const std::vector<FieldKey>& keys) {
    const InspectedSlot& s = *find_slot(file, slot);
    Json values = Json::object();
    for (const FieldKey& k : keys) {
        // A key asked for twice appears once, as the second value is stored over the first.
        values[k.key] = k.in_position ? key_json(k, *file.position) : key_json(k, s.record);
    }
    Json out = Json::object();
    out["format"] = kJsonFormat;
    out["file"] = printable(file.path);
    out["slot"] = slot + 1;
    out["values"] = std::move(values);
    return out;
}

// The result is built aside and handed over at the end, so a refused word leaves the caller's list
// as it was.
bool read_assignments(const std::vector<std::string>& words, std::vector<Assignment>* out,
                      std::string* error) {
    std::vector<Assignment> result;
    std::set<std::string> given;
    for (const std::string& word : words) {
        // The first equals sign splits the word, and later ones belong to the value: name=A=B sets
        // the name to A=B. An empty value passes here; for a number, read_number refuses it later.
        const std::size_t equals = word.find('=');
        if (equals == std::string::npos) {
            *error = in_quotes(word) + " sets nothing: write KEY=VALUE, as strength=18";
            return false;
        }
        const std::string key = word.substr(0, equals);
        const std::optional<FieldKey> found = find_field_key(key, error);
        if (!found) return false;
        // Repeats are told by spelling, so race and race_name may stand together. Whether those
        // two agree is settled in apply_assignments.
        if (!given.insert(key).second) {
            *error = in_quotes(key) + " is given twice; each key may be given once";
            return false;
        }
        if (found->part == FieldKey::Part::kDescription) {
            *error = key + ": the description is only shown beside the item number: set " +
                     found->key.substr(0, found->key.rfind('.') + 1) + "item";
            return false;
        }
        result.push_back({*found, word.substr(equals + 1)});
    }
    *out = std::move(result);
    return true;
}

bool apply_assignments(const std::vector<Assignment>& assignments, CharacterRecord* record,
                       PositionRecord* position, std::string* error) {
    // All changes go to these copies. A refusal at any later step returns before they are copied
    // back, which is what makes the whole set apply or not at all.
    CharacterRecord r = *record;
    PositionRecord p = *position;
    // The views look into the copies, so the second pass reads the numbers the first pass has just
    // set.
    const auto bytes_of = [&](const FieldKey& k) {
        return k.in_position ? ByteSpan(p.data(), p.size()) : ByteSpan(r.data(), r.size());
    };
    const auto given = [&](layout::FieldRef f) {
        return std::any_of(assignments.begin(), assignments.end(), [&](const Assignment& a) {
            return a.key.field == f && a.key.part == FieldKey::Part::kValue;
        });
    };
    // Numbers and the character's name go in before any name beside a number is looked at. The
    // order of the words therefore does not matter: race_name first or race first gives the same
    // result.
    for (const Assignment& a : assignments) {
        if (a.key.part != FieldKey::Part::kValue) continue;
        if (is_name(a.key.field)) {
            if (!set_name(a, &r, error)) return false;
            continue;
        }
        std::int64_t n = 0;
        if (!read_number(a, &n, error)) return false;
        layout::set_value(a.key.field, bytes_of(a.key), n);
    }
    for (const Assignment& a : assignments) {
        if (a.key.part != FieldKey::Part::kName) continue;
        const layout::FieldRef f = a.key.field;
        const std::string id(f.field->id);
        const std::optional<std::int64_t> named = name_number(f, a.value);
        if (!named) {
            *error = a.key.key + ": " + in_quotes(a.value) + " names no " + id + " (" +
                     names_list(f) + ")";
            return false;
        }
        const std::int64_t value = layout::get_value(f, bytes_of(a.key));
        // With no number given, the name sets it: the third name of the table stores 2. With a
        // number given too, nothing more is written and the two must agree, so the third name
        // beside a 1 is refused.
        if (!given(f)) {
            layout::set_value(f, bytes_of(a.key), *named);
        } else if (*named != value) {
            const std::optional<std::string> name = name_of_value(f, value);
            *error = a.key.key + ": " + in_quotes(a.value) + " does not name " + id + " " +
                     std::to_string(value) + (name ? " (" + *name + ")" : " (it has no name)") +
                     ": give one of them, or both agreeing";
            return false;
        }
    }
    *record = r;
    *position = p;
    return true;
}

// Uses the same name check as an import. The reason tells an empty name from one that has text but
// does not pass.
std::optional<std::string> unfit_name(const CharacterRecord& record) {
    if (name_holds_character(record)) return std::nullopt;
    const std::string character_name = record_name(record);
    return "name: " +
           (character_name.empty()
                ? std::string("is empty")
                : in_quotes(character_name) + " is not taken for a character's name") +
           ", so the slot would count as empty; give it a name of letters, digits and punctuation";
}

}  // namespace vd
