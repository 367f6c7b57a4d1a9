#include "commands/named_fields.h"

#include <array>
#include <cctype>
#include <cstdio>

#include "common/spell_names.h"
#include "editor/field_editor.h"
#include "editor/item_catalogue.h"
#include "editor/screen_tables.h"
#include "editor/statistics_fields.h"
#include "model/character_record.h"

namespace vd {

namespace {

// "    STRENGTH: " -> "STRENGTH", "     Fire : " -> "Fire".
std::string label_name(std::string_view label) {
    while (!label.empty() && (label.back() == ' ' || label.back() == ':')) label.remove_suffix(1);
    while (!label.empty() && label.front() == ' ') label.remove_prefix(1);
    return std::string(label);
}

int kind_width(int kind) {
    switch (kind) {
        case FIELD_LONG:
            return 4;
        case FIELD_WORD:
            return 2;
        default:
            return 1;
    }
}

FieldShow kind_show(int kind) {
    switch (kind) {
        case FIELD_RACE:
            return FieldShow::kRace;
        case FIELD_GENDER:
            return FieldShow::kGender;
        case FIELD_CLASS:
            return FieldShow::kClass;
        default:
            return FieldShow::kNumber;
    }
}

// The inventory entry's members after the item number, as the record names them.
struct EntryMember {
    const char* name;
    std::size_t offset;
};
constexpr EntryMember kEntryMembers[] = {
    {"weight", inv::kWeight},
    {"state_a", inv::kStateA},
    {"category", inv::kCategory},
    {"property_b", inv::kPropertyB},
    {"charges", inv::kCharges},
    {"flags", inv::kFlags},
    {"state_b", inv::kStateB},
    {"property_a", inv::kPropertyA},
    {"regeneration", inv::kRegeneration},
    {"armor_class", inv::kArmorClass},
};

constexpr const char* kAilmentNames[rec::kAilmentCount] = {
    "afraid",         "sleeping", "paralyzed",        "blindness",  "poison",
    "nausea/disease", "insane",   "nausea/disease 2", "irritation",
};

std::vector<NamedField> build_character_fields() {
    std::vector<NamedField> fields;
    fields.push_back({"name", rec::kName, static_cast<int>(rec::kNameLength), -1, false,
                      FieldShow::kText, FieldGroup::kName, -1});
    for (const StatisticsField& e : kStatisticsFieldTable) {
        // The 32-bit counters are shown signed, as the statistics screen does.
        fields.push_back({label_name(e.label), e.offset, kind_width(e.kind), -1,
                          e.kind == FIELD_LONG, FieldShow::kNumber, FieldGroup::kStatistics, -1});
    }
    // No screen shows the ailments; only the bulk cure changes them.
    for (int i = 0; i < rec::kAilmentCount; ++i) {
        fields.push_back({std::string("ailment ") + kAilmentNames[i], rec::kAilments + i, 1, -1,
                          false, FieldShow::kNumber, FieldGroup::kAilments, -1});
    }
    for (const ScreenFieldEntry& e : identity_field_entries()) {
        fields.push_back({label_name(e.label), e.offset, 1, -1, false, kind_show(e.kind),
                          FieldGroup::kIdentity, -1});
    }
    const std::span<const char* const> labels = resistance_labels();
    for (const char* which : {"base", "current"}) {
        const std::size_t first =
            std::string_view(which) == "base" ? rec::kBaseResistances : rec::kCurrentResistances;
        for (std::size_t r = 0; r < labels.size(); ++r) {
            fields.push_back({std::string(which) + " " + label_name(labels[r]) + " resistance",
                              first + r, 1, -1, false, FieldShow::kNumber, FieldGroup::kResistances,
                              -1});
        }
    }
    for (int s = 0; s < rec::kSpellCount; ++s) {
        fields.push_back({spell_names[s], rec::kSpellsKnown + s / 8, 0, s % 8, false,
                          FieldShow::kSpell, FieldGroup::kSpells, s});
    }
    for (int k = 0; k < rec::kInventoryCount; ++k) {
        const std::string entry = "item " + std::to_string(k + 1);
        const std::size_t at = rec::inventory_entry(k);
        fields.push_back(
            {entry, at + inv::kItem, 2, -1, true, FieldShow::kItem, FieldGroup::kInventory, k + 1});
        for (const EntryMember& m : kEntryMembers) {
            fields.push_back({entry + " " + m.name, at + m.offset, 1, -1, false, FieldShow::kNumber,
                              FieldGroup::kInventory, k + 1});
        }
    }
    return fields;
}

std::vector<NamedField> build_position_fields_table() {
    std::vector<NamedField> fields;
    for (const ScreenFieldEntry& e : position_field_entries()) {
        std::string name = label_name(e.label);
        // The four numbers nobody has a name for are told apart by their place.
        if (name == "??") name += " " + std::to_string(e.offset);
        const FieldShow show = e.offset == pos::kFacing ? FieldShow::kFacing : FieldShow::kNumber;
        fields.push_back(
            {name, e.offset, kind_width(e.kind), -1, false, show, FieldGroup::kPosition, -1});
    }
    return fields;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// "  2 - South" -> "South".
std::string facing_name(const char* legend) {
    std::string_view text(legend);
    const std::size_t dash = text.find("- ");
    return label_name(dash == std::string_view::npos ? text : text.substr(dash + 2));
}

std::span<const char* const> names_of(FieldShow show) {
    switch (show) {
        case FieldShow::kRace:
            return race_names();
        case FieldShow::kGender:
            return gender_names();
        case FieldShow::kClass:
            return class_names();
        case FieldShow::kFacing:
            return facing_names();
        default:
            return {};
    }
}

std::string table_name(FieldShow show, std::size_t index) {
    const char* raw = names_of(show)[index];
    return show == FieldShow::kFacing ? facing_name(raw) : std::string(raw);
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

const NamedField* find_character_field(std::string_view name) {
    for (const NamedField& f : character_fields()) {
        if (f.show != FieldShow::kSpell && f.name == name) return &f;
    }
    return nullptr;
}

const NamedField* find_position_field(std::string_view name) {
    for (const NamedField& f : position_record_fields()) {
        if (f.name == name) return &f;
    }
    return nullptr;
}

int find_spell(std::string_view name) {
    for (int s = 0; s < rec::kSpellCount; ++s) {
        if (same_ignoring_case(name, spell_names[s])) return s;
    }
    return -1;
}

bool record_byte_is_named(std::size_t offset) {
    static const std::array<bool, kRecordSize> named = [] {
        std::array<bool, kRecordSize> mask{};
        for (const NamedField& f : character_fields()) {
            const int width = f.width == 0 ? 1 : f.width;
            for (int i = 0; i < width; ++i) mask[f.offset + i] = true;
        }
        return mask;
    }();
    return offset < named.size() && named[offset];
}

std::int64_t field_value(const NamedField& field, ByteView bytes) {
    if (field.show == FieldShow::kSpell) return (bytes[field.offset] >> field.bit) & 1;
    switch (field.width) {
        case 1:
            return field.is_signed ? static_cast<std::int8_t>(bytes[field.offset])
                                   : bytes[field.offset];
        case 2:
            return field.is_signed ? get_i16(bytes, field.offset) : get_u16(bytes, field.offset);
        case 4:
            // Apart: one conditional would make both of them unsigned.
            if (field.is_signed) return get_i32(bytes, field.offset);
            return get_u32(bytes, field.offset);
        default:
            return 0;
    }
}

void set_field_value(const NamedField& field, ByteSpan bytes, std::int64_t value) {
    if (field.show == FieldShow::kSpell) {
        const auto mask = static_cast<std::uint8_t>(1u << field.bit);
        bytes[field.offset] =
            value != 0 ? (bytes[field.offset] | mask) : (bytes[field.offset] & ~mask);
        return;
    }
    const auto raw = static_cast<std::uint64_t>(value);
    for (int i = 0; i < field.width; ++i) {
        bytes[field.offset + i] = static_cast<std::uint8_t>(raw >> (8 * i));
    }
}

ValueRange field_range(const NamedField& field) {
    if (field.show == FieldShow::kSpell) return {0, 1};
    if (field.width <= 0 || field.width > 4 || field.show == FieldShow::kText) return {0, 0};
    const int bits = 8 * field.width;
    if (field.is_signed) {
        return {-(std::int64_t{1} << (bits - 1)), (std::int64_t{1} << (bits - 1)) - 1};
    }
    return {0, (std::int64_t{1} << bits) - 1};
}

std::string field_name_text(ByteView record) {
    std::string name;
    for (std::size_t i = 0; i < rec::kNameLength && record[rec::kName + i] != 0; ++i) {
        name.push_back(static_cast<char>(record[rec::kName + i]));
    }
    return name;
}

std::optional<std::string> value_name(FieldShow show, std::int64_t value) {
    const std::span<const char* const> names = names_of(show);
    if (value < 0 || static_cast<std::size_t>(value) >= names.size()) return std::nullopt;
    return table_name(show, static_cast<std::size_t>(value));
}

std::optional<std::int64_t> value_for_name(FieldShow show, std::string_view name) {
    const std::span<const char* const> names = names_of(show);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (same_ignoring_case(name, table_name(show, i))) return static_cast<std::int64_t>(i);
    }
    return std::nullopt;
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

std::string printable(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '\\') {
            out += "\\\\";
        } else if (b >= 32 && b < 127) {
            out.push_back(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        }
    }
    return out;
}

}  // namespace vd
