/*
 * Moves a highlight over a screen's fields one key at a time, and draws the frames, titles and
 * help pages around them. The caller's FieldScreen holds the shared state: current and previous
 * steer both the drawing and the moves, and its callbacks do the drawing peculiar to a screen.
 * next_field_key draws, reads and moves until a key is left for the caller, whose edit then runs
 * through edit_on_field_screen. open_field_screen has to come first, because the key step repaints
 * just two fields and relies on the rest being there.
 */
#include "editor/field_screen.h"

#include <optional>

#include "editor/field_editor.h"
#include "editor/screen_settings.h"
#include "model/character_record.h"
#include "model/editor_state.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "toolkit/screen_primitives.h"

namespace vd {

using namespace con::colours;

void show_normal_cursor() {
    con::cursor_shape(platform::CursorShape::normal);
}

void hide_cursor() {
    con::cursor_shape(platform::CursorShape::hidden);
}

void open_field_screen(FieldScreen& screen) {
    screen.redraw();
    hide_cursor();
}

namespace {

// The current field is drawn last so that it wins when both indexes are the same, as they are on
// opening. The highlight colours stay set on return, so whatever draws next has to choose its own.
void draw_highlight(FieldScreen& screen) {
    use_normal_colours();
    screen.draw(screen.previous);
    use_highlight_colours();
    screen.draw(screen.current);
}

// Keeps the field that is still drawn highlighted in previous, for draw_highlight to repaint. With
// 5 fields, a move to 5 lands on 0 and a move to -1 lands on 4.
void move_highlight(FieldScreen& screen, int to) {
    screen.previous = screen.current;
    screen.current = wrap_field_index(to, screen.count);
}

// The field a move key takes the highlight to (before wrapping); nothing for
// a key that is not a move on this screen.
std::optional<int> move_target(const FieldScreen& screen, int k) {
    if (k == key::kUp) return screen.current - 1;
    if (k == key::kDown) return screen.current + 1;
    if (k == key::kLeft && screen.left != nullptr) return screen.left(screen.current);
    if (k == key::kRight && screen.right != nullptr) return screen.right(screen.current);
    return std::nullopt;
}

// Ctrl-Z or Ctrl-Y: the highlight goes to the field that changed back.
void undo_on_field_screen(FieldScreen& screen, bool redo) {
    const std::optional<UndoneChange> undone = redo ? screen.undo->redo() : screen.undo->undo();
    if (!undone) {
        tk::beep();
        return;
    }
    // The history is shared by several screens of a character, so a change may name a field of
    // another one. The highlight then stays put, but the redraw below still runs.
    if (undone->screen == screen.which && undone->field >= 0 && undone->field < screen.count &&
        undone->field != screen.current) {
        move_highlight(screen, undone->field);
    }
    screen.redraw();
}

}  // namespace

int next_field_key(FieldScreen& screen) {
    for (;;) {
        draw_highlight(screen);
        if (screen.after_highlight != nullptr) screen.after_highlight(screen.current);
        const int k = con::read_key();
        // On a screen without an undo these two keys are no moves either, so they go back to the
        // caller.
        if ((k == key::kCtrlZ || k == key::kCtrlY) && screen.undo != nullptr) {
            undo_on_field_screen(screen, k == key::kCtrlY);
            continue;
        }
        const std::optional<int> to = move_target(screen, k);
        if (!to) return k;
        move_highlight(screen, *to);
    }
}

void run_byte_field_screen(FieldScreen& screen, EditScreen which, EditUndo& undo,
                           CharacterRecord& record, const FieldDescriptor* fields) {
    // Both are needed before the first key: undo turns on Ctrl-Z, and which decides whether an
    // undone change moves the highlight.
    screen.undo = &undo;
    screen.which = which;
    open_field_screen(screen);
    for (;;) {
        switch (next_field_key(screen)) {
            case key::kEnter:
                edit_on_field_screen(screen, [&, i = screen.current] {
                    undo.track(which, i, [&] { edit_byte_value(fields[i], record); });
                });
                break;
            case key::kF1:
                show_field_help(screen, {"F1 - help screen", kUndoHelpLine});
                break;
            case key::kEsc:
                return leave_sub_screen();
            default:  // no edit, only the redraw
                redraw_as_after_edit(screen);
                break;
        }
    }
}

void draw_field_screen_frame(const char* legend) {
    use_colours(kYellow, kBlue);
    con::set_window(1, 1, 80, screen_colours.screen_rows);
    con::clear();
    draw_field_legend(legend, 25);
    con::set_window(1, 1, 80, screen_colours.screen_rows);
}

void draw_field_legend(const char* legend, int row) {
    use_colours(kCyan, screen_colours.normal_bg);
    con::goto_xy(1, row);
    con::print("%s", legend);
}

void draw_name_title(const CharacterRecord& record, const char* after_name) {
    use_colours(kYellow, kBlack);
    con::goto_xy(1, 1);
    con::print("NAME: ");
    con::print_glyphs(record_name(record));  // one cell a byte, controls too
    con::print("%s", after_name);
}

void show_help_page(std::span<const char* const> lines, int blank_lines) {
    con::set_window(1, 1, 80, 25);
    con::clear();
    // Printed through "%s" because help text may hold percent signs, as "Plz 25%" on the inventory
    // page does.
    for (const char* line : lines) con::print("%s\r\n", line);
    for (int i = 0; i < blank_lines; ++i) con::print("\r\n");
    con::print("%s", kHelpPageLastLine);
    con::read_key();
}

void show_help_page(std::initializer_list<const char*> lines) {
    show_help_page(std::span<const char* const>(lines.begin(), lines.size()), 2);
}

void show_field_help(FieldScreen& screen, std::initializer_list<const char*> lines) {
    show_help_page(lines);
    screen.redraw();
}

void redraw_as_after_edit(FieldScreen& screen) {
    edit_on_field_screen(screen, [] {});
}

void leave_sub_screen() {
    leave_field_screen();
    con::set_window(1, 1, 80, 25);
}

void leave_field_screen() {
    const int last = screen_colours.screen_rows;
    con::set_window(1, last, 80, last);
    // Set before the clear, which fills the line with the current colours.
    use_highlight_colours();
    con::clear();
    show_normal_cursor();
}

}  // namespace vd
