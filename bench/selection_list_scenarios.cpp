// The selection list itself on the terminal: a move by one line, a move past
// the bottom line (one hardware scroll and two lines), and PgDn (one page).
// Each run of the list starts with its first display, identical to what the
// run before left on the screen where that is possible, so it costs next to
// nothing; the keys of a run are typed before it starts.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/present_driver.h"
#include "platform/console.h"
#include "toolkit/selection_list.h"
#include "toolkit/window_settings.h"

namespace {

constexpr int kStride = 66;
constexpr int kCount = 571;
constexpr int kListLines = 24;

const std::vector<char>& entries() {
    static const std::vector<char> block = [] {
        std::vector<char> b(kCount * kStride, '\0');
        for (int i = 0; i < kCount; ++i) {
            std::snprintf(&b[i * kStride], kStride,
                          "ITEM %03d/NAME     %d-%d  (+%d)     *C* Sp:%d(L:%d)", i, i % 9 + 1,
                          i % 23 + 4, i % 5, i % 96, i % 7);
        }
        return b;
    }();
    return block;
}

void run_list() {
    tk::WindowSettings settings{};
    tk::default_window_settings(&settings);
    char result[kStride];
    tk::selection_screen(entries().data(), "  Select which item you would like to insert ", result,
                         kStride, kCount, &settings);
}

void first_display(bench::BenchSession& s) {
    con::present();
    s.phase("take_terminal");
    s.send_keys("esc");
    run_list();
    s.phase("full_repaint");
}

// Down and up in turn on the first page: every step moves the highlight one line.
void list_move(bench::BenchSession& s) {
    first_display(s);
    const int pairs = std::max(s.steps() / 2, 1);
    for (int i = 0; i < pairs; ++i) {
        s.send_keys("down");
        s.send_keys("up");
    }
    s.send_keys("esc");
    run_list();
    s.phase("highlight_move", 2 * pairs);
}

// Down to the bottom line, then every further Down scrolls by one line. The
// walk to the bottom (23 moves) is counted in with the steps.
void list_scroll(bench::BenchSession& s) {
    first_display(s);
    const int scrolls = std::clamp(s.steps(), 1, kCount - kListLines);
    s.send_keys("down", kListLines - 1 + scrolls);
    s.send_keys("esc");
    run_list();
    s.phase("scroll_move", scrolls);
}

// PgDn page by page to the last page.
void list_pgdn(bench::BenchSession& s) {
    first_display(s);
    const int pages = std::clamp(s.steps(), 1, (kCount - kListLines) / kListLines);
    s.send_keys("pgdn", pages);
    s.send_keys("esc");
    run_list();
    s.phase("page_down", pages);
}

bench::Registration move_registration("list_move", list_move);
bench::Registration scroll_registration("list_scroll", list_scroll);
bench::Registration pgdn_registration("list_pgdn", list_pgdn);

}  // namespace
