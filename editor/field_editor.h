// The field-list editor shared by every editing screen: labelled numeric
// fields at fixed positions, drawn and edited in place. A field's width, sign
// and name table are its layout field's; a screen adds only the label and
// the place.
#pragma once

#include <cstdint>

#include "common/bytes.h"
#include "model/record_layout.h"

namespace vd {

// Every member has its initial value, so that the screens' tables of them are
// laid out at build time instead of filled in at every start of the program.
struct FieldDescriptor {
    char label[20]{};
    layout::FieldRef field;
    std::int16_t column = 0;
    std::int16_t row = 0;
};

void set_field(FieldDescriptor* d, const char* label, layout::FieldRef field, int column, int row);
// A descriptor for a field of the layout: its label after `pad` blanks and
// before `suffix` (": " on most screens).
void set_layout_field(FieldDescriptor* d, layout::FieldRef field, int pad, const char* suffix,
                      int column, int row);
// `record` is the record the field lies in: the character record, or the
// party's position record for the position editor's fields.
void draw_field(const FieldDescriptor& d, ByteView record);
int edit_value(const FieldDescriptor& d, ByteSpan record);
// The same editor on the field's first byte alone: whatever is typed, no
// byte past it changes.
int edit_byte_value(const FieldDescriptor& d, ByteSpan record);
// The low bytes of `number` into the field, as many as it has.
void store_field_number(const FieldDescriptor& d, ByteSpan record, std::uint32_t number);
// The range check of the statistics field table (index 0 to 60).
void Validate_Value(int index, const FieldDescriptor& d, ByteSpan record);

}  // namespace vd
