#include "toolkit/selection_list.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/keys.h"
#include "toolkit/screen_primitives.h"

namespace tk {

namespace {

constexpr int kHelpPage = 1;
// Letters that come closer together than this extend the typed prefix.
constexpr std::int64_t kTypeAheadMs = 1000;

int upper(int c) {
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}
bool is_letter(int key) {
    return (key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z');
}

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
    // While a filter is on: the entries it lets through, in list order; the
    // view's indices count in it.
    const std::vector<int>* shown = nullptr;
    int top = 0;
    int row = 0;
    int previous_row = 0;
    bool finished = false;
    bool beep_due = false;
    bool redraw_due = false;
    bool letter_search_due = false;
    int letter = 0;
    int chosen = -1;
    // The letters typed in quick succession, and when the last came.
    std::string prefix{};
    std::int64_t prefix_time = 0;
    int prefix_target = -1;  // the entry a prefix found, to highlight once the page is drawn

    bool mouse() const { return settings->mouse == 1; }
    int columns() const { return settings->screen_columns; }
    int screen_rows() const { return settings->screen_rows; }

    int entry_index(int index) const { return shown ? (*shown)[index] : index; }
    const char* entry(int index) const {
        return entries + static_cast<long>(entry_index(index)) * stride;
    }
    std::string_view whole_text(int index) const {
        const char* e = entry(index);
        return {e, strnlen(e, static_cast<std::size_t>(stride))};
    }

    // Bounded by the record, and one column short of the screen's edge: a
    // glyph in the last column would wrap the console into scrolling the line.
    std::string_view text(int index) const {
        const std::size_t room = static_cast<std::size_t>(std::max(columns() - 3, 0));
        const char* e = entry(index);
        return {e, std::min(strnlen(e, static_cast<std::size_t>(stride)), room)};
    }

    int first_char(int index) const { return upper(static_cast<unsigned char>(entry(index)[0])); }

    // An entry's name: its text up to the first two blanks in a row, where a
    // list's columns part (an item's damage, say).
    std::string_view name(int index) const {
        const std::string_view text = whole_text(index);
        return text.substr(0, std::min(text.find("  "), text.size()));
    }
};

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (upper(static_cast<unsigned char>(text[i])) !=
            upper(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

bool contains_ignoring_case(std::string_view text, std::string_view part) {
    if (part.size() > text.size()) return false;
    for (std::size_t at = 0; at + part.size() <= text.size(); ++at) {
        if (starts_with_ignoring_case(text.substr(at), part)) return true;
    }
    return false;
}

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

// The title's line, in the hint colours.
void draw_bottom_line(const ListView& v, std::string_view text) {
    con::set_window(1, v.screen_rows(), v.columns(), v.screen_rows());
    use_colours(v.settings->hint_fg, v.settings->hint_bg);
    con::clear();
    con::puts(text.substr(0, static_cast<std::size_t>(std::max(v.columns() - 1, 0))));
}

void first_display(const ListView& v, const char* title) {
    con::set_window(1, 1, v.columns(), v.screen_rows());
    use_list_colours(v);
    con::clear();
    for (int i = 0; i < v.lines && i < v.count; ++i) {
        con::goto_xy(3, i + 1);
        con::puts(v.text(i));
    }
    if (title) draw_bottom_line(v, title);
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
    v.letter = upper(key);
    // Entry 0 is never a target.
    int i = 1;
    while (i < v.count && v.first_char(i) < v.letter) ++i;
    v.top = i;
    v.letter_search_due = true;
    v.redraw_due = true;
}

// A letter soon after the last one extends the prefix when some entry from
// index 1 on begins with it; otherwise the letter jumps on its own and starts
// a new prefix, so a single letter always does what it did before.
void type_letter(ListView& v, int key) {
    const std::int64_t now = con::now_ms();
    const bool soon = !v.prefix.empty() && now - v.prefix_time <= kTypeAheadMs;
    v.prefix_time = now;
    if (soon) {
        const std::string longer = v.prefix + static_cast<char>(upper(key));
        for (int i = 1; i < v.count; ++i) {
            if (!starts_with_ignoring_case(v.name(i), longer)) continue;
            v.prefix = longer;
            v.top = i;
            v.prefix_target = i;
            v.redraw_due = true;
            return;
        }
    }
    v.prefix = std::string(1, static_cast<char>(upper(key)));
    jump_to_letter(v, key);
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

// Keys that move the highlight, alike in the whole list and in a filter.
bool move(ListView& v, int input) {
    switch (input) {
        case key::kHome:
            v.top = 0;
            v.row = 0;
            v.redraw_due = true;
            return true;
        case key::kUp:
        case key::kLeft:
            v.previous_row = v.row;
            --v.row;
            return true;
        case key::kDown:
        case key::kRight:
            v.previous_row = v.row;
            ++v.row;
            return true;
        case key::kPgUp:
            v.top -= v.lines;
            v.redraw_due = true;
            return true;
        case key::kPgDn:
            v.top += v.lines;
            v.redraw_due = true;
            return true;
        case key::kEnd:
            v.top = v.count - v.lines;
            v.row = v.lines - 1;
            v.redraw_due = true;
            return true;
        default:
            return false;
    }
}

// After a key: the page, the scroll by one line, the bell, the row kept inside.
void settle(ListView& v) {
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

// --- the filter: only the entries whose name holds a text ---------------------

constexpr int kFilterKey = '/';
constexpr std::string_view kFilterPrompt = "  Filter: ";

struct Filter {
    std::string text;
    std::vector<int> matches;
};

void draw_filter_line(const ListView& v, const Filter& f) {
    draw_bottom_line(v, std::string(kFilterPrompt) + f.text + "_");
}

std::size_t filter_room(const ListView& v) {
    const int room = v.columns() - 2 - static_cast<int>(kFilterPrompt.size()) - 1;
    return static_cast<std::size_t>(std::clamp(room, 0, v.stride));
}

// Lets through the entries of `all` whose name holds the text; the view goes
// to its first match. No match: the list area says so and the bell rings.
void apply_filter(const ListView& all, Filter& f, ListView& view) {
    f.matches.clear();
    for (int i = 0; i < all.count; ++i) {
        if (contains_ignoring_case(all.name(i), f.text)) f.matches.push_back(i);
    }
    view.count = static_cast<int>(f.matches.size());
    view.top = view.row = view.previous_row = 0;
    if (view.count > 0) {
        redraw_page(view);
    } else {
        con::set_window(1, 1, view.columns(), view.lines);
        use_list_colours(view);
        con::clear();
        con::goto_xy(1, 1);
        const std::string said = "  No name contains \"" + f.text + "\"";
        con::puts(std::string_view(said).substr(
            0, static_cast<std::size_t>(std::max(view.columns() - 1, 0))));
        beep();
    }
    draw_filter_line(view, f);
}

// Runs the filter over the whole list `all`: the chosen entry's index in the
// whole list, or -1 when Esc took the filter away.
int run_filter(const ListView& all) {
    Filter f;
    ListView view{all.entries, all.stride, 0, all.settings, all.lines, &f.matches};
    apply_filter(all, f, view);
    for (;;) {
        if (view.count > 0) draw_highlight(view);
        // Text is typed here: a Meta character is the character, not Alt+key.
        const int input = con::read_text_key();
        if (input == key::kEsc) return -1;
        if (input == key::kEnter) {
            if (view.count > 0) return view.entry_index(view.top + view.row);
            beep();
            continue;
        }
        if (input == key::kF1) {
            show_help(view);
            continue;
        }
        if (input == key::kBackspace) {
            if (!f.text.empty()) {
                f.text.pop_back();
                apply_filter(all, f, view);
            }
            continue;
        }
        if ((input >= ' ' && input <= '~') || (input >= 128 && input <= 255)) {
            if (f.text.size() < filter_room(view)) {
                f.text.push_back(static_cast<char>(input));
                apply_filter(all, f, view);
            } else {
                beep();
            }
            continue;
        }
        if (view.count > 0 && move(view, input)) settle(view);
    }
}

// The whole list again as it was when the filter came on, the title below it.
void back_from_filter(ListView& v, const char* title) {
    redraw_page(v);
    if (title) {
        draw_bottom_line(v, title);
    } else {
        draw_bottom_line(v, "");
    }
    v.previous_row = v.row;
}

void act_on(ListView& v, int input, const char* title) {
    if (!is_letter(input)) v.prefix.clear();
    if (move(v, input)) return;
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
        case kFilterKey: {
            const int chosen = run_filter(v);
            if (chosen >= 0) {
                v.chosen = chosen;
                v.finished = true;
            } else {
                back_from_filter(v, title);
            }
            break;
        }
        default:
            if (is_letter(input)) type_letter(v, input);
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
        if (v.prefix_target >= 0) {
            v.row = v.prefix_target - v.top;
            v.prefix_target = -1;
        }
        draw_highlight(v);
        act_on(v, wait_for_input(v), title);
        settle(v);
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
