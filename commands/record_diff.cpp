#include "commands/record_diff.h"

#include <algorithm>
#include <initializer_list>
#include <span>
#include <string_view>

#include "commands/named_fields.h"

namespace vd {

namespace {

// The parts in one string, made with one allocation: a diff of two unlike
// files has a line for each of some thousand fields.
std::string joined(std::initializer_list<std::string_view> parts) {
    std::size_t size = 0;
    for (const std::string_view part : parts) size += part.size();
    std::string text;
    text.reserve(size);
    for (const std::string_view part : parts) text += part;
    return text;
}

std::vector<FieldChange> changes_in(std::span<const layout::FieldRef> fields, ByteView before,
                                    ByteView after) {
    std::vector<FieldChange> changes;
    for (const layout::FieldRef& f : fields) {
        FieldChange c;
        if (f.field->kind == layout::Kind::kText) {
            c.before_text = field_name_text(before);
            c.after_text = field_name_text(after);
            if (c.before_text == c.after_text) continue;
            c.key = layout::field_key(f);
            c.is_text = true;
            c.line = joined(
                {field_name(f), " ", printable(c.before_text), " -> ", printable(c.after_text)});
            changes.push_back(std::move(c));
            continue;
        }
        c.before = layout::get_value(f, before);
        c.after = layout::get_value(f, after);
        if (c.before == c.after) continue;
        c.key = layout::field_key(f);
        const std::string name = field_name(f);
        if (f.is_spell()) {
            c.line = joined({c.after ? "learned " : "forgot ", name});
        } else if (f.field->kind == layout::Kind::kItemNumber) {
            c.line = joined({name, " ", std::to_string(c.before), " -> ", value_text(f, c.after)});
        } else {
            c.line = joined({name, " ", value_text(f, c.before), " -> ", value_text(f, c.after)});
        }
        changes.push_back(std::move(c));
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

std::vector<std::string> diff_lines(const FileDiff& diff) {
    std::vector<std::string> lines;
    if (diff.length) lines.push_back(*diff.length);
    for (const CharacterChanges& c : diff.characters) {
        for (const FieldChange& change : c.changes) {
            lines.push_back(joined({c.label, ": ", change.line}));
        }
    }
    for (const FieldChange& change : diff.position) {
        lines.push_back(joined({"position: ", change.line}));
    }
    if (diff.unnamed_bytes > 0) {
        lines.push_back(std::to_string(diff.unnamed_bytes) + (diff.unnamed_bytes == 1
                                                                  ? " unnamed byte differs"
                                                                  : " unnamed bytes differ"));
    }
    return lines;
}

}  // namespace vd
