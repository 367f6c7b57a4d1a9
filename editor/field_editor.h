// The field-list editor shared by every editing screen: labelled numeric
// fields at fixed positions, drawn and edited in place.
#pragma once

#include <cstdint>

#include "model/record_layout.h"

namespace vd {

enum FieldKind : std::int16_t {
    FIELD_BYTE = 1,
    FIELD_WORD = 2,
    FIELD_LONG = 4,
    FIELD_RACE = 255,
    FIELD_GENDER = 256,
    FIELD_CLASS = 257,
};

struct FieldDescriptor {
    char label[20];
    std::int16_t kind;
    std::int16_t column;
    std::int16_t row;
};

// The kind a field of the record layout is edited as: by its width, or by
// its name table for race, gender and class.
constexpr FieldKind field_kind_of(const layout::Field& f) {
    switch (f.names) {
        case layout::Names::kRace:
            return FIELD_RACE;
        case layout::Names::kGender:
            return FIELD_GENDER;
        case layout::Names::kClass:
            return FIELD_CLASS;
        default:
            return f.width == 4 ? FIELD_LONG : f.width == 2 ? FIELD_WORD : FIELD_BYTE;
    }
}

// A value reference points at the value's first byte (little-endian storage).
void set_field(FieldDescriptor* d, const char* label, int kind, int column, int row);
// A descriptor for a field of the layout: its label after `pad` blanks and
// before `suffix` (": " on most screens), edited as field_kind_of() says.
void set_layout_field(FieldDescriptor* d, const layout::Field& f, int pad, const char* suffix,
                      int column, int row);
void draw_field(const FieldDescriptor& d, const std::uint8_t* value);
int edit_value(const FieldDescriptor& d, std::uint8_t* value);
int edit_byte_value(const FieldDescriptor& d, std::uint8_t* value);
// The low 8, 16 or 32 bits of `number` into the value, by the descriptor's kind.
void store_field_number(const FieldDescriptor& d, std::uint8_t* value, std::uint32_t number);
// The range check of the statistics field table (index 0 to 60).
void Validate_Value(int index, const FieldDescriptor& d, std::uint8_t* value);

}  // namespace vd
