/*
 * Shows a vertical menu over the current screen, lets the user choose by arrows, hotkey or mouse,
 * and returns the item's index, or -1 on failure. The public functions fill a MenuRequest for
 * run_menu, which checks it, measures the frame, saves the area beneath and the bottom row, draws,
 * then alternates between highlighting and waiting for input. Item drawing counts on the console
 * window being the frame, so show_description, which borrows the window for the bottom row, sets
 * it back. A finished choice restores both saved areas and the full window.
 */
#include "toolkit/menus.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/keys.h"
#include "platform/video_memory.h"
#include "toolkit/save_buffer.h"
#include "toolkit/screen_primitives.h"

namespace tk {
namespace {

using platform::VideoMemory;

// titled and pick end on Enter, hotkey on a listed key; a click on an item ends any of them when
// the mouse is in use. pick has no title or separator, which changes the frame's height and the
// first item's row.
enum class MenuKind { titled, hotkey, pick };

// Holds the caller's pointers without copying the texts, so these must live until run_menu
// returns.
struct MenuRequest {
    MenuKind kind;
    const char* routine;       // for messages: "showmenu()" and so on
    const char* heap_failure;  // the message when the general heap fails
    const char* title;
    const char* const* items;
    // May be null: then no description is drawn and the bottom row is not cleared for one.
    const char* const* descriptions;
    // Read for hotkey menus alone, one code per item. Letters must be upper case, since the
    // pressed key is folded to upper case before comparing.
    const std::uint16_t* key_codes;
    int count;
    // Also written to: run_menu resets a start item outside the list to 0.
    WindowSettings* settings;
};

// Screen columns and rows counted from 1, with right and bottom inside the rectangle.
struct Rect {
    int left, top, right, bottom;
};

// Turns null into an empty text, so a missing title or item has length 0 instead of being
// dereferenced.
std::string_view text_of(const char* text) {
    return text != nullptr ? text : "";
}

int length_of(const char* text) {
    return static_cast<int>(text_of(text).size());
}

struct Geometry {
    int width;  // W: the longest of the title and the items
    Rect frame;
    Rect saved;
    int first_item_row;  // window row of item 0
};

Geometry measure(const MenuRequest& m) {
    const WindowSettings& s = *m.settings;
    const bool titled = m.kind != MenuKind::pick;
    Geometry g{};
    g.width = titled ? length_of(m.title) : 0;
    for (int i = 0; i < m.count; ++i) g.width = std::max(g.width, length_of(m.items[i]));

    // A zero position in the settings means centred. With a longest text of 10, five items and 25
    // rows, a titled menu gets left 40 - 6 = 34 and top 12 - 4 = 8, so its frame ends at column 46
    // and row 16.
    const int left = s.menu_left_column != 0 ? s.menu_left_column : 40 - (g.width + 2) / 2;
    const int top = s.menu_top_row != 0 ? s.menu_top_row : s.screen_rows / 2 - (m.count + 4) / 2;
    const int frame_rows = titled ? m.count + 3 : m.count + 1;
    g.frame = {left, top, left + g.width + 2, top + frame_rows};
    // The saved area reaches one column (and for titled menus one row) past the frame.
    g.saved = {left, top, left + g.width + 3, titled ? top + m.count + 4 : top + m.count + 1};
    // Window row 1 is the border; a titled menu adds the title in row 2 and the separator in row
    // 3.
    g.first_item_row = titled ? 4 : 2;
    return g;
}

// The settings' screen, which must lie inside the real one.
bool screen_size_valid(const WindowSettings& s) {
    return s.screen_rows >= 1 && s.screen_rows <= VideoMemory::kRows && s.screen_columns >= 1 &&
           s.screen_columns <= VideoMemory::kColumns;
}

bool frame_fits(const Rect& frame, const WindowSettings& s) {
    return frame.left >= 1 && frame.top >= 1 && frame.right <= s.screen_columns &&
           frame.bottom <= s.screen_rows;
}

// The extra column and row of the saved area are only bookkeeping: off the
// screen they are simply left out.
Rect clip_to_screen(Rect r, const WindowSettings& s) {
    // left and top need no clipping: frame_fits has already refused a frame that starts before 1.
    r.right = std::min<int>(r.right, s.screen_columns);
    r.bottom = std::min<int>(r.bottom, s.screen_rows);
    return r;
}

void message_top_left(std::string_view text) {
    // The window is first widened to the whole screen, so that (1, 1) is the screen's corner. The
    // console's own row count is used because the settings may be null or out of range here.
    con::set_window(1, 1, VideoMemory::kColumns, con::screen_rows());
    con::goto_xy(1, 1);
    con::out_text(text);
}

void put_item(const MenuRequest& m, const Geometry& g, int item, int foreground, int background) {
    con::text_colour(foreground);
    con::text_background(background);
    con::goto_xy(2, item + g.first_item_row);
    con::puts(text_of(m.items[item]));
}

void draw_frame(const MenuRequest& m, const Geometry& g) {
    const WindowSettings& s = *m.settings;
    con::set_window(g.frame.left, g.frame.top, g.frame.right, g.frame.bottom);
    con::text_colour(s.menu_fg);
    con::text_background(s.menu_bg);
    con::clear();
    draw_box(g.frame.left, g.frame.top, g.frame.right, g.frame.bottom, s.menu_fg, s.menu_bg);
    if (m.kind != MenuKind::pick) {
        con::text_colour(s.menu_title_fg);
        con::text_background(s.menu_title_bg);
        // Centres within the text columns, which begin at 2: a width of 20 and a title of 8 give
        // column 8, leaving six cells on either side.
        con::goto_xy(g.width / 2 - length_of(m.title) / 2 + 2, 2);
        con::puts(text_of(m.title));
        // Written as cells: a console print would wrap at the window's right edge.
        std::string separator(1, static_cast<char>(kBoxTeeLeft));
        separator.append(g.width + 1, static_cast<char>(kBoxHorizontal));
        separator.push_back(static_cast<char>(kBoxTeeRight));
        con::text_colour(s.menu_fg);
        con::text_background(s.menu_bg);
        // Takes screen coordinates, unlike the window-relative calls above: frame.top + 2 is
        // window row 3. Two tees and width + 1 line cells cover the frame's width + 3 columns.
        put_string_page(g.frame.left, g.frame.top + 2, separator, 0);
    }
    for (int i = 0; i < m.count; ++i) put_item(m, g, i, s.menu_fg, s.menu_bg);
}

void show_description(const MenuRequest& m, const Geometry& g, int item) {
    const WindowSettings& s = *m.settings;
    std::string_view text = text_of(m.descriptions[item]);
    // Centred around column 40: 20 characters start at 30. A text of 90 would start at -5, so it
    // starts at 1 and, on 80 columns, is cut to 79.
    const int column = std::max(1, 40 - static_cast<int>(text.size()) / 2);
    // Writing the row's last cell would scroll the one-row window and wipe the
    // line, so a description stops one cell short of it.
    text = text.substr(0, static_cast<std::size_t>(std::max(0, s.screen_columns - column)));
    con::set_window(1, s.screen_rows, s.screen_columns, s.screen_rows);
    con::text_colour(s.hint_fg);
    con::text_background(s.hint_bg);
    con::clear();
    con::goto_xy(column, 1);
    con::puts(text);
    con::set_window(g.frame.left, g.frame.top, g.frame.right, g.frame.bottom);
}

bool mouse_in_use(const WindowSettings& s) {
    return s.mouse == 1 && con::display() != nullptr && con::display()->mouse_present();
}

constexpr int kClicked = -2;

// The next key, or kClicked with *clicked set when exactly one left press
// since the last query landed on an item.
int wait_for_input(const MenuRequest& m, const Geometry& g, bool use_mouse, int* clicked) {
    // Without a mouse this simply blocks; with one it polls both sources, and a waiting key is
    // taken before a click.
    if (!use_mouse) return con::read_key();
    mouse_cursor(0);
    int result = 0;
    for (;;) {
        if (con::key_waiting()) {
            result = con::read_key();
            break;
        }
        if (mouse_presses(0) == 1) {
            // Positions are divided by 8 and counted from 1, so 80 gives row 11. With the frame's
            // top at 8 and the first item in window row 4, that is item 11 - 11 = 0. Presses on
            // the borders or title rows are ignored.
            const int column = mouse_status(2) / 8 + 1;
            const int row = mouse_status(3) / 8 + 1;
            const int item = row - (g.frame.top + g.first_item_row - 1);
            if (column > g.frame.left && column < g.frame.right && item >= 0 && item < m.count) {
                *clicked = item;
                result = kClicked;
                break;
            }
        }
        con::delay_ms(10);
    }
    mouse_cursor(1);
    return result;
}

int hotkey_match(const MenuRequest& m, int key, int current, bool* matched) {
    // Lower-case letters thus match upper-case codes. Extended keys are compared as they are,
    // since the cast to unsigned char would cut them down.
    if (key < key::kExtended) key = std::toupper(static_cast<unsigned char>(key));
    for (int i = 0; i < m.count; ++i) {
        // The scan goes on after a match, so of items sharing a code the last wins: with codes A,
        // B, A the key a gives index 2.
        if (m.key_codes[i] == key) {
            current = i;
            *matched = true;
        }
    }
    return current;
}

int run_menu(const MenuRequest& m) {
    // Must come before the settings are dereferenced. A count of at least 1 also keeps the
    // indexing and wrap-around below valid.
    if (m.settings == nullptr || m.items == nullptr || m.count < 1 ||
        (m.kind == MenuKind::hotkey && m.key_codes == nullptr)) {
        message_top_left(std::string("Error in ") + m.routine + ": nothing to show");
        return -1;
    }
    WindowSettings& s = *m.settings;
    if (s.menu_start_item < 0 || s.menu_start_item >= m.count) s.menu_start_item = 0;

    con::cursor_shape(platform::CursorShape::hidden);
    const Geometry g = measure(m);
    if (!screen_size_valid(s) || !frame_fits(g.frame, s)) {
        message_top_left(std::string("Error in ") + m.routine +
                         ": the menu does not fit on the screen");
        return -1;
    }
    const Rect saved = clip_to_screen(g.saved, s);
    SaveBuffer buffer =
        SaveBuffer::acquire(screen_area_bytes(saved.left, saved.top, saved.right, saved.bottom));
    if (!buffer.ok()) {
        message_top_left(buffer.from_allocator() ? std::string("Error allocating space in ") +
                                                       m.routine + " using objalloc"
                                                 : std::string(m.heap_failure));
        return -1;
    }
    // Saved on its own because descriptions go there, and the menu's area need not cover it. Both
    // saves come before any drawing, so they hold the original cells even where they overlap.
    std::array<std::uint8_t, VideoMemory::kRowBytes> bottom_row{};
    save_screen_area(buffer.data(), saved.left, saved.top, saved.right, saved.bottom);
    save_screen_area(bottom_row.data(), 1, s.screen_rows, s.screen_columns, s.screen_rows);

    const bool use_mouse = mouse_in_use(s);
    if (use_mouse) {
        mouse_cursor(1);
        mouse_presses(0);  // a press made before the menu opened chooses nothing
    }
    draw_frame(m, g);

    int current = s.menu_start_item;
    int previous = 0;
    for (;;) {
        // The normal colours go first because previous and current can be the same item, as in a
        // one-item menu; the highlight has to be drawn last to stay.
        put_item(m, g, previous, s.menu_fg, s.menu_bg);
        put_item(m, g, current, s.highlight_fg, s.highlight_bg);
        if (m.descriptions != nullptr) show_description(m, g, current);

        int clicked = 0;
        const int key = wait_for_input(m, g, use_mouse, &clicked);
        // A click chooses at once, with no Enter and no redraw of the highlight.
        if (key == kClicked) {
            current = clicked;
            break;
        }
        if (key == key::kUp || key == key::kRight || key == key::kDown || key == key::kLeft) {
            previous = current;
            // Up and Right step back, Down and Left forward, and the ends wrap: of three items, Up
            // from 0 gives -1 and so 2, Down from 2 gives 3 and so 0.
            current += key == key::kUp || key == key::kRight ? -1 : 1;
            if (current == m.count) current = 0;
            if (current == -1) current = m.count - 1;
            continue;
        }
        // An unmatched key goes round again, so there is no built-in cancel key; in a hotkey menu
        // even Enter counts only if its code is listed.
        if (m.kind == MenuKind::hotkey) {
            bool matched = false;
            current = hotkey_match(m, key, current, &matched);
            if (matched) break;
        } else if (key == key::kEnter) {
            break;
        }
    }

    con::cursor_shape(platform::CursorShape::normal);
    con::text_colour(7);
    con::text_background(0);
    restore_screen_area(buffer.data(), saved.left, saved.top, saved.right, saved.bottom);
    restore_screen_area(bottom_row.data(), 1, s.screen_rows, s.screen_columns, s.screen_rows);
    con::set_window(1, 1, s.screen_columns, s.screen_rows);
    if (use_mouse) mouse_cursor(0);
    return current;
}

}  // namespace

int showmenu(const char* title, const char* const* items, const char* const* descriptions,
             int count, WindowSettings* settings) {
    return run_menu({MenuKind::titled, "showmenu()",
                     "Error allocating space in showmenu() usingfarmalloc", title, items,
                     descriptions, nullptr, count, settings});
}

int showmenu_hotkey(const char* title, const char* const* items, const char* const* descriptions,
                    const std::uint16_t* key_codes, int count, WindowSettings* settings) {
    return run_menu({MenuKind::hotkey, "showmenu_hotkey()",
                     "Error allocating space in showmenu_hotkey();", title, items, descriptions,
                     key_codes, count, settings});
}

int choose_one(const char* const* items, const char* const* descriptions, int count,
               WindowSettings* settings) {
    // The null title is neither measured nor drawn, because both steps are skipped for a pick
    // menu.
    return run_menu({MenuKind::pick, "choose_one()",
                     "Error allocating space in choose_one() usingmalloc", nullptr, items,
                     descriptions, nullptr, count, settings});
}

}  // namespace tk
