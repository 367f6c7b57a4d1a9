#include "editor/inventory_screen.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "common/bytes.h"
#include "common/scenario_file.h"
#include "editor/field_editor.h"
#include "editor/field_screen.h"
#include "editor/screen_settings.h"
#include "editor/screens.h"
#include "model/character_record.h"
#include "model/editor_state.h"
#include "model/item_catalogue.h"
#include "model/save_file.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "toolkit/screen_primitives.h"
#include "toolkit/selection_list.h"

namespace vd {

namespace {

using namespace con::colours;

constexpr int kEntryCount = rec::kInventoryCount;
constexpr const char* kPickerTitle = "  Select which item you would like to insert ";

std::array<FieldDescriptor, kEntryCount> inventory_fields{};
// Set when a refill could not read its record; shown once the screen is redrawn.
bool read_error_pending = false;

void build_inventory_fields() {
    for (int k = 0; k < kEntryCount; ++k) {
        char label[8];
        std::snprintf(label, sizeof label, "%-2d: ", k + 1);
        set_field(&inventory_fields[k], label, FIELD_WORD, 1, k + 3);
    }
}

std::uint8_t* entry_bytes(int entry) {
    return current_record.data() + rec::inventory_entry(entry);
}

ByteSpan entry_span(int entry) {
    return {entry_bytes(entry), kInventorySlotSize};
}

int entry_item(int entry) {
    return get_i16(entry_span(entry), inv::kItem);
}

int screen_rows() {
    return screen_colours.screen_rows;
}

std::string character_name() {
    return record_name(current_record);
}

void show_inventory_help() {
    static const std::string rule(66, static_cast<char>(tk::kBoxHorizontal));
    const char* const lines[] = {
        "",
        "  F1 - help screen",
        "  F2 - Modify number of charges of highlighted item",
        "  F3 - Modify the Weight of highlighted item",
        "",
        "  <cr> or <Enter> - Enter the Item number for this item",
        "  Ctrl-L - Choose this item from the item list",
        "           there: type a name's first letters to jump, / to filter by name",
        kUndoHelpLine,
        rule.c_str(),
        " The format for all items is the following:",
        "STAFF =/DOOM  8-20 (+4) R-1 *C* Sp:42(L:5)Plz 25% Stn 10% KIA 15%",
        "",
        "      '=/'    normally equates to \"Of the\" or \"Of\"",
        "      '8-20'  amount of damage the item does in combat",
        "      '(+4)'  Plus modifier for combat",
        "       'R-1'  Amount that this item modifies regeneration",
        "       '*C*'  Cursed",
        "'Sp:42(L:5)'  Spell #42 cast at Level 5 (see spell reference)",
        "",
        "Special abilities are:",
        "Paralyze, Stone, KIA (Death Blow), KO (knock out), Poison, Drain",
        "",
        "For a complete item list and spell reference use the TALLYMAR program",
    };
    use_colours(kYellow, kBlue);
    // 24 lines fill the page down to the continue line.
    show_help_page(lines, 0);
}

// Without this the message would be wiped by the redraw that follows every
// insertion, and a failed refill would pass for a good one.
void show_pending_read_error() {
    if (!read_error_pending) return;
    read_error_pending = false;
    con::set_window(1, 1, 80, screen_rows());
    use_colours(kWhite, kRed);
    con::goto_xy(1, 2);
    con::out("%s", kScenarioReadError);
    tk::beep();
}

void show_name_and_item(int entry) {
    con::print("Character Name: ");
    con::print_glyphs(character_name());
    con::print("\r\n");
    con::print("ITEM: %s", catalogue_row(entry_item(entry)));
}

}  // namespace

bool fill_inventory_slot(int entry) {
    std::uint8_t* slot = entry_bytes(entry);
    if (scenario_available == 0) {
        std::fill(slot + inv::kWeight, slot + kInventorySlotSize, 0);
        return true;
    }
    int item = entry_item(entry);
    if (item < 0 || item >= kCatalogueRowCount) {
        item = 0;
        set_u16(entry_span(entry), inv::kItem, 0);
    }
    ScenarioItemRecord record{};
    if (!scenario_stream || !read_item_record(scenario_stream, item, record)) {
        read_error_pending = true;
        return false;
    }
    slot[inv::kWeight] = record[item_field::weight];
    slot[inv::kStateA] = 0;
    slot[inv::kCategory] = record[item_field::category];
    slot[inv::kPropertyB] = record[item_field::property_b];
    slot[inv::kCharges] = 0;
    slot[inv::kStateB] = 0;
    slot[inv::kPropertyA] = record[item_field::property_a];
    slot[inv::kRegeneration] = record[item_field::regeneration];
    slot[inv::kArmorClass] = record[item_field::armor_class];
    return true;
}

void pick_item(int entry) {
    char chosen[kCatalogueRowSize] = {};
    const int index = tk::selection_screen(&item_catalogue[0][0], kPickerTitle, chosen,
                                           static_cast<int>(kCatalogueRowSize), kCatalogueRowCount,
                                           &window_settings);
    if (index < 0) return;
    set_u16(entry_span(entry), inv::kItem, static_cast<std::uint16_t>(index));
    fill_inventory_slot(entry);
}

namespace {

// The screen of F2 and F3: the explanation, the character's name and the
// entry's item in yellow on black, and one byte of the entry edited below them.
void edit_entry_byte(int entry, std::initializer_list<const char*> explanation, const char* label,
                     int row, std::size_t member) {
    con::set_window(1, 1, 80, screen_rows());
    use_normal_colours();
    con::clear();
    use_colours(kYellow, kBlack);
    con::goto_xy(1, 1);
    for (const char* line : explanation) con::print("%s", line);
    show_name_and_item(entry);
    use_colours(kYellow, kBlue);
    FieldDescriptor field{};
    set_field(&field, label, FIELD_BYTE, 1, row);
    edit_value(field, entry_bytes(entry) + member);
}

}  // namespace

void edit_charges(int entry) {
    edit_entry_byte(entry, {}, "Charges: ", 3, inv::kCharges);
}

void edit_weight(int entry) {
    edit_entry_byte(entry,
                    {
                        "The weight of an object is the number shown divided by 10\r\n",
                        "so a value of 140 equals a weight of 14.0, and 5 equals a \r\n",
                        "weight of 0.5. A value of 0 equals a weight of 0.01.\r\n",
                        "\r\n",
                    },
                    "Weight: ", 8, inv::kWeight);
}

void draw_inventory_screen() {
    draw_field_screen_frame(kEditValueLegend);
    draw_name_title();
    use_normal_colours();
    for (int k = 0; k < kEntryCount; ++k) draw_inventory_line(k);
}

void draw_inventory_line(int k) {
    const FieldDescriptor& field = inventory_fields[k];
    const int item = entry_item(k);
    con::goto_xy(field.column, field.row);
    con::print("%s%-5d  %s", field.label, item, catalogue_row(item));
}

void draw_item_breakdown(int entry) {
    const std::uint8_t* slot = entry_bytes(entry);
    con::set_window(1, 23, 80, 24);
    use_colours(kWhite, kBlack);
    con::clear();
    std::string values = "Weighs: " + std::to_string(slot[inv::kWeight]) +
                         " Charges: " + std::to_string(slot[inv::kCharges]);
    if (slot[inv::kRegeneration] != 0) {
        values += "  Regen: " + std::to_string(slot[inv::kRegeneration]);
    }
    con::print("%s\r\n%s", "Current Item Breakdown:", values.c_str());
    con::set_window(1, 1, 80, screen_rows());
}

namespace {

// A change to one entry, kept as one undo step of the character's screens.
template <typename Change>
void track_entry(int entry, Change change) {
    character_undo.track(EditScreen::kInventory, entry, [&] { change(entry); });
}

}  // namespace

void inventory_screen() {
    build_inventory_fields();
    read_error_pending = false;
    FieldScreen screen{kEntryCount, draw_inventory_line, draw_inventory_screen};
    screen.after_highlight = [](int current) {
        draw_item_breakdown(current);
        show_pending_read_error();
    };
    screen.undo = &character_undo;
    screen.which = EditScreen::kInventory;
    open_field_screen(screen);
    for (;;) {
        switch (next_field_key(screen)) {
            case key::kEnter:
                edit_on_field_screen(screen, [i = screen.current] {
                    track_entry(i, [](int entry) {
                        edit_value(inventory_fields[entry], entry_bytes(entry) + inv::kItem);
                        fill_inventory_slot(entry);
                    });
                });
                break;
            case key::kCtrlL:
                track_entry(screen.current, pick_item);
                draw_inventory_screen();
                break;
            case key::kF2:
                track_entry(screen.current, edit_charges);
                draw_inventory_screen();
                break;
            case key::kF3:
                track_entry(screen.current, edit_weight);
                draw_inventory_screen();
                break;
            case key::kF1:
                show_inventory_help();
                draw_inventory_screen();
                break;
            case key::kEsc:
                return leave_sub_screen();
            default:
                draw_inventory_screen();
                break;
        }
    }
}

}  // namespace vd
