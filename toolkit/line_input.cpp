/*
 * Draws a framed one-line prompt, lets the user edit a text in it, then puts the screen back.
 * getstring sizes the box, saves what lies beneath, draws frame and prompt, and hands the inner
 * row to edit_field. That works on a zeroed heap copy, redraws cells as keys change it, and writes
 * the copy to the caller's buffer at the end. Field text goes straight to video memory in the
 * console's current colours, so these must be set before the editor runs.
 */
#include "toolkit/line_input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/keys.h"
#include "platform/program_exit.h"
#include "platform/video_memory.h"
#include "toolkit/save_buffer.h"
#include "toolkit/screen_primitives.h"

namespace tk {

namespace {

// Writes the bytes as glyphs at a console position, clipped at the window's
// right edge: a control character typed into the field shows as its symbol
// instead of moving the cursor.
void draw_glyphs(int column, int row, const char* text, int count) {
    // Window edges and the given position both count from 1, cells from 0, hence the two
    // subtractions: window left 5 and column 2 give cell column 5. The 1-based right edge then
    // works as an exclusive limit.
    platform::VideoMemory& vm = platform::video();
    const int screen_row = con::window_top() - 1 + row - 1;
    int screen_col = con::window_left() - 1 + column - 1;
    if (screen_row < 0 || screen_row >= platform::VideoMemory::kRows) return;
    const std::uint8_t attr = con::attribute();
    for (int i = 0; i < count && screen_col < con::window_right(); ++i, ++screen_col) {
        // Cells off the left of the screen are skipped while i still advances, so the rest of the
        // text keeps its place.
        if (screen_col < 0) continue;
        std::uint8_t* cell = vm.cell(vm.displayed_page, screen_col, screen_row);
        cell[0] = static_cast<std::uint8_t>(text[i]);
        cell[1] = attr;
    }
}

// The text, then spaces up to the width.
void draw_field(const char* text, int width, int column, int row) {
    const int length = static_cast<int>(std::strlen(text));
    draw_glyphs(column, row, text, length);
    // The blanks wipe glyphs left by a longer text. The length must not exceed the width, or the
    // count would go negative.
    const std::string blanks(static_cast<std::size_t>(width - length), ' ');
    draw_glyphs(column + length, row, blanks.data(), width - length);
}

// The range test relies on F1 to F10 having consecutive codes; F11 lies outside it and does not
// end the edit.
bool ends_edit(int key) {
    return key == key::kEnter || key == key::kEsc || key == key::kUp || key == key::kDown ||
           (key >= key::kF1 && key <= key::kF10);
}

// Shown where the user will see it: on the screen while it is taken.
void report(std::string_view text, bool to_stderr) {
    if (con::screen_mode()) {
        con::out_text(text);
        con::present();
    } else {
        std::fwrite(text.data(), 1, text.size(), to_stderr ? stderr : stdout);
        std::fflush(to_stderr ? stderr : stdout);
    }
}

}  // namespace

// One byte of the width is kept for the terminator: length is at most width - 1, index runs from 0
// to length, and the copy is zero beyond length. The caller's buffer must hold width bytes. It is
// written once, after the loop, so the -1 path leaves it as it was.
int edit_field(char* buffer, int width, int column, int row) {
    if (width < 1) return key::kEsc;
    int length = static_cast<int>(strnlen(buffer, static_cast<std::size_t>(width)));
    length = std::min(length, width - 1);  // an over-long initial text is cut, never overrun
    int index = 0;
    bool insert = true;
    con::cursor_shape(platform::CursorShape::normal);

    // Only the screen save may come from the allocator; the copy is the heap's.
    SaveBuffer copy = SaveBuffer::acquire_from_heap(static_cast<std::size_t>(width) + 1);
    if (!copy.ok()) {
        static constexpr std::string_view kMessage =
            "ERROR ALLOCATING SPACE FOR EDIT_FIELD()Hit 'T' to terminate program or any otherkey "
            "to return";
        report(kMessage, true);
        const int key = con::read_key();
        if (key == 'T' || key == 't') platform::end_program(1, std::string(kMessage) + "\n");
        return -1;
    }
    char* text = reinterpret_cast<char*>(copy.data());
    std::memset(text, 0, static_cast<std::size_t>(width) + 1);
    std::memcpy(text, buffer, static_cast<std::size_t>(length));
    draw_field(text, width, column, row);
    con::goto_xy(column, row);

    auto delete_at = [&](int at) {
        --length;
        // Moves the tail, zeros included, one place left: with width 6 and "abcd", deleting at 1
        // moves four bytes and leaves "acd". The whole field is redrawn so that the freed cell
        // turns blank.
        std::memmove(text + at, text + at + 1, static_cast<std::size_t>(width - 1 - at));
        text[width - 1] = '\0';
        draw_field(text, width, column, row);
    };

    int key = 0;
    for (;;) {
        key = con::read_text_key();
        if (key == key::kEndOfInput) {
            // Leaves by the Esc path instead of reading again; what was typed so far is still
            // stored.
            key = key::kEsc;
            break;
        }
        if (ends_edit(key)) break;
        switch (key) {
            case key::kBackspace:
                // The index steps back first, so the character before the cursor goes: from index
                // 3 the one at 2 is removed and the cursor ends there.
                if (index > 0) delete_at(--index);
                break;
            case key::kDel:
                if (index < length) delete_at(index);
                break;
            case key::kTab:
                beep();
                break;
            case key::kCtrlY: {
                std::memset(text, 0, static_cast<std::size_t>(width) + 1);
                length = 0;
                index = 0;
                const std::string blanks(static_cast<std::size_t>(width), ' ');
                draw_glyphs(column, row, blanks.data(), width);
                break;
            }
            case key::kHome:
                index = 0;
                break;
            case key::kEnd:
                index = length;
                break;
            case key::kLeft:
                if (index > 0) --index;
                break;
            case key::kRight:
                if (index <= length && index < width - 1) {
                    // Moving right past the end appends a space, so the cursor cannot stand beyond
                    // the text. Spaces left over at the end are trimmed after the loop.
                    if (index == length) text[length++] = ' ';
                    ++index;
                }
                break;
            case key::kIns:
                insert = !insert;
                con::cursor_shape(insert ? platform::CursorShape::normal
                                         : platform::CursorShape::solid);
                break;
            default:
                if (key < 0 || key >= key::kExtended) break;
                if (insert) {
                    // A full field drops the key. Otherwise the tail makes room: with width 5,
                    // "abc" and an X typed at index 1, three bytes move right, giving "aXbc", and
                    // the three glyphs from the X on are redrawn.
                    if (length < width - 1) {
                        ++length;
                        std::memmove(text + index + 1, text + index,
                                     static_cast<std::size_t>(width - 1 - index));
                        text[width - 1] = '\0';
                        text[index] = static_cast<char>(key);
                        draw_glyphs(column + index, row, text + index, length - index);
                        if (index < width - 1) ++index;
                    }
                } else if (index < width - 1) {
                    text[index] = static_cast<char>(key);
                    draw_glyphs(column + index, row, text + index, 1);
                    ++index;
                    length = std::max(length, index);
                }
                break;
        }
        con::goto_xy(column + index, row);
    }

    while (length > 0 && text[length - 1] == ' ') text[--length] = '\0';
    // The extra byte takes the terminator along, and with length at most width - 1 the copy fits
    // in width bytes.
    std::memcpy(buffer, text, static_cast<std::size_t>(length) + 1);
    con::cursor_shape(platform::CursorShape::hidden);
    return key;
}

bool getstring(const char* prompt, char* buffer, int width, int left, int top, int background,
               int foreground, const WindowSettings* settings) {
    const int screen_columns = settings ? settings->screen_columns : 80;
    const int screen_rows = settings ? settings->screen_rows : 25;
    const int p = static_cast<int>(std::strlen(prompt));
    // A prompt longer than the field widens the box: 20 characters over a field of 10 give w = 23
    // and a right edge of left + 24, before clipping.
    const int w = p > width ? p + 3 : width;
    // What is saved and drawn stays on the screen, however long the prompt.
    const int right = std::min(left + w + 1, screen_columns);
    const int bottom = std::min(top + 2, platform::VideoMemory::kRows);

    SaveBuffer save =
        SaveBuffer::acquire(static_cast<std::size_t>(screen_area_bytes(left, top, right, bottom)));
    if (!save.ok()) {
        con::goto_xy(1, 1);
        report(save.from_allocator() ? "Error allocating space in getstring(); using objalloc"
                                     : "Error allocating space in getstring();",
               false);
        return false;
    }
    save_screen_area(save.data(), left, top, right, bottom);

    con::text_background(background);
    con::text_colour(foreground);
    draw_box(left, top, right, top + 2, foreground, background);
    con::goto_xy(left + 1, top + 1);
    write_cell_run(' ', std::min(w, right - left - 1), foreground, background);
    // The prompt is indented to left + 3 when it and three more cells fit in w, else it starts
    // right after the corner: 9 characters in a width of 10 begin at left + 1.
    con::goto_xy(p + 3 > w ? left + 1 : left + 3, top);
    con::puts(prompt);
    const int key = edit_field(buffer, width, left + 1, top + 1);

    // Runs after an editor failure too, so the box goes away whatever edit_field returned.
    restore_screen_area(save.data(), left, top, right, bottom);
    con::set_window(1, 1, screen_columns, screen_rows);
    return key != -1;
}

}  // namespace tk
