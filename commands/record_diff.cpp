#include "commands/record_diff.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <utility>

#include "commands/named_fields.h"

namespace vd {

namespace {

std::vector<FieldChange> changes_in(std::span<const layout::FieldRef> fields, ByteView before,
                                    ByteView after) {
    std::vector<FieldChange> changes;
    for (const layout::FieldRef& f : fields) {
        if (f.field->kind == layout::Kind::kText) {
            std::string before_text = field_name_text(before);
            std::string after_text = field_name_text(after);
            if (before_text == after_text) continue;
            FieldChange& c = changes.emplace_back();
            c.field = f;
            c.is_text = true;
            c.before_text = std::move(before_text);
            c.after_text = std::move(after_text);
            continue;
        }
        const std::int64_t old_value = layout::get_value(f, before);
        const std::int64_t new_value = layout::get_value(f, after);
        if (old_value == new_value) continue;
        FieldChange& c = changes.emplace_back();
        c.field = f;
        c.before = old_value;
        c.after = new_value;
    }
    return changes;
}

std::size_t unnamed_in_record(ByteView before, ByteView after) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < kRecordSize; ++i) {
        if (before[i] != after[i] && !layout::record_byte_is_named(i)) ++count;
    }
    return count;
}

const InspectedSlot* slot_named(const InspectedFile& save, const std::string& name) {
    for (const InspectedSlot& s : save.slots) {
        if (s.holds_character && field_name_text(s.record) == name) return &s;
    }
    return nullptr;
}

void compare_slots(const InspectedSlot& a, const InspectedSlot& b, FileDiff* diff) {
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
    c.changes = record_changes(a.record, b.record);
    diff->unnamed_bytes += unnamed_in_record(a.record, b.record);
    if (!c.changes.empty()) diff->characters.push_back(std::move(c));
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
    auto covered = [](const InspectedFile& f, std::size_t from_end) {
        if (from_end <= kPartyBytes) return true;  // the six slots, compared already
        if (!f.position) return false;
        const std::size_t at = f.bytes.size() - from_end;
        return at >= f.position_at && at < f.position_at + kPositionRecordSize;
    };
    const std::size_t common = std::min(la, lb);
    for (std::size_t d = 1; d <= common; ++d) {
        if (covered(a, d) || covered(b, d)) continue;
        if (a.bytes[la - d] != b.bytes[lb - d]) {
            diff->identical = false;
            ++diff->unnamed_bytes;
        }
    }
    // A position record that moved (the party count changed) leaves bytes on
    // each side that the other side's record covers; those are compared as data.
    if (a.position && b.position && la - a.position_at != lb - b.position_at) {
        for (std::size_t d = 1; d <= common; ++d) {
            const bool in_a = covered(a, d) && d > kPartyBytes;
            const bool in_b = covered(b, d) && d > kPartyBytes;
            if (in_a != in_b && a.bytes[la - d] != b.bytes[lb - d]) ++diff->unnamed_bytes;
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
                FileDiff* diff, std::string* error) {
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
        compare_slots(*a, *b, &d);
        *diff = std::move(d);
        return true;
    }
    // Slot by slot; an export holds only the slots it was made of.
    for (int s = 0; s < kSlotCount; ++s) {
        if (slot && s != *slot) continue;
        const InspectedSlot* a = find_slot(before, s);
        const InspectedSlot* b = find_slot(after, s);
        if (a && b) compare_slots(*a, *b, &d);
    }
    if (!slot && before.position && after.position) {
        d.position = position_changes(*before.position, *after.position);
        if (!d.position.empty()) d.identical = false;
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
