/*
 * Converts character and position records to JSON and back. For writing, the emit_ templates walk
 * the record layout once and send their calls either to JsonTree, which builds a document, or to
 * JsonWriter, which appends text, so both forms agree. For reading, read_export parses the text
 * and lets a Reader check it: each character starts from the bytes in its hex record, and the
 * named fields are then laid over them. Names and descriptions beside numbers are only compared,
 * never stored. The first failure ends the reading with a message, and read_export_file turns a
 * good result into the slots of an InspectedFile.
 */
#include "commands/character_json.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <set>
#include <vector>

#include "commands/json_writer.h"
#include "commands/named_fields.h"
#include "common/spell_names.h"
#include "model/record_layout.h"

namespace vd {

namespace {

using layout::Field;
using layout::Kind;

// Shared by the writing and the reading half, so a changed key changes what is written and what is
// accepted together.
constexpr const char* kRecord = "record";
constexpr const char* kSpellsKey = "spells";
constexpr const char* kSpellNamesKey = "spell_names";
constexpr const char* kItemsKey = "items";
constexpr const char* kDescription = "description";

// Name bytes are 8-bit; each becomes the code point of the same number, so
// that any byte survives the trip through JSON text.
std::string bytes_as_utf8(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out.push_back(c);
        } else {
            // Two bytes are enough for 0x80 to 0xFF: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29
            // = 0xA9.
            out.push_back(static_cast<char>(0xC0 | (b >> 6)));
            out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return out;
}

// The parser has checked the text is UTF-8; only code points up to 255 are bytes.
std::optional<std::string> utf8_as_bytes(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out.push_back(text[i]);
        } else if ((b == 0xC2 || b == 0xC3) && i + 1 < text.size()) {
            // Only the lead bytes 0xC2 and 0xC3 stand for code points 0x80 to 0xFF. The pair 0xC3
            // 0xA9 gives (3 << 6) | 0x29 = 0xE9 again; a higher lead byte means a character that
            // fits no single byte.
            out.push_back(static_cast<char>(((b & 0x03) << 6) |
                                            (static_cast<unsigned char>(text[i + 1]) & 0x3F)));
            ++i;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// Takes both cases of the letters, though record_hex writes small ones, and gives -1 for anything
// else, which callers must test before using the value.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The key of the read-only name beside a number: a field with the id "x" has its name under
// "x_name". Writer and reader both derive it here.
std::string name_key(const Field& f) {
    return std::string(f.id) + "_name";
}

std::string quote_text(std::string_view key) {
    return "\"" + printable(key) + "\"";
}

std::string range_text(layout::Range r) {
    return std::to_string(r.low) + ".." + std::to_string(r.high);
}

// The form of std::equal with both ends given makes texts of different length unequal instead of
// reading past the shorter one. The casts are needed because tolower must not be given a negative
// value.
bool same_ignoring_case(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// Counts the insertions, deletions and replacements that turn a into b, ignoring case. One row is
// enough: before step i it holds the distances from the first i - 1 characters of a to each prefix
// of b. Swapped letters cost two, so "nmae" is 2 away from "name".
std::size_t edit_distance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // The old value must be saved before it is overwritten, as it is the diagonal
            // neighbour of the next column.
            const std::size_t up = row[j];
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// The known key closest to a mistyped one, when one is close enough to be meant.
std::string nearest_hint(std::string_view key, const std::vector<std::string>& known) {
    std::string best;
    std::size_t best_distance = std::string::npos;
    for (const std::string& k : known) {
        const std::size_t d = edit_distance(key, k);
        if (d < best_distance) best_distance = d, best = k;
    }
    // Short keys may be off by 2, longer ones by a third of their length: 5 characters allow 2, 12
    // allow 4. Among equally near keys the first in the list wins, and an empty list gives no hint
    // because best_distance is still npos.
    const std::size_t limit = std::max<std::size_t>(2, key.size() / 3);
    return best_distance <= limit ? " (did you mean \"" + best + "\"?)" : "";
}

// Checks the parts of a parsed export and writes their values into records. Its checking methods
// return false after putting the reason in *error_, which must therefore not be null, and callers
// pass the false straight on. A record may be half written by then, so character and position work
// on a local one and hand it over only at the end.
class Reader {
  public:
    explicit Reader(std::string* error) : error_(error) {}

    // Returns false so that a check can end with "return fail(...)". With an empty where the
    // reason stands alone, without the colon.
    bool fail(const std::string& where, const std::string& why) {
        *error_ = where.empty() ? why : where + ": " + why;
        return false;
    }

    // The list in known serves only the hint; whether a key is accepted has been decided by the
    // caller.
    bool unknown_key(const std::string& where, std::string_view key,
                     const std::vector<std::string>& known, const char* of_what) {
        return fail(where, quote_text(key) + " is no key of " + of_what + nearest_hint(key, known));
    }

    // Who the values being read belong to, for a range failure.
    void reading_character(const Json& c) {
        // Starts afresh, so that a character without a usable slot or name does not inherit those
        // of the one before it.
        context_ = ExportRangeFailure{};
        if (c.contains("slot") && c["slot"].is_number_integer()) {
            const std::int64_t slot = c["slot"].get<std::int64_t>();
            // The document counts slots from 1, the context from 0. A slot outside the range is
            // only left out here; character refuses it later.
            if (slot >= 1 && slot <= kSlotCount) context_.slot = static_cast<int>(slot) - 1;
        }
        if (c.contains("name") && c["name"].is_string()) {
            context_.character = printable(c["name"].get<std::string>());
        }
    }
    void reading_position() {
        context_ = ExportRangeFailure{};
        context_.position = true;
    }

    bool out_of_range(const std::string& key, const Json& v, layout::Range r,
                      const std::string& said) {
        ExportRangeFailure failure = context_;
        // The key as the character or the position names it, without the list's place.
        const std::size_t dot = key.starts_with("characters[") || key.starts_with("position.")
                                    ? key.find('.')
                                    : std::string::npos;
        // Drops the list's place alone: "characters[2].items[3].item" becomes "items[3].item". The
        // same key of a lone character has no such prefix and stays whole, although it contains a
        // dot.
        failure.key = dot == std::string::npos ? key : key.substr(dot + 1);
        failure.value = v;
        failure.low = r.low;
        failure.high = r.high;
        // Kept beside the message so that read_export can hand the key, value and limits to its
        // caller as data.
        range_failure = failure;
        return fail(key, said + " is out of the field's range " + range_text(r));
    }

    // A whole number inside the field's range.
    bool number(const Json& v, const Field& f, const std::string& key, std::int64_t* out) {
        const layout::Range r = layout::storable_range(f);
        if (v.is_number_unsigned()) {
            const std::uint64_t u = v.get<std::uint64_t>();
            // Compared as unsigned before the cast: 18446744073709551615 would otherwise turn into
            // -1 and could pass as a small number.
            if (u > static_cast<std::uint64_t>(r.high)) {
                return out_of_range(key, v, r, std::to_string(u));
            }
            *out = static_cast<std::int64_t>(u);
            return true;
        }
        if (v.is_number_integer()) {
            const std::int64_t n = v.get<std::int64_t>();
            if (!r.contains(n)) return out_of_range(key, v, r, std::to_string(n));
            *out = n;
            return true;
        }
        if (v.is_number_float()) {
            // The parser leaves NaN for a number that is not whole by its spelling.
            const double d = v.get<double>();
            // 100.0 equals its floor and goes on, 2.5 is refused. Infinity equals its floor too,
            // so it is left to the range test below.
            if (std::isnan(d) || d != std::floor(d)) return fail(key, "must be a whole number");
            // Too large for a whole number of the parser: no field holds it.
            if (!std::isfinite(d) || d < static_cast<double>(r.low) ||
                d > static_cast<double>(r.high)) {
                // The range must be settled before the cast that follows, since converting a
                // double that does not fit the integer type is undefined.
                return out_of_range(key, v, r, "the number");
            }
            *out = static_cast<std::int64_t>(d);
            return true;
        }
        return fail(key, "must be a number");
    }

    // A read-only name beside a number must name that number (or be null
    // where the number has no name).
    bool agreeing_name(const Json& v, const Field& f, std::int64_t value, const std::string& key) {
        // A number without a name accepts only null, a named one only its name, in whatever case.
        // The value must be the one already stored in the record, so callers set the numbers
        // first.
        const std::string_view name = layout::value_name(f.names, value);
        if (v.is_null() && name.empty()) return true;
        if (v.is_string() && !name.empty() && same_ignoring_case(v.get<std::string>(), name)) {
            return true;
        }
        const std::string said = v.is_string() ? quote_text(v.get<std::string>()) : v.dump();
        return fail(key, said + " does not name " + std::string(f.id) + " " +
                             std::to_string(value) +
                             (name.empty() ? " (it has no name)" : " (" + std::string(name) + ")") +
                             "; the name is only shown beside the number: change " +
                             std::string(f.id) + ", and " + key + " with it or not at all");
    }

    bool hex(const Json& v, CharacterRecord* record, const std::string& where) {
        const std::string key = where + kRecord;
        if (!v.is_string()) return fail(key, "must be a text of hex digits");
        const std::string& text = v.get_ref<const std::string&>();
        // The exact length is what makes the indexes 2 * i and 2 * i + 1 valid in the loop below.
        if (text.size() != 2 * kRecordSize) {
            return fail(key, "must be " + std::to_string(2 * kRecordSize) + " hex digits (" +
                                 std::to_string(kRecordSize) + " bytes), not " +
                                 std::to_string(text.size()) + " characters");
        }
        for (std::size_t i = 0; i < kRecordSize; ++i) {
            // The high digit comes first: "e9" gives 14 * 16 + 9 = 233.
            const int high = hex_digit(text[2 * i]), low = hex_digit(text[2 * i + 1]);
            if (high < 0 || low < 0) {
                // Counted from 1 for the reader of the message: in the first pair a bad high digit
                // is character 1, a bad low one character 2. When both are bad the high one is
                // named.
                return fail(key, "character " + std::to_string(2 * i + (high < 0 ? 1 : 2)) +
                                     " is no hex digit");
            }
            (*record)[i] = static_cast<std::uint8_t>(high * 16 + low);
        }
        return true;
    }

    bool name(const Json& v, CharacterRecord* record, const std::string& key) {
        if (!v.is_string()) return fail(key, "must be a text");
        const std::optional<std::string> bytes = utf8_as_bytes(v.get<std::string>());
        if (!bytes) return fail(key, "holds a character that is no single byte (above U+00FF)");
        if (*bytes == record_name(*record)) return true;  // the bytes after the NUL stay
        constexpr const Field& field = layout::character_field("name");
        const auto width = static_cast<std::size_t>(field.width);
        if (bytes->size() > width) {
            return fail(key, "is longer than " + std::to_string(width) + " characters");
        }
        // A NUL inside the text would end the stored name early, so the name read back would
        // differ from the one given.
        if (bytes->find('\0') != std::string::npos) return fail(key, "holds a NUL");
        for (std::size_t i = 0; i < bytes->size(); ++i) {
            (*record)[field.offset + i] = static_cast<std::uint8_t>((*bytes)[i]);
        }
        // Only one NUL is added, and none when the name fills the field. Bytes beyond it keep what
        // the hex record gave them.
        if (bytes->size() < width) (*record)[field.offset + bytes->size()] = 0;
        return true;
    }

    bool spells(const Json& v, CharacterRecord* record, const std::string& key) {
        if (!v.is_array()) return fail(key, "must be a list of spell numbers");
        std::set<std::int64_t> known;
        const Field& set = layout::character_field(kSpellsKey);
        for (const Json& item : v) {
            const std::int64_t last = set.count - 1;
            if (!item.is_number_integer() && !item.is_number_unsigned()) {
                return fail(
                    key, "must be a list of spell numbers (0.." + std::to_string(last) + ")" +
                             (item.is_string()
                                  ? "; the names are only shown in " + std::string(kSpellNamesKey)
                                  : ""));
            }
            // A huge unsigned number is replaced by set.count, one more than the last spell, so it
            // fails the range test below without first being squeezed into a signed type.
            const std::int64_t n = item.is_number_unsigned() && item.get<std::uint64_t>() > 1000000u
                                       ? set.count
                                       : item.get<std::int64_t>();
            if (n < 0 || n > last) {
                return fail(key, item.dump() + " is no spell number: the spell book has 0.." +
                                     std::to_string(last));
            }
            // Insert reports false for a number already in the set, which is how a repeated spell
            // is found.
            if (!known.insert(n).second) return fail(key, item.dump() + " is listed twice");
        }
        // Writes the whole set, not only the listed spells: one that the hex record holds but the
        // list omits is cleared, and an empty list clears them all.
        for (int s = 0; s < set.count; ++s) {
            layout::set_value(layout::FieldRef(set, s), *record, known.count(s));
        }
        return true;
    }

    bool spell_names_agree(const Json& v, const Json& numbers, const std::string& key) {
        // Equal sizes let one index serve both lists. The numbers must have passed spells already,
        // because each is used below as an index into spell_names without another check.
        if (!v.is_array() || v.size() != numbers.size()) {
            return fail(key, "must name the spells of \"spells\", one for each, in its order");
        }
        for (std::size_t i = 0; i < v.size(); ++i) {
            const std::int64_t n = numbers[i].get<std::int64_t>();
            if (!v[i].is_string() || !same_ignoring_case(v[i].get<std::string>(), spell_names[n])) {
                const std::string said =
                    v[i].is_string() ? quote_text(v[i].get<std::string>()) : v[i].dump();
                return fail(key, said + " does not name spell " + std::to_string(n) + " (" +
                                     spell_names[n] +
                                     "); the names are only shown beside the numbers of "
                                     "\"spells\": change the numbers");
            }
        }
        return true;
    }

    // Lays the given members over entry k. A member left out keeps its value from the hex record,
    // so an empty object changes nothing.
    bool item_entry(const Json& v, int k, CharacterRecord* record, const std::string& key) {
        if (!v.is_object()) return fail(key, "must be an object of the entry's fields");
        std::vector<std::string> known;
        for (const Field& m : layout::kInventoryMembers) known.emplace_back(m.id);
        known.emplace_back(kDescription);
        for (const auto& [name, value] : v.items()) {
            if (name == kDescription) continue;  // checked once the item number is known
            const Field* m = layout::find_field(layout::kInventoryMembers, name);
            if (!m) return unknown_key(key, name, known, "an inventory entry");
            std::int64_t n = 0;
            if (!number(value, *m, key + "." + name, &n)) return false;
            layout::set_value(layout::entry_member(*m, k), *record, n);
        }
        // Compared after the loop, so the order of keys in the object does not matter; without an
        // "item" key the number from the hex record counts. Unlike the names, the description must
        // match exactly, in the printable form the writer uses.
        if (v.contains(kDescription)) {
            const layout::FieldRef item = layout::entry_member(layout::inventory_member("item"), k);
            const std::string expected =
                printable(item_description(layout::get_value(item, *record)));
            const Json& d = v[kDescription];
            if (!d.is_string() || d.get<std::string>() != expected) {
                return fail(key + "." + kDescription,
                            "does not describe item " +
                                std::to_string(layout::get_value(item, *record)) + " (" + expected +
                                "); the description is only shown beside the number: "
                                "remove the description, or update it to the new item's");
            }
        }
        return true;
    }

    bool items(const Json& v, CharacterRecord* record, const std::string& key) {
        const Field& inventory = layout::character_field(kItemsKey);
        // The place in the list is the entry's number, so a shorter list would leave open which
        // entries were meant. The full count is required even if only one entry changes.
        if (!v.is_array() || v.size() != static_cast<std::size_t>(inventory.count)) {
            return fail(key, "must list the " + std::to_string(inventory.count) +
                                 " inventory entries" +
                                 (v.is_array() ? ", not " + std::to_string(v.size()) : ""));
        }
        for (int k = 0; k < inventory.count; ++k) {
            if (!item_entry(v[k], k, record, key + "[" + std::to_string(k) + "]")) return false;
        }
        return true;
    }

    // Builds one record in two passes: first the hex and the values over it, then the names beside
    // them. The named fields win over the hex, so an edited number takes effect although "record"
    // still shows the old bytes.
    bool character(const Json& c, ExportedCharacter* out, const std::string& where) {
        if (!c.is_object()) return fail(where, "must be an object");
        if (!c.contains(kRecord)) {
            return fail(where + kRecord, "is missing; it holds the whole record in hex");
        }
        ExportedCharacter result;
        if (!hex(c[kRecord], &result.record, where)) return false;
        // The "name" key, if it was a text, has already filled this; otherwise the name in the hex
        // record identifies the character in a range failure.
        if (context_.character.empty()) context_.character = printable(record_name(result.record));
        std::vector<std::string> known = {"slot", "holds_character", kRecord, kSpellNamesKey};
        for (const Field& f : layout::kCharacterFields) {
            known.emplace_back(f.id);
            if (f.kind == Kind::kNameTable) known.push_back(name_key(f));
        }
        // Numbers first, then the names beside them are checked against the result.
        for (const auto& [key, value] : c.items()) {
            const std::string path = where + key;
            // These are not unknown keys, but they set nothing. "holds_character" is not even
            // checked, and the spell names wait until the numbers are known.
            if (key == kRecord || key == "holds_character" || key == kSpellNamesKey) continue;
            if (key == "slot") {
                if (value.is_null()) continue;
                if (!value.is_number_integer() || value.get<std::int64_t>() < 1 ||
                    value.get<std::int64_t>() > kSlotCount) {
                    return fail(path, "must be a slot number from 1 to " +
                                          std::to_string(kSlotCount) + ", or null");
                }
                // Slots 1 to kSlotCount in the document become 0 to kSlotCount - 1 here; null
                // leaves the default of ExportedCharacter.
                result.slot = static_cast<int>(value.get<std::int64_t>()) - 1;
                continue;
            }
            const Field* f = layout::find_field(layout::kCharacterFields, key);
            if (!f) {
                const std::string& wanted = key;  // a lambda cannot take a structured binding
                const bool is_name_key =
                    std::any_of(layout::kCharacterFields, std::end(layout::kCharacterFields),
                                [&](const Field& g) {
                                    return g.kind == Kind::kNameTable && name_key(g) == wanted;
                                });
                // Passed over for now, as the number it belongs to may come later in the object.
                if (is_name_key) continue;
                // Cuts the final dot, because fail adds its own colon: "characters[2]." is
                // reported as "characters[2]".
                return unknown_key(where.empty() ? "" : where.substr(0, where.size() - 1), key,
                                   known, "a character");
            }
            bool ok = true;
            // Text, spells and inventory have readers of their own that write the record
            // themselves; the other kinds are a single number, stored only once it has passed its
            // range.
            switch (f->kind) {
                case Kind::kText:
                    ok = name(value, &result.record, path);
                    break;
                case Kind::kSpellBits:
                    ok = spells(value, &result.record, path);
                    break;
                case Kind::kInventory:
                    ok = items(value, &result.record, path);
                    break;
                default: {
                    std::int64_t n = 0;
                    ok = number(value, *f, path, &n);
                    if (ok) layout::set_value(*f, result.record, n);
                }
            }
            if (!ok) return false;
        }
        // Runs after all values are in place and compares with the record, so a name is also
        // checked when its number was left out and came from the hex.
        for (const Field& f : layout::kCharacterFields) {
            if (f.kind != Kind::kNameTable || !c.contains(name_key(f))) continue;
            if (!agreeing_name(c[name_key(f)], f, layout::get_value(f, result.record),
                               where + name_key(f))) {
                return false;
            }
        }
        if (c.contains(kSpellNamesKey)) {
            // The names are matched against the list in the document, not against the spell bits
            // of the record, so without that list there is nothing to compare.
            if (!c.contains(kSpellsKey)) {
                return fail(where + kSpellNamesKey,
                            "stands beside \"spells\", which is missing; give the numbers");
            }
            if (!spell_names_agree(c[kSpellNamesKey], c[kSpellsKey], where + kSpellNamesKey)) {
                return false;
            }
        }
        *out = result;
        return true;
    }

    bool position(const Json& p, PositionRecord* out) {
        const std::string where = "position";
        if (!p.is_object()) return fail(where, "must be an object");
        PositionRecord record{};
        std::vector<std::string> known;
        for (const Field& f : layout::kPositionFields) {
            known.emplace_back(f.id);
            if (f.kind == Kind::kNameTable) known.push_back(name_key(f));
        }
        // A position has no hex record to fall back on, so each of its fields must be present; a
        // character may omit any field but "record".
        for (const Field& f : layout::kPositionFields) {
            if (!p.contains(f.id)) return fail(where + "." + std::string(f.id), "is missing");
        }
        for (const auto& [key, value] : p.items()) {
            const Field* f = layout::find_field(layout::kPositionFields, key);
            if (!f) {
                // What is known but no field can only be a name key, and those are compared below
                // once the numbers are stored.
                if (std::find(known.begin(), known.end(), key) != known.end()) continue;
                return unknown_key(where, key, known, "the position");
            }
            std::int64_t n = 0;
            if (!number(value, *f, where + "." + key, &n)) return false;
            layout::set_value(*f, record, n);
        }
        for (const Field& f : layout::kPositionFields) {
            if (f.kind == Kind::kNameTable && p.contains(name_key(f)) &&
                !agreeing_name(p[name_key(f)], f, layout::get_value(f, record),
                               where + "." + name_key(f))) {
                return false;
            }
        }
        *out = record;
        return true;
    }

    // Set by out_of_range alone. It stays empty after other failures, which tells a caller that no
    // limit was involved.
    std::optional<ExportRangeFailure> range_failure;

  private:
    std::string* error_;
    // Must be set by reading_character or reading_position before the values are read, or a range
    // failure would name the previous owner.
    ExportRangeFailure context_;
};

}  // namespace

// Gives callers elsewhere the same hint, with the same tolerance, as the reader's own messages.
std::string nearest_key_hint(std::string_view key, const std::vector<std::string>& known) {
    return nearest_hint(key, known);
}

std::string record_hex(const CharacterRecord& record) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * record.size());
    for (const std::uint8_t b : record) {
        // High half first, as the reader expects: 0x3F becomes "3f".
        hex.push_back(kDigits[b >> 4]);
        hex.push_back(kDigits[b & 15]);
    }
    return hex;
}

namespace {

// Builds a document from the same calls as JsonWriter takes, so that the
// document and the text come from one derivation.
class JsonTree {
  public:
    void open_object() { open(Json::object()); }
    // The container already sits in its parent, so closing it only makes the parent the target of
    // the next value.
    void close_object() { open_.pop_back(); }
    void open_array() { open(Json::array()); }
    void close_array() { open_.pop_back(); }
    // Held until the next value is added to an object. Each value in an object therefore needs its
    // own key call just before it, while values in an array use none.
    void key(std::string_view k) { key_ = k; }
    void number(std::int64_t v) { add(Json(v)); }
    void text(std::string_view v) { add(Json(std::string(v))); }
    void boolean(bool v) { add(Json(v)); }
    void null() { add(Json(nullptr)); }
    // Moves the document out, so a tree serves for one document; the open containers must have
    // been closed by then.
    Json take() { return std::move(root_); }

