#include "commands/record_diff.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>

#include "commands/named_fields.h"

namespace vd {

namespace {

// A number is its bytes: where they differ, so does the number. Not so for
// the name (what follows its NUL) or a spell (the other bits of its byte).
constexpr bool numbers_are_their_bytes(std::span<const layout::FieldRef> fields) {
    for (const layout::FieldRef& f : fields) {
        const bool number = f.width() == 1 || f.width() == 2 || f.width() == 4;
        if (!f.is_spell() && f.field->kind != layout::Kind::kText && !number) return false;
    }
    return true;
}
static_assert(numbers_are_their_bytes(character_fields()));
static_assert(numbers_are_their_bytes(position_record_fields()));

// Where each field of a flattening lies, worked out when the program is
// built: a summary counts a thousand fields a run, each told by its bytes.
struct FieldSpot {
    std::uint16_t offset = 0;
    std::uint8_t bytes = 0;
    std::int8_t bit = -1;  // a spell's bit in its byte; -1 for the whole bytes
    bool text = false;     // the name: its text, up to its NUL, is compared
};

template <std::size_t N>
constexpr std::array<FieldSpot, N> spots_of(std::span<const layout::FieldRef> fields) {
    std::array<FieldSpot, N> spots{};
    for (std::size_t i = 0; i < N; ++i) {
        const layout::FieldRef& f = fields[i];
        spots[i].offset = static_cast<std::uint16_t>(f.offset());
        spots[i].bytes = static_cast<std::uint8_t>(f.bytes());
        spots[i].bit = static_cast<std::int8_t>(f.bit());
        spots[i].text = f.field->kind == layout::Kind::kText;
    }
    return spots;
}

constexpr auto kPositionSpots = spots_of<layout::kPositionRecord.size()>(position_record_fields());

// How many of the fields at `spots` differ between the two records.
std::size_t count_changes(std::span<const FieldSpot> spots, ByteView before, ByteView after) {
    std::size_t count = 0;
    for (const FieldSpot& s : spots) {
        std::uint8_t differ = 0;
        for (std::size_t i = 0; i < s.bytes; ++i)
            differ |= before[s.offset + i] ^ after[s.offset + i];
        if (s.bit >= 0) differ = static_cast<std::uint8_t>((differ >> s.bit) & 1);
        if (differ != 0 && s.text) differ = field_name_text(before) != field_name_text(after);
        count += differ != 0;
    }
    return count;
}

// The fields whose values differ, into *changes when it is given (else only
// counted); a field whose bytes are equal is passed over unread, and one
// only counted is read only where its bytes alone do not tell.
std::size_t changes_in(std::span<const layout::FieldRef> fields, ByteView before, ByteView after,
                       std::vector<FieldChange>* changes) {
    std::size_t count = 0;
    for (const layout::FieldRef& f : fields) {
        const std::size_t at = f.offset();
        if (std::equal(before.begin() + static_cast<std::ptrdiff_t>(at),
                       before.begin() + static_cast<std::ptrdiff_t>(at) + f.bytes(),
                       after.begin() + static_cast<std::ptrdiff_t>(at))) {
            continue;
        }
        if (!changes && !f.is_spell() && f.field->kind != layout::Kind::kText) {
            ++count;
            continue;
        }
        if (f.field->kind == layout::Kind::kText) {
            std::string before_text = field_name_text(before);
            std::string after_text = field_name_text(after);
            if (before_text == after_text) continue;
            ++count;
            if (!changes) continue;
            FieldChange& c = changes->emplace_back();
            c.field = f;
            c.is_text = true;
            c.before_text = std::move(before_text);
            c.after_text = std::move(after_text);
            continue;
        }
        const std::int64_t old_value = layout::get_value(f, before);
        const std::int64_t new_value = layout::get_value(f, after);
        if (old_value == new_value) continue;
        ++count;
        if (!changes) continue;
        FieldChange& c = changes->emplace_back();
        c.field = f;
        c.before = old_value;
        c.after = new_value;
    }
    return count;
}

std::vector<FieldChange> changes_in(std::span<const layout::FieldRef> fields, ByteView before,
                                    ByteView after) {
    std::vector<FieldChange> changes;
    changes.reserve(changes_in(fields, before, after, nullptr));
    changes_in(fields, before, after, &changes);
    return changes;
}

// The name ends at its NUL: a byte of the name's field past the NUL of both
// names is in neither, and counts as unnamed where it differs.
std::size_t unnamed_in_name(ByteView before, ByteView after) {
    constexpr const layout::Field& name = layout::character_field("name");
    const auto end_of = [](ByteView record) {
        std::size_t at = name.offset;
        while (at < name.offset + static_cast<std::size_t>(name.width) && record[at] != 0) ++at;
        return at;
    };
    std::size_t count = 0;
    for (std::size_t i = std::max(end_of(before), end_of(after)) + 1;
         i < name.offset + static_cast<std::size_t>(name.width); ++i) {
        count += before[i] != after[i];
    }
    return count;
}

// What a changed byte of the character record counts for, worked out when
// the program is built: the field of the flattening it belongs to (its
// place), a spell set's byte (with the bits that are spells), the name, or
// no field at all. No two numbers share a byte, and no number a spell's.
constexpr std::uint16_t kUnnamedByte = 0xFFFF;
constexpr std::uint16_t kSpellByte = 0xFFFE;
constexpr std::uint16_t kNameByte = 0xFFFD;

struct ByteOwners {
    std::array<std::uint16_t, kRecordSize> owner{};
    std::array<std::uint8_t, kRecordSize> spell_bits{};
};

constexpr ByteOwners byte_owners() {
    ByteOwners b;
    b.owner.fill(kUnnamedByte);
    for (std::size_t i = 0; i < layout::kCharacterRecord.size(); ++i) {
        const layout::FieldRef& f = layout::kCharacterRecord[i];
        for (int k = 0; k < f.bytes(); ++k) {
            const std::size_t at = f.offset() + static_cast<std::size_t>(k);
            const std::uint16_t mine = f.is_spell() ? kSpellByte
                                       : f.field->kind == layout::Kind::kText
                                           ? kNameByte
                                           : static_cast<std::uint16_t>(i);
            if (b.owner[at] != kUnnamedByte && (b.owner[at] != kSpellByte || !f.is_spell())) {
                throw "two fields share a byte of the record";
            }
            b.owner[at] = mine;
            if (f.is_spell()) b.spell_bits[at] |= static_cast<std::uint8_t>(1u << f.bit());
        }
    }
    return b;
}

constexpr ByteOwners kByteOwners = byte_owners();

std::size_t unnamed_in_record(ByteView before, ByteView after) {
    std::size_t count = unnamed_in_name(before, after);
    for (std::size_t i = 0; i < kRecordSize; ++i) {
        if (before[i] != after[i] && kByteOwners.owner[i] == kUnnamedByte) ++count;
    }
    return count;
}

// How many fields of the flattening differ between the two records, as
// count_changes counts them, with the differing bytes no field names added
// to *unnamed: one pass over the bytes.
std::size_t count_record_changes(ByteView before, ByteView after, std::size_t* unnamed) {
    std::size_t changed = 0;
    bool name = false;
    std::uint16_t last = kUnnamedByte;
    for (std::size_t i = 0; i < kRecordSize; ++i) {
        const auto differ = static_cast<std::uint8_t>(before[i] ^ after[i]);
        if (differ == 0) continue;
        const std::uint16_t owner = kByteOwners.owner[i];
        if (owner == kUnnamedByte) {
            ++*unnamed;
        } else if (owner == kSpellByte) {
            changed += static_cast<std::size_t>(
                std::popcount(static_cast<unsigned>(differ & kByteOwners.spell_bits[i])));
        } else if (owner == kNameByte) {
            name = true;
        } else if (owner != last) {
            ++changed;
            last = owner;
        }
    }
    if (name && field_name_text(before) != field_name_text(after)) ++changed;
    if (name) *unnamed += unnamed_in_name(before, after);
    return changed;
}

// Returns the first match in slot order, so of two characters with the same name the earlier slot
// wins. The pointer leads into save.slots and is good only as long as that vector is left alone;
// null means no slot matched.
const InspectedSlot* slot_named(const InspectedFile& save, const std::string& name) {
    for (const InspectedSlot& s : save.slots) {
        if (s.holds_character && field_name_text(s.record) == name) return &s;
    }
    return nullptr;
}

void compare_slots(const InspectedSlot& a, const InspectedSlot& b, DiffDetail detail,
                   FileDiff* diff) {
    if (a.record == b.record) return;
    diff->identical = false;
    // A slot without a name the check takes may still hold a character the
    // user kept: its fields are named all the same, the slot by its number.
    CharacterChanges c;
    const InspectedSlot& named = a.holds_character || !b.holds_character ? a : b;
    c.label = slot_label(named);
    c.slot = named.slot;
    c.name = printable(field_name_text(named.record));
    if (a.slot < 0 && b.slot >= 0) {
        c.label = slot_label(b);
        c.slot = b.slot;
    }
    if (detail == DiffDetail::kEveryChange) {
        c.changes = record_changes(a.record, b.record);
        c.changed = c.changes.size();
        diff->unnamed_bytes += unnamed_in_record(a.record, b.record);
    } else {
        c.changed = count_record_changes(a.record, b.record, &diff->unnamed_bytes);
    }
    if (c.changed > 0) diff->characters.push_back(std::move(c));
}

// Distances from the end of a file, first to last (1 = its last byte): the
// bytes of two files aligned at their ends, where the records are.
struct Distances {
    std::size_t first = 0;
    std::size_t last = 0;  // first > last: none
};

// Where a save file's position record lies, as distances from its end.
Distances position_distances(const InspectedFile& f) {
    if (!f.position) return {1, 0};
    const std::size_t nearest = f.bytes.size() - f.position_at - kPositionRecordSize + 1;
    return {nearest, nearest + kPositionRecordSize - 1};
}

Distances clip(Distances d, Distances to) {
    return {std::max(d.first, to.first), std::min(d.last, to.last)};
}

// How many of the bytes at the distances `d` differ between a and b; a run
// of equal bytes is passed over a block at a time.
std::size_t differing_at(const InspectedFile& a, const InspectedFile& b, Distances d) {
    if (d.first > d.last) return 0;
    const std::size_t n = d.last - d.first + 1;
    const std::uint8_t* x = a.bytes.data() + (a.bytes.size() - d.last);
    const std::uint8_t* y = b.bytes.data() + (b.bytes.size() - d.last);
    std::size_t count = 0;
    for (std::size_t done = 0; done < n;) {
        const std::size_t block = std::min<std::size_t>(n - done, 256);
        if (std::memcmp(x + done, y + done, block) != 0) {
            for (std::size_t i = done; i < done + block; ++i) count += x[i] != y[i];
        }
        done += block;
    }
    return count;
}

// The distances in `within` that none of `covered` takes (each covered range
// may be empty), in order.
std::vector<Distances> uncovered(Distances within, std::vector<Distances> covered) {
    std::sort(covered.begin(), covered.end(),
              [](const Distances& l, const Distances& r) { return l.first < r.first; });
    std::vector<Distances> free;
    std::size_t next = within.first;
    for (const Distances& c : covered) {
        if (c.first > c.last) continue;
        if (c.first > next) free.push_back({next, std::min(c.first - 1, within.last)});
        next = std::max(next, c.last + 1);
    }
    if (next <= within.last) free.push_back({next, within.last});
    return free;
}

// Bytes of two save files outside the records and position compared, aligned
// at the end of the files, where the records are.
void compare_rest(const InspectedFile& a, const InspectedFile& b, FileDiff* diff) {
    const std::size_t la = a.bytes.size(), lb = b.bytes.size();
    if (la != lb) {
        diff->identical = false;
        diff->length = "length " + std::to_string(la) + " -> " + std::to_string(lb) + " bytes";
        diff->unnamed_bytes += la > lb ? la - lb : lb - la;
    }
    const std::size_t common = std::min(la, lb);
    const Distances party{1, kPartyBytes};  // the six slots, compared already
    const Distances in_a = position_distances(a), in_b = position_distances(b);
    std::size_t differing = 0;
    for (const Distances& d : uncovered({1, common}, {party, in_a, in_b})) {
        differing += differing_at(a, b, d);
    }
    if (differing > 0) diff->identical = false;
    diff->unnamed_bytes += differing;
    // A position record that moved (the party count changed) leaves bytes on
    // each side that the other side's record covers; those are compared as data.
    if (a.position && b.position && la - a.position_at != lb - b.position_at) {
        const Distances beyond_party{kPartyBytes + 1, common};
        for (const Distances& d : uncovered(clip(in_a, beyond_party), {in_b})) {
            diff->unnamed_bytes += differing_at(a, b, d);
        }
        for (const Distances& d : uncovered(clip(in_b, beyond_party), {in_a})) {
            diff->unnamed_bytes += differing_at(a, b, d);
        }
    }
}

}  // namespace

std::string FieldChange::key() const {
    return layout::field_key(field);
}

void FieldChange::append_line(std::string& out) const {
    if (is_text) {
        append_field_name(out, field);
        out.append(1, ' ').append(printable(before_text)).append(" -> ");
        out.append(printable(after_text));
    } else if (field.is_spell()) {
        out += after ? "learned " : "forgot ";
        append_field_name(out, field);
    } else {
        append_field_name(out, field);
        out += ' ';
        if (field.field->kind == layout::Kind::kItemNumber) {
            out += std::to_string(before);
        } else {
            append_value_text(out, field, before);
        }
        out += " -> ";
        append_value_text(out, field, after);
    }
}

std::string FieldChange::line() const {
    std::string text;
    append_line(text);
    return text;
}

std::vector<FieldChange> record_changes(ByteView before, ByteView after) {
    return changes_in(character_fields(), before, after);
}

std::vector<FieldChange> position_changes(ByteView before, ByteView after) {
    return changes_in(position_record_fields(), before, after);
}

bool diff_files(const InspectedFile& before, const InspectedFile& after, std::optional<int> slot,
                FileDiff* diff, std::string* error, DiffDetail detail) {
    FileDiff d;
    if (before.is_character_file || after.is_character_file) {
        const InspectedSlot* a = &before.slots.front();
        const InspectedSlot* b = &after.slots.front();
        if (before.is_character_file != after.is_character_file) {
            const InspectedFile& save = before.is_character_file ? after : before;
            const InspectedFile& character = before.is_character_file ? before : after;
            const InspectedSlot* match = nullptr;
            const std::string name = field_name_text(character.slots.front().record);
            if (slot) {
                match = find_slot(save, *slot);
                if (!match) {
                    *error = printable(save.path) + " has no slot " + std::to_string(*slot + 1);
                    return false;
                }
            } else {
                match = slot_named(save, name);
                if (!match) {
                    *error = "no slot of " + printable(save.path) + " holds " +
                             (name.empty() ? std::string("the character") : printable(name)) +
                             " of " + printable(character.path) +
                             "; name the slot to compare with: "
                             "veldrin --diff OLD NEW SLOT";
                    return false;
                }
            }
            (before.is_character_file ? b : a) = match;
        }
        compare_slots(*a, *b, detail, &d);
        *diff = std::move(d);
        return true;
    }
    // Slot by slot; an export holds only the slots it was made of.
    for (int s = 0; s < kSlotCount; ++s) {
        if (slot && s != *slot) continue;
        const InspectedSlot* a = find_slot(before, s);
        const InspectedSlot* b = find_slot(after, s);
        if (a && b) compare_slots(*a, *b, detail, &d);
    }
    if (!slot && before.position && after.position) {
        if (detail == DiffDetail::kEveryChange) {
            d.position = position_changes(*before.position, *after.position);
            d.position_changed = d.position.size();
        } else {
            d.position_changed = count_changes(kPositionSpots, *before.position, *after.position);
        }
        if (d.position_changed > 0) d.identical = false;
    }
    if (!slot && before.kind == FileKind::kSaveFile && after.kind == FileKind::kSaveFile) {
        compare_rest(before, after, &d);
    }
    *diff = std::move(d);
    return true;
}

namespace {

// Each line of a diff, at the end of the text `out`.
template <typename Line>
void each_diff_line(const FileDiff& diff, std::string& out, Line line_done) {
    if (diff.length) {
        out += *diff.length;
        line_done();
    }
    for (const CharacterChanges& c : diff.characters) {
        for (const FieldChange& change : c.changes) {
            out.append(c.label).append(": ");
            change.append_line(out);
            line_done();
        }
    }
    for (const FieldChange& change : diff.position) {
        out += "position: ";
        change.append_line(out);
        line_done();
    }
    if (diff.unnamed_bytes > 0) {
        out += std::to_string(diff.unnamed_bytes);
        out += diff.unnamed_bytes == 1 ? " unnamed byte differs" : " unnamed bytes differ";
        line_done();
    }
}

}  // namespace

std::vector<std::string> diff_lines(const FileDiff& diff) {
    std::vector<std::string> lines;
    std::string line;
    each_diff_line(diff, line, [&] { lines.push_back(std::exchange(line, {})); });
    return lines;
}

void append_diff_text(const FileDiff& diff, std::string* out) {
    each_diff_line(diff, *out, [&] { *out += '\n'; });
}

}  // namespace vd
