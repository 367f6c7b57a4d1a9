// The resistances screen: the record's 13 base resistances in a left column
// and the 13 current ones beside them, row by row for the same resistance.
#include <cstdint>

#include "editor/character_record.h"
#include "editor/editor_state.h"
#include "editor/field_editor.h"
#include "editor/field_screen.h"
#include "editor/save_file.h"
#include "editor/screen_tables.h"
#include "editor/screens.h"
#include "platform/console.h"

namespace vd {

namespace {

constexpr int kResistances = rec::kResistanceCount;
constexpr int kResistanceFields = 2 * kResistances;
constexpr int kBaseColumn = 3;
constexpr int kCurrentColumn = 23;
constexpr int kFirstRow = 4;

constexpr const char* kLabels[kResistances] = {
    "     Fire : ", "    Light : ", "     Cold : ", "Paralysis : ", "      Air : ",
    "   Poison : ", " Missiles : ", "       ?? : ", " Hypnosis : ", " Psionics : ",
    "LifeForce : ", "    Magic : ", "    Death : ",
};

FieldDescriptor resistance_fields[kResistanceFields];
std::uint8_t* resistance_values[kResistanceFields];

void build_resistance_fields() {
    for (int r = 0; r < kResistances; ++r) {
        set_field(&resistance_fields[r], kLabels[r], FIELD_BYTE, kBaseColumn, kFirstRow + r);
        set_field(&resistance_fields[kResistances + r], kLabels[r], FIELD_BYTE, kCurrentColumn,
                  kFirstRow + r);
        resistance_values[r] = &current_record[rec::kBaseResistances + r];
        resistance_values[kResistances + r] = &current_record[rec::kCurrentResistances + r];
    }
}

void draw_resistance(int i) {
    draw_field(resistance_fields[i], resistance_values[i]);
}

void draw_resistances_screen() {
    draw_field_screen_frame(kEditValueLegend);
    draw_name_title(" - Edit Resistances");
    con::goto_xy(1, 3);
    con::print("Base Resistances:");
    con::goto_xy(20, 3);
    con::print("Current Resistances:");
    use_normal_colours();
    for (int i = 0; i < kResistanceFields; ++i) draw_resistance(i);
}

// Left and Right switch between the base and the current value of one resistance.
int base_or_current_left(int i) {
    return field_column_left(i, kResistances, kResistanceFields);
}
int base_or_current_right(int i) {
    return field_column_right(i, kResistances, kResistanceFields);
}

}  // namespace

std::span<const char* const> resistance_labels() {
    return kLabels;
}

void resistances_screen() {
    build_resistance_fields();
    FieldScreen screen{kResistanceFields, draw_resistance, draw_resistances_screen,
                       base_or_current_left, base_or_current_right};
    run_byte_field_screen(screen, EditScreen::kResistances, resistance_fields, resistance_values);
}

}  // namespace vd
