// The item list's filter on the terminal, over the built-in catalogue: a key
// typed into the filter (the matching rows redrawn on the list's lines), and
// a move within the matches (two lines, as in the whole list).
#include <algorithm>
#include <string>

#include "bench/present_driver.h"
#include "model/item_catalogue.h"
#include "platform/console.h"
#include "toolkit/selection_list.h"
#include "toolkit/window_settings.h"

namespace {

void run_list() {
    tk::WindowSettings settings{};
    tk::default_window_settings(&settings);
    char result[vd::kCatalogueRowSize];
    tk::selection_screen(&vd::item_catalogue[0][0], "  Select which item you would like to insert ",
                         result, static_cast<int>(vd::kCatalogueRowSize), vd::kCatalogueRowCount,
                         &settings);
}

void first_display(bench::BenchSession& s) {
    con::present();
    s.phase("take_terminal");
    s.send_keys("esc");
    run_list();
    s.phase("full_repaint");
}

// "knife" typed and taken back letter by letter, over and over: every key
// narrows or widens the matches and redraws them.
void filter_type(bench::BenchSession& s) {
    first_display(s);
    const std::string word = "knife";
    const int rounds = std::max(s.steps() / (2 * static_cast<int>(word.size())), 1);
    s.send_keys("/");
    for (int r = 0; r < rounds; ++r) {
        for (char c : word) s.send_keys(std::string(1, c));
        s.send_keys("\x7f", static_cast<int>(word.size()));
    }
    s.send_keys("esc", 2);
    run_list();
    s.phase("filter_key", rounds * 2 * static_cast<int>(word.size()));
}

// Down and up in turn among the items whose name holds "an".
void filter_move(bench::BenchSession& s) {
    first_display(s);
    const int pairs = std::max(s.steps() / 2, 1);
    s.send_keys("/");
    s.send_keys("a");
    s.send_keys("n");
    for (int i = 0; i < pairs; ++i) {
        s.send_keys("down");
        s.send_keys("up");
    }
    s.send_keys("esc", 2);
    run_list();
    s.phase("filter_move", 2 * pairs);
}

bench::Registration type_registration("filter_type", filter_type);
bench::Registration move_registration("filter_move", filter_move);

}  // namespace
