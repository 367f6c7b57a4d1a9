#include "commands/named_fields.h"

#include <array>
#include <cctype>
#include <cstdio>

#include "common/spell_names.h"
#include "model/character_record.h"
#include "model/item_catalogue.h"
#include "model/record_layout.h"

namespace vd {

namespace {

FieldShow show_of(const layout::Field& f) {
    switch (f.names) {
        case layout::Names::kRace:
            return FieldShow::kRace;
        case layout::Names::kGender:
            return FieldShow::kGender;
        case layout::Names::kClass:
            return FieldShow::kClass;
        case layout::Names::kFacing:
            return FieldShow::kFacing;
        default:
            return f.kind == layout::Kind::kItemNumber ? FieldShow::kItem
                   : f.kind == layout::Kind::kText     ? FieldShow::kText
                                                       : FieldShow::kNumber;
    }
}

FieldGroup group_of(layout::Group g) {
    switch (g) {
        case layout::Group::kName:
            return FieldGroup::kName;
        case layout::Group::kAilments:
            return FieldGroup::kAilments;
        case layout::Group::kIdentity:
            return FieldGroup::kIdentity;
        case layout::Group::kBaseResistances:
        case layout::Group::kCurrentResistances:
            return FieldGroup::kResistances;
        case layout::Group::kSpells:
            return FieldGroup::kSpells;
        case layout::Group::kInventory:
            return FieldGroup::kInventory;
        case layout::Group::kPosition:
            return FieldGroup::kPosition;
        default:
            return FieldGroup::kStatistics;
    }
}

// The name a reader sees: the label, with the part of the record it belongs
// to where the label alone would not tell ("base Fire resistance").
std::string reader_name(const layout::Field& f) {
    const std::string label(f.label);
    switch (f.group) {
        case layout::Group::kAilments:
            return "ailment " + label;
        case layout::Group::kBaseResistances:
            return "base " + label + " resistance";
        case layout::Group::kCurrentResistances:
            return "current " + label + " resistance";
        default:
            return f.kind == layout::Kind::kText ? std::string(f.id) : label;
    }
}

NamedField named(const layout::Field& f, std::string name, std::string key, int entry) {
    return {std::move(name), std::move(key), f.offset,          f.width, -1,
            f.is_signed,     show_of(f),     group_of(f.group), entry,   f};
}

std::vector<NamedField> build_character_fields() {
    std::vector<NamedField> fields;
    for (const layout::Field& f : layout::kCharacterFields) {
        if (f.kind == layout::Kind::kSpellBits) {
            for (int s = 0; s < f.count; ++s) {
                fields.push_back({spell_names[s], "spells[" + std::to_string(s) + "]",
                                  f.offset + s / 8, 0, s % 8, false, FieldShow::kSpell,
                                  FieldGroup::kSpells, s, f});
            }
        } else if (f.kind == layout::Kind::kInventory) {
            for (int k = 0; k < f.count; ++k) {
                const std::string entry = "item " + std::to_string(k + 1);
                for (const layout::Field& m : layout::kInventoryMembers) {
                    const layout::Field at = layout::entry_member(m, k);
                    fields.push_back(
                        named(at,
                              m.kind == layout::Kind::kItemNumber ? entry
                                                                  : entry + " " + std::string(m.id),
                              "items[" + std::to_string(k) + "]." + std::string(m.id), k + 1));
                }
            }
        } else {
            fields.push_back(named(f, reader_name(f), std::string(f.id), -1));
        }
    }
    return fields;
}

std::vector<NamedField> build_position_fields_table() {
    std::vector<NamedField> fields;
    for (const layout::Field& f : layout::kPositionFields) {
        std::string name(f.label);
        // The four numbers nobody has a name for are told apart by their place.
        if (name == "??") name += " " + std::to_string(f.offset);
        fields.push_back(named(f, name, std::string(f.id), -1));
    }
    return fields;
}

layout::Names names_of_show(FieldShow show) {
    switch (show) {
        case FieldShow::kRace:
            return layout::Names::kRace;
        case FieldShow::kGender:
            return layout::Names::kGender;
        case FieldShow::kClass:
            return layout::Names::kClass;
        case FieldShow::kFacing:
            return layout::Names::kFacing;
        default:
            return layout::Names::kNone;
    }
}

}  // namespace

const std::vector<NamedField>& character_fields() {
    static const std::vector<NamedField> fields = build_character_fields();
    return fields;
}

const std::vector<NamedField>& position_record_fields() {
    static const std::vector<NamedField> fields = build_position_fields_table();
    return fields;
}

std::int64_t field_value(const NamedField& field, ByteView bytes) {
    if (field.show == FieldShow::kSpell) return layout::spell_known(bytes, field.entry) ? 1 : 0;
    if (field.show == FieldShow::kText) return 0;
    return layout::get_value(field.layout, bytes);
}

std::string field_name_text(ByteView record) {
    std::string name;
    for (std::size_t i = 0; i < rec::kNameLength && record[rec::kName + i] != 0; ++i) {
        name.push_back(static_cast<char>(record[rec::kName + i]));
    }
    return name;
}

std::optional<std::string> value_name(FieldShow show, std::int64_t value) {
    const std::string_view name = layout::value_name(names_of_show(show), value);
    if (name.empty()) return std::nullopt;
    return std::string(name);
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

std::string field_text(const NamedField& field, ByteView bytes) {
    if (field.show == FieldShow::kText) return printable(field_name_text(bytes));
    const std::int64_t value = field_value(field, bytes);
    if (field.show == FieldShow::kSpell) return value ? "known" : "not known";
    std::string text = std::to_string(value);
    if (field.show == FieldShow::kItem)
        return text + " (" + printable(item_description(value)) + ")";
    if (const std::optional<std::string> name = value_name(field.show, value)) {
        text += " (" + *name + ")";
    } else if (field.show != FieldShow::kNumber) {
        text += " (?)";
    }
    return text;
}

}  // namespace vd
