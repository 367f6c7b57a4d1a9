/*
 * Shows a character's numeric values in three columns and lets the user change them in place,
 * straight in the record the caller passes. build_statistics_fields has to run first, because
 * drawing, editing and the function keys all go through the statistics_fields array it fills.
 * After that, statistics_screen loops on one key at a time: a key edits the current field, stores
 * a fixed number in it, opens another character screen or leaves. All those screens get the same
 * EditedCharacter, so they share one undo history.
 */
#include "editor/statistics_screen.h"

#include <cstdint>

#include "editor/field_screen.h"
#include "editor/screen_settings.h"
#include "editor/screens.h"
#include "model/editor_state.h"
#include "platform/console.h"
#include "platform/keys.h"

namespace vd {

FieldDescriptor statistics_fields[kStatisticsFieldCount];

namespace {

struct Heading {
    int column;
    int row;
    const char* text;
};
// These rows must stay free in kStatisticsFieldTable: column A's fields skip rows 11, 15 and 20,
// and column B's go from row 10 to row 12. A field moved onto one of them would overprint its
// heading.
constexpr Heading kHeadings[] = {
    {1, 11, "--- MISCELANEOUS ---"},
    {1, 15, "--- HP & STAMINA ---"},
    {1, 20, "--- SPELL POINTS ---"},
    {30, 11, "--- SKILLS ---"},
};

void draw_statistic(const CharacterRecord& record, int i) {
    draw_field(statistics_fields[i], record);
}

void draw_statistics_screen(const CharacterRecord& record) {
    con::set_window(1, 1, 80, screen_colours.screen_rows);
    use_normal_colours();
    con::clear();
    draw_name_title(record);
    for (const Heading& h : kHeadings) {
        con::goto_xy(h.column, h.row);
        con::print("%s", h.text);
    }
    use_normal_colours();
    for (int i = 0; i < kStatisticsFieldCount; ++i) draw_statistic(record, i);
    // Row 24 lies just below the lowest field, the twelfth skill in column B at row 23.
    draw_field_legend(kChangeStatLegend, 24);
}

// The column jumps go by index, not by screen row: a field whose row has no
// neighbour in the next column goes to the last field of column A.
int statistics_column_right(int i) {
    // Field 0 goes to 17 and field 16 to 33. From column B, 17 goes to 39 and 38 to 60; from
    // column C, 55 wraps to 16, and 56 to 60 stop at 16 too.
    if (kColumnA.contains(i)) return i + kColumnB.first;
    if (kColumnB.contains(i)) return i + (kColumnC.first - kColumnB.first);
    if (i - kColumnC.first <= kColumnA.last) return i - kColumnC.first;
    return kColumnA.last;
}

int statistics_column_left(int i) {
    // Wraps to column C: field 0 goes to 39, field 16 to 55.
    if (kColumnA.contains(i)) return i + kColumnC.first;
    if (kColumnB.contains(i)) {
        // Field 33 goes to 16; 34 to 38 would give 17 to 21, which are column B's own indices, so
        // they go to 16 instead.
        return kColumnA.contains(i - kColumnB.first) ? i - kColumnB.first : kColumnA.last;
    }
    return i - (kColumnC.first - kColumnB.first);
}

// The help text in show_statistics_help repeats these numbers, so change both together. The -1 is
// not a number to store: cast to unsigned 32 bits it would become 4294967295, so call this for F3
// to F8 only.
int function_key_number(int k) {
    switch (k) {
        case key::kF3:
            return 18;
        case key::kF4:
            return 100;
        case key::kF5:
            return 255;
        case key::kF6:
            return 1000;
        case key::kF7:
            return 32767;
        case key::kF8:
            return 65535;
        default:
            return -1;
    }
}

void show_statistics_help(FieldScreen& screen) {
    show_field_help(screen,
                    {
                        "",
                        " General Help:",
                        "   Use the cursor keys to highlight the statistic that you would like",
                        "   to change, hit <Cr> (enter) and modify the numeric value",
                        "",
                        "Key Help:",
                        "  F1 - This screen",
                        "",
                        "  F3 - insert 18      { good for Statistics }",
                        "  F4 - insert 100     { good for Skills }",
                        "  F5 - insert 255     { good for SpellPoints }",
                        "  F6 - insert 1000    { also good for SpellPoints }",
                        "  F7 - insert 32767   { will work for spell points but not advised }",
                        "  F8 - insert 65535   { good for Experience }",
                        "",
                        "  F10 - Edit Portrait, Race, Gender, Class, Rank",
                        "  Ctrl-I - Edit items",
                        "  Ctrl-R - Edit Resistances",
                        "  Ctrl-S - Edit Spells",
                        kUndoHelpLine,
                    });
}

// Only an edit opened with Enter is range-checked, and only with safe editing on.
void edit_current(FieldScreen& screen, EditedCharacter& character, bool validate) {
    const int i = screen.current;
    edit_on_field_screen(screen, [&character, i, validate] {
        // The check runs inside the tracked change, so the typed value and whatever the check does
        // to it belong to the same undo step.
        character.undo.track(EditScreen::kStatistics, i, [&] {
            edit_value(statistics_fields[i], character.record);
            if (validate) Validate_Value(i, statistics_fields[i], character.record);
        });
    });
}

}  // namespace

// The index is not checked; it must lie from 0 to kStatisticsFieldCount - 1.
int statistics_field_offset(int index) {
    return static_cast<int>(kStatisticsFieldTable[index].field->offset);
}

// Keeps the table's order, so an index means the same field in both arrays and the column ranges
// hold for statistics_fields as well.
void build_statistics_fields() {
    for (int i = 0; i < kStatisticsFieldCount; ++i) {
        const StatisticsField& f = kStatisticsFieldTable[i];
        set_layout_field(&statistics_fields[i], *f.field, f.pad, ": ", f.column, f.row);
    }
}

int statistics_screen(CharacterRecord& record, const CharacterSettings& settings) {
    // Undo goes back as far as the record was when its screens were entered.
    EditedCharacter character(record, settings.scenario);
    const auto redraw = [&record] { draw_statistics_screen(record); };
    FieldScreen screen{kStatisticsFieldCount, [&record](int i) { draw_statistic(record, i); },
                       redraw, statistics_column_left, statistics_column_right};
    screen.undo = &character.undo;
    screen.which = EditScreen::kStatistics;
    open_field_screen(screen);
    for (;;) {
        const int k = next_field_key(screen);
        switch (k) {
            case key::kEnter:
                edit_current(screen, character, settings.safe_editing);
                break;
            case key::kF3:
            case key::kF4:
            case key::kF5:
            case key::kF6:
            case key::kF7:
            case key::kF8:
                // These numbers are stored without Validate_Value, even with safe editing on.
                character.undo.track(EditScreen::kStatistics, screen.current, [&] {
                    store_field_number(statistics_fields[screen.current], record,
                                       static_cast<std::uint32_t>(function_key_number(k)));
                });
                redraw();
                break;
            case key::kF1:
                show_statistics_help(screen);
                break;
            case key::kF10:
                identity_screen(character);
                redraw();
                break;
            // Tab and Ctrl-I are the same control character, which is why the help lists this key
            // as Ctrl-I.
            case key::kTab:
                inventory_screen(character);
                redraw();
                break;
            case key::kCtrlR:
                resistances_screen(character);
                redraw();
                break;
            case key::kCtrlS:
                spell_book_screen(character);
                redraw();
                break;
            // The only way out of the loop; changes are already in the record, so nothing is
            // copied back here.
            case key::kEsc:
                leave_field_screen();
                return 0;
            default:
                edit_current(screen, character, false);
                break;
        }
    }
}

}  // namespace vd
