// The field-list editor shared by every editing screen: labelled numeric
// fields at fixed positions, drawn and edited in place.
#pragma once

#include <cstdint>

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

// A value reference points at the value's first byte (little-endian storage).
void set_field(FieldDescriptor* d, const char* label, int kind, int column, int row);
void draw_field(const FieldDescriptor& d, const std::uint8_t* value);
int edit_value(const FieldDescriptor& d, std::uint8_t* value);
int edit_byte_value(const FieldDescriptor& d, std::uint8_t* value);
// The low 8, 16 or 32 bits of `number` into the value, by the descriptor's kind.
void store_field_number(const FieldDescriptor& d, std::uint8_t* value, std::uint32_t number);
// The range check of the statistics field table (index 0 to 60).
void Validate_Value(int index, const FieldDescriptor& d, std::uint8_t* value);

}  // namespace vd
