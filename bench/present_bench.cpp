// Scenarios for the terminal byte count and the per-key instruction count.
#include <cstdio>
#include <string>

#include "bench/present_driver.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "platform/video_memory.h"
#include "toolkit/screen_primitives.h"

namespace {

constexpr int kNormalFg = 14, kNormalBg = 1, kHighFg = 14, kHighBg = 3;
constexpr int kListFg = 15, kListBg = 1, kListHighFg = 14, kListHighBg = 0;

// Field screens: three columns of 24 labelled values under a title, every
// cell of the screen in use; the highlight is one field.
constexpr int kFieldWidth = 26;
constexpr int kFieldRows = 24;

void draw_field(int index, bool highlighted) {
    const int column = 1 + (index / kFieldRows) * kFieldWidth;
    const int row = 2 + index % kFieldRows;
    char text[kFieldWidth + 8];
    std::snprintf(text, sizeof text, " FIELD %-2d %-8s: %5d ", index, "LABEL", index * 37);
    con::text_colour(highlighted ? kHighFg : kNormalFg);
    con::text_background(highlighted ? kHighBg : kNormalBg);
    tk::put_string_page(column, row, std::string_view(text, kFieldWidth), 0);
}

void draw_field_screen() {
    con::text_colour(15);
    con::text_background(4);
    tk::put_string_page(1, 1, std::string(80, ' '), 0);
    tk::put_string_page(3, 1, "FIELD SCREEN: use the cursor keys to highlight a field", 0);
    for (int i = 0; i < 3 * kFieldRows; ++i) draw_field(i, i == 0);
    con::text_colour(kNormalFg);
    con::text_background(kNormalBg);
    for (int row = 2; row <= 25; ++row) tk::put_string_page(79, row, "  ", 0);
}

// The terminal taken, one full repaint of a dense screen, then the
// highlight moved down one field per key, the field screens' pattern.
void field_highlight(bench::BenchSession& s) {
    con::present();
    s.phase("take_terminal");
    draw_field_screen();
    con::cursor_shape(platform::CursorShape::hidden);
    con::present();
    s.phase("full_repaint");

    const int steps = s.steps();
    s.send_keys("down", steps);
    int current = 0;
    s.start_counting();
    for (int i = 0; i < steps; ++i) {
        if (con::read_key() != key::kDown) break;
        draw_field(current, false);
        current = (current + 1) % (3 * kFieldRows);
        draw_field(current, true);
    }
    con::present();
    s.stop_counting();
    s.phase("highlight_move", steps);
}

// The selection list's pattern: each line cleared across the whole width in
// its colours and the entry printed after two spaces.
void draw_list_line(int row, bool highlighted) {
    con::set_window(1, row, 80, row);
    con::text_colour(highlighted ? kListHighFg : kListFg);
    con::text_background(highlighted ? kListHighBg : kListBg);
    con::clear();
    con::print("  Item %03d  Long sword of the northern marches", row * 7);
    con::set_window(1, 1, 80, 25);
}

void list_line(bench::BenchSession& s) {
    con::present();
    s.phase("take_terminal");
    for (int row = 1; row <= 24; ++row) draw_list_line(row, row == 1);
    con::cursor_shape(platform::CursorShape::hidden);
    con::present();
    s.phase("full_repaint");

    const int steps = s.steps();
    s.send_keys("down", steps);
    int current = 1;
    s.start_counting();
    for (int i = 0; i < steps; ++i) {
        if (con::read_key() != key::kDown) break;
        draw_list_line(current, false);
        current = current % 24 + 1;
        draw_list_line(current, true);
    }
    con::present();
    s.stop_counting();
    s.phase("highlight_move", steps);
}

bench::Registration field_registration("field_highlight", field_highlight);
bench::Registration list_registration("list_line", list_line);

}  // namespace

int main(int argc, char** argv) {
    return bench::run_driver(argc, argv);
}
