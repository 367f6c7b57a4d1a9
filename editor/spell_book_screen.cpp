// The spell book: the record's 96 spell bits shown as a four-column grid of
// T/F flags. The grid edits a table of flags; the bits are rewritten from it
// after every change (so that Ctrl-Z can take it back like any other change
// to the record) and once more when the user leaves.
#include <cstdint>
#include <cstdio>

#include "common/spell_names.h"
#include "editor/field_editor.h"
#include "editor/field_screen.h"
#include "editor/screen_settings.h"
#include "editor/screens.h"
#include "model/character_record.h"
#include "model/editor_state.h"
#include "model/record_layout.h"
#include "platform/console.h"
#include "platform/keys.h"

namespace vd {

namespace {

constexpr const layout::Field& kSpellSet = layout::character_field("spells");
// Only the first 96 names have a bit in the record; the rest are never shown.
constexpr int kBookSpells = kSpellSet.count;
static_assert(kBookSpells <= kSpellNameCount);

constexpr int kSpellsPerColumn = 24;
constexpr int kColumnStarts[] = {1, 20, 40, 60};
constexpr const char* kLegend = " ESC-Exit/Save Enter-Get/UnGet spell   Arrows-move   F1-HELP";

FieldDescriptor spell_fields[kBookSpells];
std::int16_t spell_known[kBookSpells];

void build_spell_fields() {
    for (int i = 0; i < kBookSpells; ++i) {
        char label[sizeof(FieldDescriptor::label)];
        std::snprintf(label, sizeof label, "%s: ", spell_names[i]);
        set_field(&spell_fields[i], label, layout::FieldRef(kSpellSet, i),
                  kColumnStarts[i / kSpellsPerColumn], i % kSpellsPerColumn + 1);
    }
}

void copy_spells_in(const CharacterRecord& record) {
    for (int i = 0; i < kBookSpells; ++i) {
        spell_known[i] =
            static_cast<std::int16_t>(layout::get_value(spell_fields[i].field, record));
    }
}

void copy_spells_out(CharacterRecord& record) {
    for (int i = 0; i < kBookSpells; ++i) {
        layout::set_value(spell_fields[i].field, record, spell_known[i]);
    }
}

void draw_spell(int i) {
    const FieldDescriptor& d = spell_fields[i];
    con::goto_xy(d.column, d.row);
    con::print("%17s%c", d.label, spell_known[i] != 0 ? 'T' : 'F');
}

void draw_spell_book() {
    draw_field_screen_frame(kLegend);
    use_normal_colours();
    for (int i = 0; i < kBookSpells; ++i) draw_spell(i);
}

int spell_column_left(int i) {
    return field_column_left(i, kSpellsPerColumn, kBookSpells);
}
int spell_column_right(int i) {
    return field_column_right(i, kSpellsPerColumn, kBookSpells);
}

// A change of the flags, written through to the record as one undo step.
template <typename Change>
void change_spells(EditedCharacter& character, int spell, Change change) {
    character.undo.track(EditScreen::kSpellBook, spell, [&] {
        change();
        copy_spells_out(character.record);
    });
}

void run_spell_book(EditedCharacter& character) {
    // The flags follow the record, which an undo may have put back.
    FieldScreen screen{kBookSpells, draw_spell,
                       [&character] {
                           copy_spells_in(character.record);
                           draw_spell_book();
                       },
                       spell_column_left, spell_column_right};
    screen.undo = &character.undo;
    screen.which = EditScreen::kSpellBook;
    open_field_screen(screen);
    for (;;) {
        switch (next_field_key(screen)) {
            case key::kF2:
                change_spells(character, screen.current, [] {
                    for (std::int16_t& known : spell_known) known = 1;
                });
                draw_spell_book();
                break;
            case key::kF1:
                show_field_help(screen, {"", "  F1 - help screen", "", "  F2 - Turn on ALL Spells",
                                         kUndoHelpLine});
                break;
            case key::kEsc:
                return leave_sub_screen();
            default:  // Enter and every other key
                edit_on_field_screen(screen, [&character, i = screen.current] {
                    change_spells(character, i,
                                  [i] { spell_known[i] = spell_known[i] == 0 ? 1 : 0; });
                });
                break;
        }
    }
}

}  // namespace

void spell_book_screen(EditedCharacter& character) {
    build_spell_fields();
    copy_spells_in(character.record);
    run_spell_book(character);
    copy_spells_out(character.record);
}

}  // namespace vd
