#include "commands/named_fields.h"

#include <charconv>

#include "common/spell_names.h"
#include "model/character_record.h"
#include "model/item_catalogue.h"

namespace vd {

void append_field_name(std::string& out, layout::FieldRef field) {
    const layout::Field& f = *field.field;
    if (field.is_spell()) {
        out += spell_names[field.index];
        return;
    }
    if (field.is_entry_member()) {
        // The entry's item is the entry itself: "item 4"; its bytes follow it.
        out += "item ";
        out += std::to_string(field.index + 1);
        if (f.kind != layout::Kind::kItemNumber) out.append(1, ' ').append(f.id);
        return;
    }
    const std::string_view label(f.label);
    // The label, with the part of the record it belongs to where the label
    // alone would not tell ("base Fire resistance").
    switch (f.group) {
        case layout::Group::kAilments:
            out.append("ailment ").append(label);
            return;
        case layout::Group::kBaseResistances:
            out.append("base ").append(label).append(" resistance");
            return;
        case layout::Group::kCurrentResistances:
            out.append("current ").append(label).append(" resistance");
            return;
        case layout::Group::kPosition:
            // The four numbers nobody has a name for are told apart by their place.
            out.append(label);
            if (label == "??") out.append(1, ' ').append(std::to_string(f.offset));
            return;
        default:
            out.append(f.kind == layout::Kind::kText ? std::string_view(f.id) : label);
    }
}

std::string field_name(layout::FieldRef field) {
    std::string name;
    append_field_name(name, field);
    return name;
}

std::string field_name_text(ByteView record) {
    return record_name(record);
}

std::string item_description(std::int64_t item) {
    const char* row = item < 0 || item >= kCatalogueRowCount
                          ? kUnknownItemRow
                          : catalogue_row(static_cast<int>(item));
    std::string text;
    for (const char* p = row; *p; ++p) {
        if (*p == ' ' && (text.empty() || text.back() == ' ')) continue;
        text.push_back(*p);
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text.empty() ? "-" : text;
}

void append_field_text(std::string& out, layout::FieldRef field, ByteView bytes) {
    const layout::Field& f = *field.field;
    if (f.kind == layout::Kind::kText) {
        out += printable(field_name_text(bytes));
        return;
    }
    append_value_text(out, field, layout::get_value(field, bytes));
}

void append_value_text(std::string& out, layout::FieldRef field, std::int64_t value) {
    const layout::Field& f = *field.field;
    if (field.is_spell()) {
        out += value ? "known" : "not known";
        return;
    }
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    if (f.kind == layout::Kind::kItemNumber) {
        out.append(" (").append(printable(item_description(value))).append(1, ')');
    } else if (f.names != layout::Names::kNone) {
        const std::string_view name = layout::value_name(f.names, value);
        out.append(" (").append(name.empty() ? std::string_view("?") : name).append(1, ')');
    }
}

std::string field_text(layout::FieldRef field, ByteView bytes) {
    std::string text;
    append_field_text(text, field, bytes);
    return text;
}

}  // namespace vd
