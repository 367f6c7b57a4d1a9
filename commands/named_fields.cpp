#include "commands/named_fields.h"

#include <initializer_list>
#include <string_view>

#include "common/spell_names.h"
#include "model/character_record.h"
#include "model/item_catalogue.h"

namespace vd {

namespace {

// The parts in one string, made with one allocation: a diff of two unlike
// records names some thousand fields.
std::string joined(std::initializer_list<std::string_view> parts) {
    std::size_t size = 0;
    for (const std::string_view part : parts) size += part.size();
    std::string text;
    text.reserve(size);
    for (const std::string_view part : parts) text += part;
    return text;
}

}  // namespace

std::string field_name(layout::FieldRef field) {
    const layout::Field& f = *field.field;
    if (field.is_spell()) return spell_names[field.index];
    if (field.is_entry_member()) {
        // The entry's item is the entry itself: "item 4"; its bytes follow it.
        const std::string number = std::to_string(field.index + 1);
        return f.kind == layout::Kind::kItemNumber ? joined({"item ", number})
                                                   : joined({"item ", number, " ", f.id});
    }
    const std::string_view label(f.label);
    // The label, with the part of the record it belongs to where the label
    // alone would not tell ("base Fire resistance").
    switch (f.group) {
        case layout::Group::kAilments:
            return joined({"ailment ", label});
        case layout::Group::kBaseResistances:
            return joined({"base ", label, " resistance"});
        case layout::Group::kCurrentResistances:
            return joined({"current ", label, " resistance"});
        case layout::Group::kPosition:
            // The four numbers nobody has a name for are told apart by their place.
            return label == "??" ? joined({label, " ", std::to_string(f.offset)})
                                 : std::string(label);
        default:
            return std::string(f.kind == layout::Kind::kText ? std::string_view(f.id) : label);
    }
}

std::string field_name_text(ByteView record) {
    return record_name(record);
}

std::string item_description(std::int64_t item) {
    // The range is tested on the 64-bit value, before the cast to int could cut a large one down
    // to a valid row.
    const char* row = item < 0 || item >= kCatalogueRowCount
                          ? kUnknownItemRow
                          : catalogue_row(static_cast<int>(item));
    std::string text;
    for (const char* p = row; *p; ++p) {
        // Skips leading spaces and all but the first of a run, so "  DAGGER   1-4  " keeps one
        // trailing space for the loop below to remove. A row of spaces alone ends as "-".
        if (*p == ' ' && (text.empty() || text.back() == ' ')) continue;
        text.push_back(*p);
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text.empty() ? "-" : text;
}

std::string field_text(layout::FieldRef field, ByteView bytes) {
    const layout::Field& f = *field.field;
    if (f.kind == layout::Kind::kText) return printable(field_name_text(bytes));
    return value_text(field, layout::get_value(field, bytes));
}

std::string value_text(layout::FieldRef field, std::int64_t value) {
    const layout::Field& f = *field.field;
    if (field.is_spell()) return value ? "known" : "not known";
    const std::string number = std::to_string(value);
    if (f.kind == layout::Kind::kItemNumber) {
        return joined({number, " (", printable(item_description(value)), ")"});
    }
    if (f.names != layout::Names::kNone) {
        const std::string_view name = layout::value_name(f.names, value);
        return joined({number, " (", name.empty() ? std::string_view("?") : name, ")"});
    }
    return number;
}

}  // namespace vd
