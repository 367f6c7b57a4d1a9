// The identity screen: portrait, race, gender, class and rank, five bytes of
// the record, with the race, gender and class names listed beside them so the
// user can type the number of the one wanted.
#include <cstddef>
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

constexpr int kIdentityFields = 5;

constexpr const char* kRaces[] = {"Human",     "Elf",    "Dwarf",   "Gnome",  "Hobbit", "Faerie",
                                  "Lizardman", "Dracon", "Felpurr", "Rawulf", "Mook"};
constexpr const char* kGenders[] = {"Male", "Female"};
constexpr const char* kClasses[] = {"Fighter",   "Mage",    "Priest",  "Thief",    "Ranger",
                                    "Alchemist", "Bard",    "Psionic", "Valkyrie", "Bishop",
                                    "Lord",      "Samurai", "Monk",    "Ninja"};

struct NameTable {
    const char* const* names;
    int count;
};

template <std::size_t N>
constexpr NameTable table_of(const char* const (&names)[N]) {
    return {names, static_cast<int>(N)};
}

using FieldLayout = ScreenFieldEntry;
constexpr FieldLayout kFieldLayouts[kIdentityFields] = {
    {"Portrait: ", FIELD_BYTE, rec::kPortrait}, {"    Race: ", FIELD_RACE, rec::kRace},
    {"  Gender: ", FIELD_GENDER, rec::kGender}, {"   Class: ", FIELD_CLASS, rec::kClass},
    {"    Rank: ", FIELD_BYTE, rec::kRank},
};

FieldDescriptor identity_fields[kIdentityFields];
std::uint8_t* identity_values[kIdentityFields];

void build_identity_fields() {
    for (int i = 0; i < kIdentityFields; ++i) {
        set_field(&identity_fields[i], kFieldLayouts[i].label, kFieldLayouts[i].kind, 1, i + 1);
        identity_values[i] = &current_record[kFieldLayouts[i].offset];
    }
}

// The table a list kind names its numbers from; the byte kinds have none.
const NameTable* names_for(int kind) {
    static constexpr NameTable races = table_of(kRaces);
    static constexpr NameTable genders = table_of(kGenders);
    static constexpr NameTable classes = table_of(kClasses);
    switch (kind) {
        case FIELD_RACE:
            return &races;
        case FIELD_GENDER:
            return &genders;
        case FIELD_CLASS:
            return &classes;
        default:
            return nullptr;
    }
}

void draw_identity_field(int i) {
    const FieldDescriptor& d = identity_fields[i];
    const unsigned value = *identity_values[i];
    con::goto_xy(d.column, d.row);
    const NameTable* table = names_for(d.kind);
    if (table == nullptr) {
        con::print("%s%u", d.label, value);
    } else {
        // A number past the table's end has no name; it is shown, never looked up.
        const char* name = value < static_cast<unsigned>(table->count) ? table->names[value] : "?";
        con::print("%s%u (%s)", d.label, value, name);
    }
}

void draw_name_list(const char* title, const NameTable& table, int column, int first_row) {
    con::goto_xy(column, first_row - 1);
    con::print("%s", title);
    for (int n = 0; n < table.count; ++n) {
        con::goto_xy(column + 2, first_row + n);
        con::print("%2d) %s", n, table.names[n]);
    }
}

void draw_identity_screen() {
    draw_field_screen_frame(kEditValueLegend);
    use_normal_colours();
    draw_name_list("Races:", table_of(kRaces), 40, 3);
    draw_name_list("Genders:", table_of(kGenders), 40, 16);
    draw_name_list("Classes:", table_of(kClasses), 60, 3);
    for (int i = 0; i < kIdentityFields; ++i) draw_identity_field(i);
}

}  // namespace

std::span<const ScreenFieldEntry> identity_field_entries() {
    return kFieldLayouts;
}
std::span<const char* const> race_names() {
    return kRaces;
}
std::span<const char* const> gender_names() {
    return kGenders;
}
std::span<const char* const> class_names() {
    return kClasses;
}

void identity_screen() {
    build_identity_fields();
    FieldScreen screen{kIdentityFields, draw_identity_field, draw_identity_screen};
    run_byte_field_screen(screen, EditScreen::kIdentity, identity_fields, identity_values);
}

}  // namespace vd
