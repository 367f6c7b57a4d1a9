#include "commands/named_fields.h"

#include "common/spell_names.h"
#include "model/character_record.h"
#include "model/item_catalogue.h"

namespace vd {

std::string field_name(layout::FieldRef field) {
    const layout::Field& f = *field.field;
    if (field.is_spell()) return spell_names[field.index];
    if (field.is_entry_member()) {
        // The entry's item is the entry itself: "item 4"; its bytes follow it.
        const std::string entry = "item " + std::to_string(field.index + 1);
        return f.kind == layout::Kind::kItemNumber ? entry : entry + " " + std::string(f.id);
    }
    const std::string label(f.label);
    // The label, with the part of the record it belongs to where the label
    // alone would not tell ("base Fire resistance").
    switch (f.group) {
        case layout::Group::kAilments:
            return "ailment " + label;
        case layout::Group::kBaseResistances:
            return "base " + label + " resistance";
        case layout::Group::kCurrentResistances:
            return "current " + label + " resistance";
        case layout::Group::kPosition:
            // The four numbers nobody has a name for are told apart by their place.
            return label == "??" ? label + " " + std::to_string(f.offset) : label;
        default:
            return f.kind == layout::Kind::kText ? std::string(f.id) : label;
    }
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

std::string field_text(layout::FieldRef field, ByteView bytes) {
    const layout::Field& f = *field.field;
    if (f.kind == layout::Kind::kText) return printable(field_name_text(bytes));
    const std::int64_t value = layout::get_value(field, bytes);
    if (field.is_spell()) return value ? "known" : "not known";
    std::string text = std::to_string(value);
    if (f.kind == layout::Kind::kItemNumber) {
        return text + " (" + printable(item_description(value)) + ")";
    }
    if (f.names != layout::Names::kNone) {
        const std::string_view name = layout::value_name(f.names, value);
        text += " (" + (name.empty() ? std::string("?") : std::string(name)) + ")";
    }
    return text;
}

}  // namespace vd
