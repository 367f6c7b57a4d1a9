// The loop every field screen of the editor shares: a highlight moved over a
// table of fields one key at a time, the screen frame with its key legend, the
// help page and the way out. Each screen calls next_field_key first and then
// handles, in a switch of its own, the keys that the step leaves to it; the
// identity and resistances screens, whose keys are the same, share one loop.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>

#include "editor/edit_undo.h"
#include "model/character_record.h"

namespace vd {

struct FieldDescriptor;

// The key legends; the statistics and position screens show theirs on row 24,
// the others on row 25.
inline constexpr const char* kChangeStatLegend =
    "  ESC-Exit/Save     Enter-Change Stat    Arrows-move   F1-HELP";
inline constexpr const char* kEditValueLegend =
    " ESC-Exit/Save   Enter-Edit Value   Arrows-move   F1-HELP";

// An index past the last of `count` fields becomes 0, one below 0 the last.
constexpr int wrap_field_index(int index, int count) {
    return index >= count ? 0 : index < 0 ? count - 1 : index;
}

// Left and Right on a grid of equal columns of `column_fields` fields each,
// `count` in all: the same row of the neighbouring column, the first column's
// left neighbour being the last column and the last one's right the first.
constexpr int field_column_left(int index, int column_fields, int count) {
    return index < column_fields ? index + count - column_fields : index - column_fields;
}
constexpr int field_column_right(int index, int column_fields, int count) {
    return index >= count - column_fields ? index + column_fields - count : index + column_fields;
}

// One screen's fields as the step sees them. Screens without columns leave
// left and right null: Left and Right are then keys of their own switch. A
// screen with an undo has Ctrl-Z handled by the step.
struct FieldScreen {
    int count;
    std::function<void(int index)> draw;  // one field, in the colours current at the call
    std::function<void()> redraw;         // the whole screen
    std::function<int(int index)> left = nullptr;
    std::function<int(int index)> right = nullptr;
    std::function<void(int current)> after_highlight = nullptr;  // more that follows the highlight
    EditUndo* undo = nullptr;
    EditScreen which = EditScreen::kStatistics;  // the screen the undo's changes name
    int current = 0;
    int previous = 0;
};

// The whole screen drawn, the cursor hidden: how every field screen opens.
void open_field_screen(FieldScreen& screen);

// The head of every field screen's loop: the previous field drawn in the
// normal colours and the current one in the highlight colours, a key read,
// and Up and Down (and Left and Right on a grid) moving the highlight, with
// the wrap, and Ctrl-Z undoing (Ctrl-Y redoing) on a screen with an undo, until a key comes
// that the screen handles itself; that key is returned. The undo puts the last
// change back, the highlight on the field that went back when it was made on
// this screen, and redraws the whole screen; the bell when nothing is left.
int next_field_key(FieldScreen& screen);

void show_normal_cursor();
void hide_cursor();

// An edit on a field screen (or whatever a key does in its place): the normal
// cursor while it runs, then the whole screen redrawn and the cursor hidden.
template <typename Edit>
void edit_on_field_screen(FieldScreen& screen, Edit edit) {
    show_normal_cursor();
    edit();
    screen.redraw();
    hide_cursor();
}
// The redraw that stands for an edit on screens where a key edits nothing.
void redraw_as_after_edit(FieldScreen& screen);

// The line the help pages give Ctrl-Z and Ctrl-Y.
inline constexpr const char* kUndoHelpLine =
    "  Ctrl-Z - Undo the last change (again: the one before); Ctrl-Y - redo it";

// The whole loop of the identity and resistances screens, whose keys are the
// same: Enter edits the current byte of `record` (any number, its low 8 bits
// stored) as a step of `undo`, F1 shows the help page, Esc goes back to the
// statistics screen, and every other key only redraws.
void run_byte_field_screen(FieldScreen& screen, EditScreen which, EditUndo& undo,
                           CharacterRecord& record, const FieldDescriptor* fields);

// The frame of the character's sub-screens: the whole screen cleared in
// yellow on blue, the key legend on row 25, the window the whole screen again.
void draw_field_screen_frame(const char* legend);
// The key legend in cyan on the normal background at (1, row).
void draw_field_legend(const char* legend, int row);
// "NAME: " and the character's name at (1, 1) in yellow on black, followed
// by `after_name`.
void draw_name_title(const CharacterRecord& record, const char* after_name = "");

// The help page: whole-screen window cleared in the current colours, each
// line followed by CR LF, `blank_lines` empty lines and the continue line,
// one key.
void show_help_page(std::span<const char* const> lines, int blank_lines);
// The last line of every help page; it also tells of Alt+digit, for terminals
// that keep F1 or F10 for themselves.
inline constexpr const char* kHelpPageLastLine =
    "-- Hit any Key to continue --     (Alt+1 .. Alt+0 work as F1 .. F10)";
void show_help_page(std::initializer_list<const char*> lines);  // two blank lines
// The help page with two blank lines, then the whole screen redrawn.
void show_field_help(FieldScreen& screen, std::initializer_list<const char*> lines);
// The way out: the last screen line cleared in the highlight colours, the
// normal cursor shape restored (the window is left as that line).
void leave_field_screen();
// The way out of the screens opened from the statistics screen: as above,
// then the text window the whole screen (1,1)-(80,25) again.
void leave_sub_screen();

}  // namespace vd