  private:
    void open(Json empty) { open_.push_back(add(std::move(empty))); }
    // Only the innermost open container grows, so the pointers above it stay.
    // The keys come from the layout, each once: an ordered object's own
    // operator[] would look for each among the two hundred before it.
    Json* add(Json value) {
        // With nothing open the value becomes the root, and a second one at this level would
        // replace the first.
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Json& top = *open_.back();
        if (top.is_array()) {
            top.push_back(std::move(value));
            return &top.back();
        }
        auto& members = top.get_ref<Json::object_t&>();
        members.emplace_back(std::move(key_), std::move(value));
        return &members.back().second;
    }
    Json root_;
    std::vector<Json*> open_;
    std::string key_;
};

template <typename Out>
void name_value(Out& out, const Field& f, std::int64_t value) {
    const std::string_view name = layout::value_name(f.names, value);
    // Null is what agreeing_name accepts for a number without a name, so the written form passes
    // the reader.
    if (name.empty()) {
        out.null();
    } else {
        out.text(name);
    }
}

// The flattening in its order; the spell set and the inventory are each one
// key: the spells with their names once the walk has passed the last spell,
// the inventory's entries as the walk meets their members.
template <typename Out>
void emit_character(Out& out, const CharacterRecord& record, int slot, bool holds_character) {
    out.open_object();
    out.key("slot");
    // A negative slot means the record belongs to none and is written as null; slot 0 is written
    // as 1.
    if (slot >= 0) {
        out.number(slot + 1);
    } else {
        out.null();
    }
    out.key("holds_character");
    out.boolean(holds_character);
    // The walk finds the start and end of an inventory entry by comparing field addresses with
    // these two. It relies on the layout giving the members of one entry together, in the order of
    // kInventoryMembers.
    const Field& first_member = layout::kInventoryMembers[0];
    const Field& last_member = std::end(layout::kInventoryMembers)[-1];
    const int entry_count = layout::character_field(kItemsKey).count;
    // Known spells are gathered first because two lists come from them, and a writer that appends
    // text cannot fill both at once. The size test below keeps the array from overflowing.
    std::array<int, 256> known{};
    int known_count = 0;
    for (const layout::FieldRef& f : layout::kCharacterRecord) {
        const Field& field = *f.field;
        if (f.is_spell()) {
            if (layout::get_value(f, record) && known_count < static_cast<int>(known.size())) {
                known[known_count++] = f.index;
            }
            // Tested for the last spell whether it is known or not, so a character without spells
            // still gets both lists, empty.
            if (f.index == field.count - 1) {
                out.key(kSpellsKey);
                out.open_array();
                for (int k = 0; k < known_count; ++k) out.number(known[k]);
                out.close_array();
                out.key(kSpellNamesKey);
                out.open_array();
                for (int k = 0; k < known_count; ++k) out.text(spell_names[known[k]]);
                out.close_array();
            }
        } else if (f.is_entry_member()) {
            // The first member of entry 0 opens the list and the entry, the first member of a
            // later entry only the entry. The closing below mirrors this with the last member.
            if (&field == &first_member) {
                if (f.index == 0) {
                    out.key(kItemsKey);
                    out.open_array();
                }
                out.open_object();
            }
            const std::int64_t v = layout::get_value(f, record);
            out.key(field.id);
            out.number(v);
            if (field.kind == Kind::kItemNumber) {
                out.key(kDescription);
                // Must stay the same expression as in item_entry, which compares the text exactly;
                // a change on one side would make the reader refuse unedited exports.
                out.text(printable(item_description(v)));
            }
            if (&field == &last_member) {
                out.close_object();
                if (f.index == entry_count - 1) out.close_array();
            }
        } else if (field.kind == Kind::kText) {
            out.key(field.id);
            out.text(bytes_as_utf8(record_name(record)));
        } else {
            const std::int64_t v = layout::get_value(f, record);
            out.key(field.id);
            out.number(v);
            if (field.kind == Kind::kNameTable) {
                out.key(name_key(field));
                name_value(out, field, v);
            }
        }
    }
    // Written last but read first: it also carries the bytes that no named field shows, so they
    // survive the way out and back.
    out.key(kRecord);
    out.text(record_hex(record));
    out.close_object();
}

template <typename Out>
void emit_position(Out& out, const PositionRecord& record) {
    out.open_object();
    for (const layout::FieldRef& f : layout::kPositionRecord) {
        const std::int64_t v = layout::get_value(f, record);
        out.key(layout::field_key(f));
        out.number(v);
        if (f.field->kind == Kind::kNameTable) {
            out.key(name_key(*f.field));
            name_value(out, *f.field, v);
        }
    }
    out.close_object();
}

template <typename Out>
void emit_file(Out& out, const InspectedFile& file, std::optional<int> only) {
    // Leaves an object open for the keys that follow; the last close_object of this function ends
    // it.
    open_document(out);
    out.key("file");
    out.text(printable(file.path));
    out.key("kind");
    out.text(file.kind == FileKind::kSaveFile        ? "save file"
             : file.kind == FileKind::kCharacterFile ? "character file"
                                                     : "export");
    if (file.kind == FileKind::kSaveFile) {
        out.key("party_count");
        out.number(file.party_count);
    }
    out.key("characters");
    out.open_array();
    for (const InspectedSlot& s : file.slots) {
        // If no slot has the number asked for, the list is written empty rather than reported as
        // an error.
        if (only && s.slot != *only) continue;
        emit_character(out, s.record, s.slot, s.holds_character);
    }
    out.close_array();
    // The position belongs to the whole file, so it is left out when a single slot is asked for.
    if (!only && file.position) {
        out.key("position");
        emit_position(out, *file.position);
    }
    out.close_object();
}

}  // namespace

Json character_json(const CharacterRecord& record, int slot, bool holds_character) {
    JsonTree tree;
    emit_character(tree, record, slot, holds_character);
    return tree.take();
}

Json position_json(const PositionRecord& record) {
    JsonTree tree;
    emit_position(tree, record);
    return tree.take();
}

Json file_json(const InspectedFile& file, std::optional<int> only) {
    JsonTree tree;
    emit_file(tree, file, only);
    return tree.take();
}

// Appends straight to the text without building a document first. The reserve only saves regrowth:
// one character gets 16384 + 1024 = 17408 bytes, and longer text still fits.
std::string file_json_text(const InspectedFile& file, std::optional<int> only) {
    std::string text;
    // About 15 KB a character.
    text.reserve(16384 * (only ? 1 : file.slots.size()) + 1024);
    JsonWriter writer(&text);
    emit_file(writer, file, only);
    text += '\n';
    return text;
}

// Checks from the outside in: the syntax, the top-level keys, the format, then each character and
// the position. The error pointer must not be null, range may be. The document is replaced only
// when everything has passed, so a failed call leaves it as it was.
bool read_export(std::string_view text, ExportDocument* document, std::string* error,
                 std::optional<ExportRangeFailure>* range) {
    Reader reader(error);
    Json doc;
    JsonTextFailure failure;
    if (!parse_json_text(text, &doc, &failure)) {
        if (!failure.number_too_large) return reader.fail("", failure.why);
        // The parser gives no document in this case, so the last key it met is the only clue to
        // the field. The tables are searched in this order, and an id found in an earlier one
        // decides the range shown.
        const std::string& last_key = failure.last_key;
        const Field* f = layout::find_field(layout::kCharacterFields, last_key);
        if (!f) f = layout::find_field(layout::kInventoryMembers, last_key);
        if (!f) f = layout::find_field(layout::kPositionFields, last_key);
        if (f) {
            return reader.fail(last_key, "the number is out of the field's range " +
                                             range_text(layout::storable_range(*f)));
        }
        return reader.fail(last_key.empty() ? "" : printable(last_key),
                           "holds a number too large for any field");
    }
    if (!doc.is_object()) {
        return reader.fail(
            "", "is " + json_type_words(doc) +
                    ", not an export: an export is one JSON object, as veldrin --export writes "
                    "it" +
                    (doc.is_array() ? " (a list of exports, as jq -s makes, is not one: take one "
                                      "element, jq '.[0]')"
                                    : ""));
    }
    // An export of a release before format 1 has other keys: say what it lacks first.
    if (!doc.contains("format")) {
        return reader.fail("format", std::string("is missing: this is no export in veldrin's "
                                                 "JSON format 1 (\"format\": \"") +
                                         kJsonFormat +
                                         "\"); exports of releases before 1.2.0 are not read, "
                                         "export the character again");
    }
    const std::vector<std::string> known = {"format",      "file",       "kind",
                                            "party_count", "characters", "position"};
    // Runs before the format's value is compared, so a mistyped key is reported first. "file",
    // "kind" and "party_count" are accepted here but not used further.
    for (const auto& [key, value] : doc.items()) {
        if (std::find(known.begin(), known.end(), key) == known.end()) {
            return reader.unknown_key("", key, known, "an export");
        }
    }
    if (doc["format"] != kJsonFormat) {
        return reader.fail("format", std::string("must be \"") + kJsonFormat + "\", not " +
                                         printable(doc["format"].dump()));
    }
    if (!doc.contains("characters") || !doc["characters"].is_array()) {
        return reader.fail("characters", "must be a list of characters");
    }
    ExportDocument result;
    const Json& characters = doc["characters"];
    for (std::size_t i = 0; i < characters.size(); ++i) {
        // A lone character needs no place in its messages: "slot" instead of "characters[0].slot".
        // Otherwise the text ends in a dot, which character relies on when it cuts it.
        const std::string where =
            characters.size() == 1 ? "" : "characters[" + std::to_string(i) + "].";
        ExportedCharacter c;
        reader.reading_character(characters[i]);
        if (!reader.character(characters[i], &c, where)) {
            // Hands over nothing when the character failed for a reason other than a range.
            // Failures elsewhere in this function leave *range untouched.
            if (range) *range = reader.range_failure;
            return false;
        }
        for (const ExportedCharacter& other : result.characters) {
            // Characters without a slot are not compared with each other here; read_export_file
            // refuses more than one of them.
            if (c.slot >= 0 && other.slot == c.slot) {
                return reader.fail("characters",
                                   "two characters are for slot " + std::to_string(c.slot + 1));
            }
        }
        result.characters.push_back(c);
    }
    if (doc.contains("position")) {
        PositionRecord p{};
        reader.reading_position();
        if (!reader.position(doc["position"], &p)) {
            if (range) *range = reader.range_failure;
            return false;
        }
        result.position = p;
    }
    *document = std::move(result);
    return true;
}

bool read_export_file(InspectedFile* file, std::string* error,
                      std::optional<ExportRangeFailure>* range) {
    ExportDocument doc;
    // A view of the file's own bytes, not a copy, so they must stay unchanged until read_export
    // returns.
    const std::string_view text(reinterpret_cast<const char*>(file->bytes.data()),
                                file->bytes.size());
    if (!read_export(text, &doc, error, range)) return false;
    // From here on the file is altered, so the two failures below leave it with the new slots,
    // while a failed read_export leaves it untouched.
    file->slots.clear();
    for (const ExportedCharacter& c : doc.characters) {
        InspectedSlot s;
        s.slot = c.slot;
        s.record = c.record;
        // Decided anew from the name in the record, as the document's own "holds_character" may no
        // longer fit an edited name.
        s.holds_character = name_holds_character(c.record);
        file->slots.push_back(s);
    }
    file->party_count = static_cast<int>(file->slots.size());
    file->position = doc.position;
    // One character with a null slot makes a character file. One with a slot does not, and counts
    // as a party of one.
    file->is_character_file = doc.characters.size() == 1 && doc.characters.front().slot < 0;
    if (file->slots.empty()) {
        *error = "holds no character";
        return false;
    }
    // Whatever is no character file needs a slot for each character: slots 1 and 4 pass, slot 1
    // beside a null is refused, and so are two nulls.
    if (!file->is_character_file) {
        for (const InspectedSlot& s : file->slots) {
            if (s.slot < 0) {
                *error = "mixes characters with and without a slot";
                return false;
            }
        }
    }
    return true;
}

}  // namespace vd
