/*
 * Edits a character's inventory entries: the item number typed or picked from a list, the charges
 * and the weight on small screens of their own. Each of these changes goes through track_entry and
 * works directly on the record. A new item number is followed by fill_inventory_slot, which sets
 * the entry's other members from the scenario database. If that read fails, read_error_pending
 * carries the news past the redraw to show_pending_read_error. build_inventory_fields has to run
 * before any line is drawn or edited, since both use its descriptors.
 */
#include "editor/inventory_screen.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "common/bytes.h"
#include "editor/field_editor.h"
#include "editor/field_screen.h"
#include "editor/screen_settings.h"
#include "editor/screens.h"
#include "model/character_record.h"
#include "model/editor_state.h"
#include "model/item_catalogue.h"
#include "model/record_layout.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "toolkit/screen_primitives.h"
#include "toolkit/selection_list.h"

namespace vd {

namespace {

using namespace con::colours;

constexpr int kEntryCount = layout::character_field("items").count;
constexpr const char* kPickerTitle = "  Select which item you would like to insert ";

// These are references to the layout's own objects, not copies; fill_inventory_slot relies on that
// when it recognises the item member by its address.
constexpr const layout::Field& kItem = layout::inventory_member("item");
constexpr const layout::Field& kWeight = layout::inventory_member("weight");
constexpr const layout::Field& kCharges = layout::inventory_member("charges");
constexpr const layout::Field& kRegeneration = layout::inventory_member("regeneration");

// What an item put into an entry sets each member to: the byte of the
// scenario's item record named, or 0. The item number and the flags stay.
constexpr std::size_t kZero = static_cast<std::size_t>(-1);
// One step of a refill: the member to set and the offset of its byte in the scenario's item
// record, or kZero for a member that starts at 0.
struct FilledMember {
    const layout::Field* member;
    std::size_t from;
};
constexpr FilledMember kFilledFrom[] = {
    {&kWeight, item_field::weight},
    {&layout::inventory_member("state_a"), kZero},
    {&layout::inventory_member("category"), item_field::category},
    {&layout::inventory_member("property_b"), item_field::property_b},
    {&kCharges, kZero},
    {&layout::inventory_member("state_b"), kZero},
    {&layout::inventory_member("property_a"), item_field::property_a},
    {&kRegeneration, item_field::regeneration},
    {&layout::inventory_member("armor_class"), item_field::armor_class},
};

// Indexed by entry number, the same index that the highlight and the undo steps use.
std::array<FieldDescriptor, kEntryCount> inventory_fields{};
// Set when a refill could not read its record; shown once the screen is redrawn.
bool read_error_pending = false;

void build_inventory_fields() {
    for (int k = 0; k < kEntryCount; ++k) {
        char label[8];
        // Entry 0 gets the label "1 : " on row 3 and entry 9 gets "10: " on row 12. The number is
        // padded to two places so that the item numbers line up.
        std::snprintf(label, sizeof label, "%-2d: ", k + 1);
        set_field(&inventory_fields[k], label, layout::entry_member(kItem, k), 1, k + 3);
    }
}

std::int64_t member(const CharacterRecord& record, const layout::Field& m, int entry) {
    return layout::get_value(layout::entry_member(m, entry), record);
}

void set_member(CharacterRecord& record, const layout::Field& m, int entry, std::int64_t value) {
    layout::set_value(layout::entry_member(m, entry), record, value);
}

int entry_item(const CharacterRecord& record, int entry) {
    return static_cast<int>(member(record, kItem, entry));
}

int screen_rows() {
    return screen_colours.screen_rows;
}

std::string character_name(const CharacterRecord& record) {
    return record_name(record);
}

void show_inventory_help() {
    // A named string, because the array below keeps just the pointer from c_str(); a temporary
    // would be gone before the page is shown.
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
    // Chosen here because show_help_page clears the page in whatever colours are current.
    use_colours(kYellow, kBlue);
    // 24 lines fill the page down to the continue line.
    show_help_page(lines, 0);
}

// Without this the message would be wiped by the redraw that follows every
// insertion, and a failed refill would pass for a good one.
void show_pending_read_error() {
    if (!read_error_pending) return;
    // Cleared at once so that one failure is reported once; the text then stays until something
    // redraws the screen.
    read_error_pending = false;
    con::set_window(1, 1, 80, screen_rows());
    use_colours(kWhite, kRed);
    // Row 2 lies free between the name on row 1 and the first entry on row 3.
    con::goto_xy(1, 2);
    con::out("%s", kScenarioReadError);
    tk::beep();
}

void show_name_and_item(CharacterRecord& record, int entry) {
    con::print("Character Name: ");
    con::print_glyphs(character_name(record));
    con::print("\r\n");
    con::print("ITEM: %s", catalogue_row(entry_item(record, entry)));
}

}  // namespace

// Works from the item number already in the entry, so callers store that first. False means the
// item's record could not be read: the entry's other members are then left as they were, and the
// message waits in read_error_pending.
bool fill_inventory_slot(CharacterRecord& record, int entry, ScenarioDatabase* scenario) {
    if (!scenario || !scenario->is_open()) {
        // Goes through the layout's whole member list instead of kFilledFrom, so members that the
        // table leaves alone are zeroed here too. The item number is the one that stays.
        for (const layout::Field& m : layout::kInventoryMembers) {
            if (&m != &kItem) set_member(record, m, entry, 0);
        }
        return true;
    }
    int item = entry_item(record, entry);
    // Catalogue rows count from 0, so a number equal to kCatalogueRowCount is already outside.
    // Such an entry becomes item 0, in the record as well, and is then filled with that item's
    // values.
    if (item < 0 || item >= kCatalogueRowCount) {
        item = 0;
        set_member(record, kItem, entry, 0);
    }
    ScenarioItemRecord item_record{};
    if (!scenario->read_item(item, item_record)) {
        read_error_pending = true;
        return false;
    }
    for (const FilledMember& f : kFilledFrom) {
        // kZero is a marker and not an offset, so it has to be tested before the item record is
        // indexed.
        set_member(record, *f.member, entry, f.from == kZero ? 0 : item_record[f.from]);
    }
    return true;
}

void pick_item(CharacterRecord& record, int entry, ScenarioDatabase* scenario) {
    char chosen[kCatalogueRowSize] = {};
    // The row number picked is stored as the item number, so the rows of the catalogue have to
    // stay in item order.
    const int index = tk::selection_screen(&item_catalogue[0][0], kPickerTitle, chosen,
                                           static_cast<int>(kCatalogueRowSize), kCatalogueRowCount,
                                           &window_settings);
    // A negative index means that nothing was picked. Leaving here keeps the old item together
    // with its weight and charges, which a refill would reset.
    if (index < 0) return;
    set_member(record, kItem, entry, index);
    fill_inventory_slot(record, entry, scenario);
}

namespace {

// The screen of F2 and F3: the explanation, the character's name and the
// entry's item in yellow on black, and one byte of the entry edited below them.
void edit_entry_byte(CharacterRecord& record, int entry,
                     std::initializer_list<const char*> explanation, const char* label, int row,
                     const layout::Field& member) {
    con::set_window(1, 1, 80, screen_rows());
    use_normal_colours();
    con::clear();
    use_colours(kYellow, kBlack);
    con::goto_xy(1, 1);
    // The explanation lines bring their own line ends, and the caller's row has to allow for them.
    // The weight screen has four, which puts the name on row 5, the item on row 6 and the field on
    // row 8; the charges screen has none, so its rows are 1, 2 and 3.
    for (const char* line : explanation) con::print("%s", line);
    show_name_and_item(record, entry);
    use_colours(kYellow, kBlue);
    // A descriptor made for this one edit, since the table in inventory_fields covers just the
    // item numbers.
    FieldDescriptor field{};
    set_field(&field, label, layout::entry_member(member, entry), 1, row);
    edit_value(field, record);
}

}  // namespace

void edit_charges(CharacterRecord& record, int entry) {
    edit_entry_byte(record, entry, {}, "Charges: ", 3, layout::inventory_member("charges"));
}

void edit_weight(CharacterRecord& record, int entry) {
    edit_entry_byte(record, entry,
                    {
                        "The weight of an object is the number shown divided by 10\r\n",
                        "so a value of 140 equals a weight of 14.0, and 5 equals a \r\n",
                        "weight of 0.5. A value of 0 equals a weight of 0.01.\r\n",
                        "\r\n",
                    },
                    "Weight: ", 8, layout::inventory_member("weight"));
}

void draw_inventory_screen(CharacterRecord& record) {
    draw_field_screen_frame(kEditValueLegend);
    draw_name_title(record);
    use_normal_colours();
    for (int k = 0; k < kEntryCount; ++k) draw_inventory_line(record, k);
}

// Sets no colours of its own, because the key step draws the same line both normal and
// highlighted.
void draw_inventory_line(CharacterRecord& record, int k) {
    const FieldDescriptor& field = inventory_fields[k];
    const int item = entry_item(record, k);
    con::goto_xy(field.column, field.row);
    con::print("%s%-5d  %s", field.label, item, catalogue_row(item));
}

void draw_item_breakdown(CharacterRecord& record, int entry) {
    // The small window keeps the clear to rows 23 and 24, so the key legend on row 25 survives.
    con::set_window(1, 23, 80, 24);
    use_colours(kWhite, kBlack);
    con::clear();
    std::string values = "Weighs: " + std::to_string(member(record, kWeight, entry)) +
                         " Charges: " + std::to_string(member(record, kCharges, entry));
    // Shown just when it is not 0, unlike weight and charges, which appear at 0 too.
    if (const std::int64_t regeneration = member(record, kRegeneration, entry); regeneration != 0) {
        values += "  Regen: " + std::to_string(regeneration);
    }
    con::print("%s\r\n%s", "Current Item Breakdown:", values.c_str());
    // The window has to be the whole screen again before the fields are next drawn at their own
    // rows.
    con::set_window(1, 1, 80, screen_rows());
}

namespace {

// A change to one entry, kept as one undo step of the character's screens.
template <typename Change>
void track_entry(EditedCharacter& character, int entry, Change change) {
    // The entry number is recorded as the field of the change, which lets an undo on this screen
    // bring the highlight back to it. Being a template, this takes lambdas as well as plain
    // functions such as edit_charges.
    character.undo.track(EditScreen::kInventory, entry, [&] { change(character.record, entry); });
}

}  // namespace

void inventory_screen(EditedCharacter& character) {
    CharacterRecord& record = character.record;
    build_inventory_fields();
    // Drops a failure recorded before this screen opened, which would otherwise be reported as one
    // of its own.
    read_error_pending = false;
    const auto redraw = [&record] { draw_inventory_screen(record); };
    FieldScreen screen{kEntryCount, [&record](int k) { draw_inventory_line(record, k); }, redraw};
    // Runs after every redraw and every move, before the next key is read. That is why a message
    // drawn here is still visible while the user decides.
    screen.after_highlight = [&record](int current) {
        draw_item_breakdown(record, current);
        show_pending_read_error();
    };
    screen.undo = &character.undo;
    screen.which = EditScreen::kInventory;
    open_field_screen(screen);
    for (;;) {
        switch (next_field_key(screen)) {
            case key::kEnter:
                edit_on_field_screen(screen, [&character, i = screen.current] {
                    // The typed number has to be in the record before the refill, which reads it
                    // from there. Both are one tracked change, so a single Ctrl-Z takes back the
                    // number and the values that came with it.
                    track_entry(character, i, [&character](CharacterRecord& edited, int entry) {
                        edit_value(inventory_fields[entry], edited);
                        fill_inventory_slot(edited, entry, character.scenario);
                    });
                });
                break;
            case key::kCtrlL:
                track_entry(character, screen.current,
                            [&character](CharacterRecord& edited, int entry) {
                                pick_item(edited, entry, character.scenario);
                            });
                redraw();
                break;
            case key::kF2:
                track_entry(character, screen.current, edit_charges);
                redraw();
                break;
            case key::kF3:
                track_entry(character, screen.current, edit_weight);
                redraw();
                break;
            case key::kF1:
                show_inventory_help();
                redraw();
                break;
            case key::kEsc:
                // Nothing is stored on the way out, because the edits were made in the character's
                // record itself.
                return leave_sub_screen();
            // Left and Right end up here too, as this screen gives the key step no column moves.
            default:
                redraw();
                break;
        }
    }
}

}  // namespace vd
