#include "toolkit/selection_list.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/console.h"
#include "platform/keys.h"
#include "toolkit/screen_primitives.h"

namespace tk {

namespace {

constexpr int kHelpPage = 1;

struct HelpLine {
    int row;
    const char* text;
};
constexpr HelpLine kHelpLines[] = {
    {3, "   KEY       ACTION"},
    {4, "-------------------------------------"},
    {6, "    F1       Bring up this help screen"},
    {8, "  ENTER      Select this address"},
    {10, "    ESC      Quit and abort"},
    {12, " UP ARROW    Move highlighted line up one line"},
    {14, " DOWN ARROW  Move highlighted line down one line"},
    {16, "  PAGE UP    Go up one screenful of addresses"},
    {18, " PAGE DOWN   Go down one screenful of addresses"},
    {20, "    END      Go to the end of the list"},
    {22, "   HOME      Go to the beginning of the list"},
    {24, "   A - Z     Go to the first entry beginning with the letter"},
};

struct ListView {
    const char* entries;
    int stride;
    int count;
    const WindowSettings* settings;
    int lines;  // list lines: every screen row but the title's
    int top = 0;
    int row = 0;
    int previous_row = 0;
    bool finished = false;
    bool beep_due = false;
    bool redraw_due = false;
    bool letter_search_due = false;
    int letter = 0;
    int chosen = -1;

    bool mouse() const { return settings->mouse == 1; }
    int columns() const { return settings->screen_columns; }
    int screen_rows() const { return settings->screen_rows; }

    const char* entry(int index) const { return entries + static_cast<long>(index) * stride; }

    // Bounded by the record, and one column short of the screen's edge: a
    // glyph in the last column would wrap the console into scrolling the line.
    std::string_view text(int index) const {
        const std::size_t room = static_cast<std::size_t>(std::max(columns() - 3, 0));
        const char* e = entry(index);
        return {e, std::min(strnlen(e, static_cast<std::size_t>(stride)), room)};
    }

