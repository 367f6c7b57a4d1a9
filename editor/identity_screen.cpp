// The identity screen: portrait, race, gender, class and rank, five bytes of
// the record, with the race, gender and class names listed beside them so the
// user can type the number of the one wanted.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "editor/field_editor.h"
#include "editor/field_screen.h"
#include "editor/screen_settings.h"
#include "editor/screens.h"
#include "model/editor_state.h"
#include "model/record_layout.h"
#include "model/save_file.h"
#include "platform/console.h"

namespace vd {

namespace {

constexpr int kIdentityFields = 5;

// The layout's fields in the screen's order, with the blanks before each label.
struct IdentityEntry {
    const layout::Field* field;
    int pad;
};
constexpr IdentityEntry kIdentityEntries[kIdentityFields] = {
    {&layout::character_field("portrait"), 0}, {&layout::character_field("race"), 4},
    {&layout::character_field("gender"), 2},   {&layout::character_field("class"), 3},
    {&layout::character_field("rank"), 4},
};

FieldDescriptor identity_fields[kIdentityFields];
std::uint8_t* identity_values[kIdentityFields];

void build_identity_fields() {
    for (int i = 0; i < kIdentityFields; ++i) {
        const IdentityEntry& e = kIdentityEntries[i];
        set_layout_field(&identity_fields[i], *e.field, e.pad, ": ", 1, i + 1);
        identity_values[i] = &current_record[e.field->offset];
    }
}

// The table a list kind names its numbers from; the byte kinds have none.
std::span<const std::string_view> names_for(int i) {
    return layout::names_of(kIdentityEntries[i].field->names);
}

void draw_identity_field(int i) {
    const FieldDescriptor& d = identity_fields[i];
    const unsigned value = *identity_values[i];
    con::goto_xy(d.column, d.row);
    const std::span<const std::string_view> table = names_for(i);
    if (table.empty()) {
        con::print("%s%u", d.label, value);
    } else {
        // A number past the table's end has no name; it is shown, never looked up.
        const std::string_view name = value < table.size() ? table[value] : "?";
        con::print("%s%u (%.*s)", d.label, value, static_cast<int>(name.size()), name.data());
    }
}

void draw_name_list(const char* title, layout::Names names, int column, int first_row) {
    con::goto_xy(column, first_row - 1);
    con::print("%s", title);
    const std::span<const std::string_view> table = layout::names_of(names);
    for (std::size_t n = 0; n < table.size(); ++n) {
        con::goto_xy(column + 2, first_row + static_cast<int>(n));
        con::print("%2d) %.*s", static_cast<int>(n), static_cast<int>(table[n].size()),
                   table[n].data());
    }
}

void draw_identity_screen() {
    draw_field_screen_frame(kEditValueLegend);
    use_normal_colours();
    draw_name_list("Races:", layout::Names::kRace, 40, 3);
    draw_name_list("Genders:", layout::Names::kGender, 40, 16);
    draw_name_list("Classes:", layout::Names::kClass, 60, 3);
    for (int i = 0; i < kIdentityFields; ++i) draw_identity_field(i);
}

}  // namespace

void identity_screen() {
    build_identity_fields();
    FieldScreen screen{kIdentityFields, draw_identity_field, draw_identity_screen};
    run_byte_field_screen(screen, EditScreen::kIdentity, identity_fields, identity_values);
}

}  // namespace vd
