// The record layout's fields as a reader and a script see them: each field of
// the flattened record (layout::kCharacterRecord, layout::kPositionRecord)
// with the name --show, --diff and --check give it and its value told in
// words; a field is looked up by its key with layout::find_by_key. The names
// are the layout's labels, the ones the screens show, with the part of the
// record added where the label alone does not tell it; a spell is named by
// the spell book, an inventory entry by its place.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "common/bytes.h"
#include "model/printable_text.h"
#include "model/record_layout.h"

namespace vd {

// The character record's fields in record-screen order: name, the statistics
// screen's 61, the ailments, identity, resistances (base then current), the
// 96 spells, the 20 inventory entries with their 11 members.
constexpr std::span<const layout::FieldRef> character_fields() {
    return layout::kCharacterRecord;
}
// The position record's nine numbers, as the position editor lists them.
constexpr std::span<const layout::FieldRef> position_record_fields() {
    return layout::kPositionRecord;
}

// The name a reader sees: "STRENGTH", "item 4 charges", "base Fire
// resistance", a spell's name.
std::string field_name(layout::FieldRef field);

// The name field's text: up to the first NUL, at most 8 bytes.
std::string field_name_text(ByteView record);

// The value as a reader sees it: "7", "7 (Dracon)", "212 (RUSTVEIN/KNIFE 1-4)".
std::string field_text(layout::FieldRef field, ByteView bytes);
// The same for a field other than the name, from its value as read.
std::string value_text(layout::FieldRef field, std::int64_t value);
// An item's catalogue row with its padding squeezed: "DAGGER 1-4".
std::string item_description(std::int64_t item);

}  // namespace vd
