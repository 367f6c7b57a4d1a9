// The identity screen: portrait, race, gender, class and rank, five bytes of
// the record, with the race, gender and class names listed beside them so the
// user can type the number of the one wanted.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>

#include "editor/field_editor.h"
#include "editor/field_screen.h"
#include "editor/screen_settings.h"
#include "editor/screens.h"
#include "model/editor_state.h"
#include "model/record_layout.h"
#include "platform/console.h"

namespace vd {

namespace {

constexpr int kIdentityFields = 5;

// The layout's fields in the screen's order, with the blanks before each
// label and, for a field with a name table, where its names are listed.
struct IdentityEntry {
    const layout::Field* field;
    int pad;
    const char* list_title = nullptr;
    int list_column = 0;
    int list_first_row = 0;
};
constexpr IdentityEntry kIdentityEntries[kIdentityFields] = {
    {&layout::character_field("portrait"), 0},
    {&layout::character_field("race"), 4, "Races:", 40, 3},
    {&layout::character_field("gender"), 2, "Genders:", 40, 16},
    {&layout::character_field("class"), 3, "Classes:", 60, 3},
    {&layout::character_field("rank"), 4},
};
// Enter edits one byte here (edit_byte_value).
static_assert(std::all_of(std::begin(kIdentityEntries), std::end(kIdentityEntries),
                          [](const IdentityEntry& e) { return e.field->width == 1; }));

FieldDescriptor identity_fields[kIdentityFields];

void build_identity_fields() {
    for (int i = 0; i < kIdentityFields; ++i) {
        const IdentityEntry& e = kIdentityEntries[i];
        set_layout_field(&identity_fields[i], *e.field, e.pad, ": ", 1, i + 1);
    }
}

void draw_identity_field(const CharacterRecord& record, int i) {
    const FieldDescriptor& d = identity_fields[i];
    const auto value = static_cast<unsigned>(layout::get_value(d.field, record));
    con::goto_xy(d.column, d.row);
    // Race, gender and class have a name table; portrait and rank have none.
    const std::span<const std::string_view> table = layout::names_of(d.field.field->names);
    if (table.empty()) {
        con::print("%s%u", d.label, value);
    } else {
        // A number past the table's end has no name; it is shown, never looked up.
        const std::string_view name = value < table.size() ? table[value] : "?";
        con::print("%s%u (%.*s)", d.label, value, static_cast<int>(name.size()), name.data());
    }
}

// The names of the entry's field, numbered.
void draw_name_list(const IdentityEntry& e) {
    const int column = e.list_column;
    const int first_row = e.list_first_row;
    con::goto_xy(column, first_row - 1);
    con::print("%s", e.list_title);
    const std::span<const std::string_view> table = layout::names_of(e.field->names);
    for (std::size_t n = 0; n < table.size(); ++n) {
        con::goto_xy(column + 2, first_row + static_cast<int>(n));
        con::print("%2d) %.*s", static_cast<int>(n), static_cast<int>(table[n].size()),
                   table[n].data());
    }
}

void draw_identity_screen(const CharacterRecord& record) {
    draw_field_screen_frame(kEditValueLegend);
    use_normal_colours();
    for (const IdentityEntry& e : kIdentityEntries) {
        if (e.list_title != nullptr) draw_name_list(e);
    }
    for (int i = 0; i < kIdentityFields; ++i) draw_identity_field(record, i);
}

}  // namespace

void identity_screen(EditedCharacter& character) {
    const CharacterRecord& record = character.record;
    build_identity_fields();
    FieldScreen screen{kIdentityFields, [&record](int i) { draw_identity_field(record, i); },
                       [&record] { draw_identity_screen(record); }};
    run_byte_field_screen(screen, EditScreen::kIdentity, character.undo, character.record,
                          identity_fields);
}

}  // namespace vd
