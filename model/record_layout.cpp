/*
 * Reads, writes and names record fields by following the layout tables, so no offset is spelled
 * here. A FieldRef supplies the place, width and sign; spells branch off to single-bit access,
 * since twelve bytes hold 96 of them. Offsets aren't checked against the record, so the caller
 * must pass one long enough for the field.
 */
#include "model/record_layout.h"

#include <string>

namespace vd::layout {

const Field* find_field(std::span<const Field> table, std::string_view id) {
    for (const Field& f : table) {
        if (f.id == id) return &f;
    }
    return nullptr;
}

// Made in one allocation: a diff of two unlike records keys some thousand fields.
std::string field_key(FieldRef f) {
    if (!f.is_spell() && !f.is_entry_member()) return std::string(f.field->id);
    const std::string index = std::to_string(f.index);
    const std::string_view array = f.is_spell() ? f.field->id : detail::kItems->id;
    const std::string_view member = f.is_spell() ? std::string_view() : f.field->id;
    std::string key;
    // The 3 covers the brackets and the dot.
    key.reserve(array.size() + index.size() + 3 + member.size());
    key += array;
    key += '[';
    key += index;
    key += ']';
    if (!f.is_spell()) {
        key += '.';
        key += member;
    }
    return key;
}

std::optional<FieldRef> find_by_key(std::span<const FieldRef> flat, std::string_view key) {
    for (const FieldRef& f : flat) {
        // Compares whole generated keys, so only the exact spelling matches: "items[03].charges"
        // finds nothing.
        if (field_key(f) == key) return f;
    }
    return std::nullopt;
}

std::int64_t get_value(FieldRef f, ByteView record) {
    if (f.is_spell()) return f.index >= 0 && spell_known(record, f.index) ? 1 : 0;
    const std::size_t at = f.offset();
    switch (f.width()) {
        case 1:
            return f.is_signed() ? static_cast<std::int8_t>(record[at]) : record[at];
        case 2:
            return f.is_signed() ? get_i16(record, at) : get_u16(record, at);
        case 4:
            // Apart: one conditional would make both of them unsigned.
            if (f.is_signed()) return get_i32(record, at);
            return get_u32(record, at);
        // The name, 8 bytes wide, ends here.
        default:
            return 0;
    }
}

std::int64_t get_signed(FieldRef f, ByteView record) {
    if (f.is_spell()) return get_value(f, record);
    const std::size_t at = f.offset();
    switch (f.width()) {
        case 1:
            return static_cast<std::int8_t>(record[at]);
        case 2:
            return get_i16(record, at);
        case 4:
            return get_i32(record, at);
        default:
            return 0;
    }
}

void set_value(FieldRef f, ByteSpan record, std::int64_t value) {
    if (f.is_spell()) {
        if (f.index >= 0) set_spell_known(record, f.index, value != 0);
        return;
    }
    const std::size_t at = f.offset();
    const auto raw = static_cast<std::uint64_t>(value);
    // Lowest byte first: 300 in two bytes is stored as 2C 01. The cap of 8 keeps the shift below
    // 64 for wider fields.
    for (int i = 0; i < f.width() && i < 8; ++i) {
        record[at + i] = static_cast<std::uint8_t>(raw >> (8 * i));
    }
}

bool spell_known(ByteView record, int spell) {
    // Spell 17 is bit 1 of the set's byte 2.
    return (record[detail::kSpells->offset + spell / 8] >> (spell % 8)) & 1;
}

void set_spell_known(ByteSpan record, int spell, bool known) {
    const auto mask = static_cast<std::uint8_t>(1u << (spell % 8));
    std::uint8_t& byte = record[detail::kSpells->offset + spell / 8];
    byte = known ? (byte | mask) : (byte & ~mask);
}

std::string_view value_name(Names names, std::int64_t value) {
    const std::span<const std::string_view> table = names_of(names);
    // A field without names has an empty table, so every value gives the empty view.
    if (value < 0 || static_cast<std::size_t>(value) >= table.size()) return {};
    return table[static_cast<std::size_t>(value)];
}

std::int64_t safe_value(const Field& f, std::int64_t value) {
    if (f.safe.contains(value)) return value;
    // The replacement serves both sides of the range: spell points of 40000 or -1 both become 512,
    // while strength 25, with no replacement, drops to the bound 19.
    if (f.out_of_safe_becomes != kNearestBound) return f.out_of_safe_becomes;
    return value < f.safe.low ? f.safe.low : f.safe.high;
}

bool record_byte_is_named(std::size_t offset) {
    // Built once, on the first call, from the flattened record; the eight spells sharing a byte
    // just mark it again.
    static const std::array<bool, kRecordSize> named = [] {
        std::array<bool, kRecordSize> mask{};
        for (const FieldRef& f : kCharacterRecord) {
            for (int i = 0; i < f.bytes(); ++i) mask[f.offset() + i] = true;
        }
        return mask;
    }();
    return offset < named.size() && named[offset];
}

}  // namespace vd::layout
