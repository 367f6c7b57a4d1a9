// The statistics screen on the terminal: its first display, then the
// highlight moved down field by field, which must send only the two fields
// that changed. The keys of a run are typed before it starts; each run ends
// with Esc.
#include <algorithm>

#include "bench/present_driver.h"
#include "editor/screen_settings.h"
#include "editor/screens.h"
#include "model/character_record.h"
#include "model/editor_state.h"
#include "platform/console.h"

namespace {

void statistics_move(bench::BenchSession& s) {
    vd::CharacterRecord record;
    for (std::size_t i = 0; i < record.size(); ++i) {
        record[i] = static_cast<std::uint8_t>(i * 11 + 5);
    }
    std::copy_n("ISELDA", 7, record.begin());
    vd::screen_colours = vd::kDefaultScreenColours;
    vd::build_statistics_fields();
    con::present();
    s.phase("take_terminal");
    s.send_keys("esc");
    vd::statistics_screen(record);
    s.phase("full_repaint");

    const int steps = s.steps();
    s.send_keys("down", steps);
    s.send_keys("esc");
    s.start_counting();
    vd::statistics_screen(record);
    s.stop_counting();
    s.phase("highlight_move", steps);
}

bench::Registration statistics_registration("statistics_move", statistics_move);

}  // namespace
