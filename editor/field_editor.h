// The field-list editor shared by every editing screen: labelled numeric
// fields at fixed positions, drawn and edited in place.
#pragma once

#include <cstdint>
#include <initializer_list>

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
void Validate_Value(int index, const FieldDescriptor& d, std::uint8_t* value);

// The field-screen pattern's wrap after every key: an index past the last of
// `count` fields becomes 0, one below 0 the last.
constexpr int wrap_field_index(int index, int count) {
    return index >= count ? 0 : index < 0 ? count - 1 : index;
}

// The field-screen pattern's help page: whole-screen window cleared in the
// current colours, each line followed by CR LF, the continue line, one key.
void show_help_page(std::initializer_list<const char*> lines);
// The pattern's way out: the last screen line cleared in the highlight
// colours, the normal cursor shape restored (the window is left as that line).
void leave_field_screen();

}  // namespace vd
