// The resistances screen: the record's 13 base resistances in a left column
// and the 13 current ones beside them, row by row for the same resistance.
#include <cstddef>
#include <cstdint>

#include "editor/field_editor.h"
#include "editor/field_screen.h"
#include "editor/screen_settings.h"
#include "editor/screens.h"
#include "model/character_record.h"
#include "model/editor_state.h"
#include "model/record_layout.h"
#include "platform/console.h"

namespace vd {

namespace {

constexpr int kResistances = layout::group_size(layout::Group::kBaseResistances);
constexpr int kResistanceFields = 2 * kResistances;
constexpr int kBaseColumn = 3;
constexpr int kCurrentColumn = 23;
constexpr int kFirstRow = 4;

// The blanks before each resistance's label; the labels are the layout's.
constexpr int kLabelPads[kResistances] = {5, 4, 5, 0, 6, 3, 1, 7, 1, 1, 0, 4, 4};
constexpr const layout::Field* kBaseFirst = &layout::character_field("base_fire_resistance");
constexpr const layout::Field* kCurrentFirst = &layout::character_field("current_fire_resistance");
// The layout lists each kind's thirteen in record order, one byte each
// (Enter edits one byte here: edit_byte_value).
constexpr bool resistances_follow(const layout::Field* first) {
    for (int r = 0; r < kResistances; ++r) {
        if (first[r].group != first->group || first[r].offset != first->offset + r ||
            first[r].width != 1)
            return false;
    }
    return true;
}
static_assert(layout::group_size(layout::Group::kCurrentResistances) == kResistances &&
              resistances_follow(kBaseFirst) && resistances_follow(kCurrentFirst));

FieldDescriptor resistance_fields[kResistanceFields];

void build_resistance_fields() {
    for (int r = 0; r < kResistances; ++r) {
        const layout::Field& base = kBaseFirst[r];
        const layout::Field& current = kCurrentFirst[r];
        set_layout_field(&resistance_fields[r], base, kLabelPads[r], " : ", kBaseColumn,
                         kFirstRow + r);
        set_layout_field(&resistance_fields[kResistances + r], current, kLabelPads[r], " : ",
                         kCurrentColumn, kFirstRow + r);
    }
}

void draw_resistance(const CharacterRecord& record, int i) {
    draw_field(resistance_fields[i], record);
}

void draw_resistances_screen(const CharacterRecord& record) {
    draw_field_screen_frame(kEditValueLegend);
    draw_name_title(record, " - Edit Resistances");
    con::goto_xy(1, 3);
    con::print("Base Resistances:");
    con::goto_xy(20, 3);
    con::print("Current Resistances:");
    use_normal_colours();
    for (int i = 0; i < kResistanceFields; ++i) draw_resistance(record, i);
}

// Left and Right switch between the base and the current value of one resistance.
int base_or_current_left(int i) {
    return field_column_left(i, kResistances, kResistanceFields);
}
int base_or_current_right(int i) {
    return field_column_right(i, kResistances, kResistanceFields);
}

}  // namespace

void resistances_screen(EditedCharacter& character) {
    const CharacterRecord& record = character.record;
    build_resistance_fields();
    FieldScreen screen{kResistanceFields, [&record](int i) { draw_resistance(record, i); },
                       [&record] { draw_resistances_screen(record); }, base_or_current_left,
                       base_or_current_right};
    run_byte_field_screen(screen, EditScreen::kResistances, character.undo, character.record,
                          resistance_fields);
}

}  // namespace vd
