// The resistances screen: the record's 13 base resistances in a left column
// and the 13 current ones beside them, row by row for the same resistance.
#include <cstdint>

#include "editor/character_record.h"
#include "editor/editor_state.h"
#include "editor/field_editor.h"
#include "editor/save_file.h"
#include "editor/screens.h"
#include "platform/console.h"
#include "platform/keys.h"

namespace vd {

namespace {

constexpr int kResistances = rec::kResistanceCount;
constexpr int kResistanceFields = 2 * kResistances;
constexpr int kBaseColumn = 3;
constexpr int kCurrentColumn = 23;
constexpr int kFirstRow = 4;
constexpr int kLegendColour = 3;
constexpr int kScreenFg = 14;
constexpr int kScreenBg = 1;
constexpr int kTitleFg = 14;
constexpr int kTitleBg = 0;
constexpr const char* kLegend = " ESC-Exit/Save   Enter-Edit Value   Arrows-move   F1-HELP";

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
    con::text_colour(kScreenFg);
    con::text_background(kScreenBg);
    con::set_window(1, 1, 80, screen_colours.screen_rows);
    con::clear();
    con::text_colour(kLegendColour);
    con::text_background(screen_colours.normal_bg);
    con::goto_xy(1, 25);
    con::print("%s", kLegend);
    con::set_window(1, 1, 80, screen_colours.screen_rows);
    con::text_colour(kTitleFg);
    con::text_background(kTitleBg);
    con::goto_xy(1, 1);
    con::print("NAME: %s - Edit Resistances", record_name(current_record).c_str());
    con::goto_xy(1, 3);
    con::print("Base Resistances:");
    con::goto_xy(20, 3);
    con::print("Current Resistances:");
    use_normal_colours();
    for (int i = 0; i < kResistanceFields; ++i) draw_resistance(i);
}

}  // namespace

void resistances_screen() {
    build_resistance_fields();
    draw_resistances_screen();
    con::cursor_shape(platform::CursorShape::hidden);
    int current = 0;
    int previous = 0;
    for (;;) {
        use_normal_colours();
        draw_resistance(previous);
        use_highlight_colours();
        draw_resistance(current);
        const int key = con::read_key();
        switch (key) {
            case key::kUp:
                previous = current;
                --current;
                break;
            case key::kDown:
                previous = current;
                ++current;
                break;
            case key::kLeft:
                previous = current;
                current -= kResistances;
                if (current < 0) current += kResistanceFields;
                break;
            case key::kRight:
                previous = current;
                current += kResistances;
                if (current >= kResistanceFields) current -= kResistanceFields;
                break;
            case key::kEnter:
                con::cursor_shape(platform::CursorShape::normal);
                edit_byte_value(resistance_fields[current], resistance_values[current]);
                draw_resistances_screen();
                con::cursor_shape(platform::CursorShape::hidden);
                break;
            case key::kF1:
                show_help_page({"F1 - help screen"});
                draw_resistances_screen();
                break;
            case key::kEsc:
                leave_field_screen();
                con::set_window(1, 1, 80, 25);
                return;
            default:
                con::cursor_shape(platform::CursorShape::normal);
                draw_resistances_screen();
                con::cursor_shape(platform::CursorShape::hidden);
                break;
        }
        current = wrap_field_index(current, kResistanceFields);
    }
}

}  // namespace vd
