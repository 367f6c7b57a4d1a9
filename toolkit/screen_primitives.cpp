/*
 * Draws and moves character cells straight in video memory, each cell being a character byte
 * followed by an attribute byte, and keeps the nesting of the mouse pointer. Callers pass 1-based
 * positions, which are turned into 0-based ones before a cell is addressed. Frames and blanked
 * cells are clipped at the page's edges, while runs and strings flow on from row to row. Drawing
 * goes to the displayed page, except that strings name their page and saved rectangles belong to
 * page 0. The page, the cursor and the refresh flag are shared state in the video memory object,
 * so a page switch redirects later drawing.
 */
#include "toolkit/screen_primitives.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/console.h"
#include "platform/video_memory.h"

namespace tk {

namespace {

using platform::VideoMemory;

VideoMemory& vm() {
    return platform::video();
}

// Takes 0-based positions and drops a cell outside the page, so a frame that is partly off the
// screen loses only the cells that don't fit.
void put_cell(int page, int col0, int row0, std::uint8_t ch, std::uint8_t attr) {
    if (col0 < 0 || col0 >= VideoMemory::kColumns || row0 < 0 || row0 >= VideoMemory::kRows) return;
    std::uint8_t* c = vm().cell(page, col0, row0);
    c[0] = ch;
    c[1] = attr;
}

// Writes cells from a linear position of a page on, as the display adapter
// does: past the end of a row the run goes on at the start of the next one.
void put_linear(int page, int col0, int row0, const std::uint8_t* chars, int count,
                std::uint8_t attr, bool repeat_first) {
    // From column 78 of row 0, four cells get indices 78 to 81, so the last two land in columns 0
    // and 1 of row 1.
    int index = row0 * VideoMemory::kColumns + col0;
    const int end = VideoMemory::kColumns * VideoMemory::kRows;
    for (int i = 0; i < count && index < end; ++i, ++index) {
        // Cells before the page are skipped but still counted in i, so the rest of a string keeps
        // its place.
        if (index < 0) continue;
        std::uint8_t* c = &vm().page(page)[index * 2];
        c[0] = repeat_first ? chars[0] : chars[i];
        c[1] = attr;
    }
}

int valid_page(int page) {
    return std::clamp(page, 0, VideoMemory::kPages - 1);
}

int mouse_hide_count = 1;  // the driver starts with its pointer hidden

}  // namespace

void draw_box(int left, int top, int right, int bottom, int foreground, int background) {
    const std::uint8_t a = platform::colour_attribute(foreground, background);
    const int page = vm().displayed_page;
    const int L = left - 1, T = top - 1, R = right - 1, B = bottom - 1;
    put_cell(page, L, T, kBoxTopLeft, a);
    for (int c = L + 1; c < R; ++c) put_cell(page, c, T, kBoxHorizontal, a);
    put_cell(page, R, T, kBoxTopRight, a);
    for (int r = T + 1; r < B; ++r) {
        put_cell(page, L, r, kBoxVertical, a);
        put_cell(page, R, r, kBoxVertical, a);
    }
    put_cell(page, L, B, kBoxBottomLeft, a);
    for (int c = L + 1; c < R; ++c) put_cell(page, c, B, kBoxHorizontal, a);
    put_cell(page, R, B, kBoxBottomRight, a);
    // The clamp keeps the cursor on the page even when the corner was clipped, as write_cell_run
    // starts from it.
    vm().cursor_column = std::clamp(R, 0, VideoMemory::kColumns - 1);
    vm().cursor_row = std::clamp(B, 0, VideoMemory::kRows - 1);
}

void write_cell_run(std::uint8_t character, int count, int foreground, int background) {
    if (count <= 0) return;
    put_linear(vm().displayed_page, vm().cursor_column, vm().cursor_row, &character, count,
               platform::colour_attribute(foreground, background), true);
}

void put_string_page(int column, int row, std::string_view text, int page) {
    put_linear(valid_page(page), column - 1, row - 1,
               reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<int>(text.size()),
               con::attribute(), false);
}

// The buffer must hold screen_area_bytes for the same corners. Rows are packed without gaps:
// columns 10 to 12 take 6 bytes a row.
void save_screen_area(std::uint8_t* buffer, int left, int top, int right, int bottom) {
    const int width = (right - left + 1) * 2;
    for (int row = top; row <= bottom; ++row) {
        std::memcpy(buffer, vm().cell(0, left - 1, row - 1), width);
        buffer += width;
    }
}

// Needs the corners given to save_screen_area, because the buffer doesn't record the rectangle's
// shape.
void restore_screen_area(const std::uint8_t* buffer, int left, int top, int right, int bottom) {
    const int width = (right - left + 1) * 2;
    for (int row = top; row <= bottom; ++row) {
        std::memcpy(vm().cell(0, left - 1, row - 1), buffer, width);
        buffer += width;
    }
}

void copy_video_page(int source, int destination) {
    std::memcpy(vm().page(valid_page(destination)), vm().page(valid_page(source)),
                VideoMemory::kPageBytes);
}

void set_video_page(int page) {
    vm().displayed_page = valid_page(page);
}
int get_video_page() {
    return vm().displayed_page;
}
void video_refresh(bool on) {
    vm().refresh_on = on;
}

// con::clear takes no page, so the wanted page is displayed for the call and the former one is put
// back. Refresh is left on, whatever it was before.
void clear_video_page(int page) {
    const int shown = get_video_page();
    video_refresh(false);
    set_video_page(page);
    con::clear();
    video_refresh(true);
    set_video_page(shown);
}

void scroll_area(int direction, int lines, int foreground, int background, int left, int top,
                 int right, int bottom) {
    const std::uint8_t a = platform::colour_attribute(foreground, background);
    const int page = vm().displayed_page;
    const int height = bottom - top + 1;
    const int width = (right - left + 1) * 2;
    if (lines <= 0 || lines >= height) lines = height;  // a whole-area scroll blanks it
    // Rows are copied starting from the edge they move towards, so each is read before it is
    // overwritten. Scrolling rows 1 to 24 up by 1 makes 23 copies, the first from row 1 to row 0
    // (0-based).
    for (int i = 0; i < height - lines; ++i) {
        int dst = direction == 0 ? top - 1 + i : bottom - 1 - i;
        int src = direction == 0 ? dst + lines : dst - lines;
        std::memmove(vm().cell(page, left - 1, dst), vm().cell(page, left - 1, src), width);
    }
    for (int i = 0; i < lines; ++i) {
        int row = direction == 0 ? bottom - 1 - i : top - 1 + i;
        for (int col = left - 1; col < right; ++col) put_cell(page, col, row, ' ', a);
    }
}

void beep() {
    con::tone();
    con::delay_ms(100);
}

int mouse_reset() {
    platform::Display* d = con::display();
    if (!d || !d->mouse_present()) return 0;
    d->mouse() = platform::MouseState{};
    mouse_hide_count = 1;
    return -1;
}

void mouse_cursor(int hide) {
    platform::Display* d = con::display();
    if (!d || !d->mouse_present()) return;
    // The pointer shows at zero or below: from the initial 1, one show call is enough, but after
    // two hides in a row it takes two.
    mouse_hide_count += hide ? 1 : -1;
    d->mouse_enable(mouse_hide_count <= 0);
}

int mouse_status(int what) {
    platform::Display* d = con::display();
    if (!d || !d->mouse_present()) return 0;
    const platform::MouseState& m = d->mouse();
    switch (what) {
        case 0:
            return m.left_down ? 1 : 0;
        case 1:
            return m.right_down ? 2 : 0;
        case 2:
            return m.x;
        case 3:
            return m.y;
        default:
            return 0;
    }
}

// Reading the count also zeroes it, so a polling caller sees each press once.
int mouse_presses(int button) {
    platform::Display* d = con::display();
    if (!d || !d->mouse_present() || button < 0 || button > 1) return 0;
    return std::exchange(d->mouse().presses[button], 0);
}

int mouse_releases(int button) {
    platform::Display* d = con::display();
    if (!d || !d->mouse_present() || button < 0 || button > 1) return 0;
    return std::exchange(d->mouse().releases[button], 0);
}

void fill_screen_rows(int rows, std::uint8_t character, int foreground, int background) {
    rows = std::clamp(rows, 0, VideoMemory::kRows);
    put_linear(vm().displayed_page, 0, 0, &character, rows * VideoMemory::kColumns,
               platform::colour_attribute(foreground, background), true);
}

}  // namespace tk