    int first_char(int index) const {
        const auto c = static_cast<unsigned char>(entry(index)[0]);
        return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
    }
};

void use_colours(int foreground, int background) {
    con::text_colour(foreground);
    con::text_background(background);
}

void use_list_colours(const ListView& v) {
    use_colours(v.settings->list_fg, v.settings->list_bg);
}

void prepare_help_page(const ListView& v) {
    if (v.mouse()) mouse_cursor(1);
    con::text_background(3);
    clear_video_page(kHelpPage);
    set_video_page(kHelpPage);
    video_refresh(false);
    draw_box(1, 1, v.columns() - 1, v.screen_rows(), 15, 3);
    set_video_page(0);
    use_colours(14, 1);
    put_string_page(10, 1, "SELECTION SCREEN", kHelpPage);
    use_colours(14, 3);
    for (const HelpLine& line : kHelpLines) put_string_page(5, line.row, line.text, kHelpPage);
    video_refresh(true);
}

void first_display(const ListView& v, const char* title) {
    con::set_window(1, 1, v.columns(), v.screen_rows());
    use_list_colours(v);
    con::clear();
    for (int i = 0; i < v.lines && i < v.count; ++i) {
        con::goto_xy(3, i + 1);
        con::puts(v.text(i));
    }
    if (title) {
        con::set_window(1, v.screen_rows(), v.columns(), v.screen_rows());
        use_colours(v.settings->hint_fg, v.settings->hint_bg);
        con::clear();
        const std::string_view text(title);
        con::puts(text.substr(0, static_cast<std::size_t>(std::max(v.columns() - 1, 0))));
    }
    if (v.mouse()) mouse_cursor(0);
}

void draw_line(const ListView& v, int line, bool highlighted) {
    con::set_window(1, line + 1, v.columns(), line + 1);
    if (highlighted) {
        use_colours(v.settings->highlight_fg, v.settings->highlight_bg);
    } else {
        use_list_colours(v);
    }
    con::clear();
    con::puts("  ");
    const int index = v.top + line;
    if (index >= 0 && index < v.count) con::puts(v.text(index));
}

void draw_highlight(const ListView& v) {
    if (v.mouse()) mouse_cursor(1);
    draw_line(v, v.previous_row, false);
    draw_line(v, v.row, true);
    if (v.mouse()) mouse_cursor(0);
}

void redraw_page(ListView& v) {
    con::set_window(1, 1, v.columns(), v.lines);
    use_list_colours(v);
    con::clear();
    if (v.top + v.row >= v.count) v.row = v.lines - 1;
    if (v.row > v.count) v.row = v.count - 1;
    v.top = std::max(std::min(v.top, v.count - v.lines), 0);
    for (int i = 0; v.top + i < v.top + v.lines && v.top + i < v.count; ++i) {
        con::goto_xy(1, i + 1);
        con::puts("  ");
        con::puts(v.text(v.top + i));
    }
}

void find_letter_on_page(ListView& v) {
    int r = 0;
    while (r < v.lines && v.top + r < v.count && v.first_char(v.top + r) < v.letter) ++r;
    if (r == v.lines || v.top + r >= v.count) r = 0;
    v.row = r;
}

void jump_to_letter(ListView& v, int key) {
    v.letter = key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
    // Entry 0 is never a target.
    int i = 1;
    while (i < v.count && v.first_char(i) < v.letter) ++i;
    v.top = i;
    v.letter_search_due = true;
    v.redraw_due = true;
}

void scroll_by_line(ListView& v) {
    const WindowSettings& s = *v.settings;
    if (v.row < 0) {
        if (v.top == 0) {
            v.beep_due = true;
            v.row = 0;
        } else {
            scroll_area(1, 1, s.list_fg, s.list_bg, 1, 1, v.columns(), v.lines);
            --v.top;
            ++v.row;
            ++v.previous_row;
        }
    }
    if (v.row > v.lines - 1) {
        if (v.top < v.count - v.lines && v.top + v.row < v.count) {
            scroll_area(0, 1, s.list_fg, s.list_bg, 1, 1, v.columns(), v.lines);
            ++v.top;
            --v.row;
            --v.previous_row;
        } else if (v.top >= v.count - v.lines) {
            v.beep_due = true;
            v.row = v.lines - 1;
        }
    }
    if (v.top + v.row >= v.count) {
        v.row = v.lines - 1;
        v.beep_due = true;
    }
}

void show_help(const ListView& v) {
    set_video_page(kHelpPage);
    if (v.mouse()) {
        while (!con::key_waiting() && mouse_presses(0) == 0) con::delay_ms(10);
        if (con::key_waiting()) con::read_key();
    } else {
        con::read_key();
    }
    set_video_page(0);
}

// A press on a list line picks that line's entry; a press on the title line
// brings up the help page.
void mouse_press(ListView& v) {
    const int screen_row = mouse_status(3) / 8 + 1;
    if (screen_row >= 1 && screen_row <= v.screen_rows() - 1) {
        const int index = v.top + screen_row - 1;
        if (index < v.count) {
            v.chosen = index;
            v.finished = true;
        }
    } else {
        show_help(v);
    }
}

constexpr int kMousePressed = -2;

int wait_for_input(const ListView& v) {
    if (!v.mouse()) return con::read_key();
    for (;;) {
        if (con::key_waiting()) return con::read_key();
        if (mouse_presses(0) == 1) return kMousePressed;
        con::delay_ms(10);
    }
}

void act_on(ListView& v, int input) {
    switch (input) {
        case kMousePressed:
            mouse_press(v);
            break;
        case key::kEnter:
            v.chosen = v.top + v.row;
            v.finished = true;
            break;
        case key::kEsc:
            v.chosen = -1;
            v.finished = true;
            break;
        case key::kF1:
            show_help(v);
            break;
        case key::kHome:
            v.top = 0;
            v.row = 0;
            v.redraw_due = true;
            break;
        case key::kUp:
        case key::kLeft:
            v.previous_row = v.row;
            --v.row;
            break;
        case key::kDown:
        case key::kRight:
            v.previous_row = v.row;
            ++v.row;
            break;
        case key::kPgUp:
            v.top -= v.lines;
            v.redraw_due = true;
            break;
        case key::kPgDn:
            v.top += v.lines;
            v.redraw_due = true;
            break;
        case key::kEnd:
            v.top = v.count - v.lines;
            v.row = v.lines - 1;
            v.redraw_due = true;
            break;
        default:
            if ((input >= 'a' && input <= 'z') || (input >= 'A' && input <= 'Z')) {
                jump_to_letter(v, input);
            }
            break;
    }
}

}  // namespace

int selection_screen(const char* entries, const char* title, char* result, int stride, int count,
                     const WindowSettings* settings) {
    if (result) result[0] = '\0';
    if (!entries || count < 1 || stride < 1) return -1;

    ListView v{entries, stride, count, settings, settings->screen_rows - 1};
    prepare_help_page(v);
    first_display(v, title);

    while (!v.finished) {
        if (v.letter_search_due) {
            find_letter_on_page(v);
            v.letter_search_due = false;
        }
        draw_highlight(v);
        act_on(v, wait_for_input(v));
        if (v.redraw_due) {
            redraw_page(v);
            v.redraw_due = false;
        }
        scroll_by_line(v);
        if (v.beep_due) {
            beep();
            v.beep_due = false;
        }
        v.row = std::max(std::min(v.row, v.count - 1), 0);
    }

    con::set_window(1, 1, v.columns(), v.screen_rows());
    if (v.chosen < 0) return -1;
    const std::size_t length =
        std::min(strnlen(v.entry(v.chosen), static_cast<std::size_t>(stride)),
                 static_cast<std::size_t>(stride - 1));
    if (result) {
        std::memcpy(result, v.entry(v.chosen), length);
        result[length] = '\0';
    }
    return v.chosen;
}

}  // namespace tk
