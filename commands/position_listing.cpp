/*
 * Turns a DOS file specification into one printed line per saved game, each file being opened,
 * checked, read and closed before the next. The first failure ends the whole listing with an exit
 * status, so lines already printed stay and later matches are not tried. A caller that passes
 * `listed` also gets the slot data and file identity of each file that got through.
 */
#include "commands/position_listing.h"

#include "commands/batch_console.h"
#include "common/scenario_file.h"
#include "model/editor_state.h"
#include "model/record_layout.h"
#include "model/save_session.h"
#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/program_exit.h"

namespace vd {

namespace {
// The listing has always printed the position's numbers as signed.
int signed_at(const PositionRecord& position, const layout::Field& f) {
    return static_cast<int>(layout::get_signed(f, position));
}
// Bound at compile time, so no key is looked up while files are listed.
constexpr const layout::Field& kMap = layout::position_field("map");
constexpr const layout::Field& kSubMap = layout::position_field("sub_map");
constexpr const layout::Field& kX = layout::position_field("x");
constexpr const layout::Field& kY = layout::position_field("y");
}  // namespace

std::optional<platform::ExitStatus> list_positions(const std::string& spec,
                                                   std::vector<ListedParty>* listed) {
    // The scenario database sits among the saved games but is none of them.
    // Which files it is, is found once here, not again for every match.
    const PinnedScenarioIdentity scenario;
    std::vector<platform::DosMatch> matches = platform::find_dos_files(spec);
    // Runs before the empty test, so a specification matching just the scenario database ends as
    // "Filespec not found" with status 0.
    std::erase_if(matches, [&](const platform::DosMatch& m) {
        return is_scenario_file(m.path, m.device, m.inode, scenario);
    });
    if (matches.empty()) {
        con::out("Filespec not found\n");
        return quit_program(0);
    }
    con::out("\n");
    for (const platform::DosMatch& match : matches) {
        SaveSession file;
        switch (file.open(match.path, "rb")) {
            case OpenResult::kOpened:
                break;
            case OpenResult::kCannotOpen:
                con::out("File open Error for ");
                con::print_glyphs(match.name);
                return quit_program(
                    0, platform::error_line(
                           match.name + ": " +
                           (file.last_reason.empty() ? file.last_error : file.last_reason)));
            case OpenResult::kTooShort:
            case OpenResult::kScenarioDatabase:
            case OpenResult::kLocked:
                return batch_failure(file.last_error);
        }
        PositionRecord position{};
        // The names are checked first; if that fails, `||` skips the position read.
        if (!file.check_names(ask_keep_doubtful_name) || !file.read_position_record(position))
            return batch_failure(file.last_error);
        con::out("File=");
        con::print_glyphs(match.name, 14);
        // `%-2d` pads on the right to two columns: 7 fills both, while -12 takes three and shifts
        // the rest of the line.
        con::out("Map#=%-2d ", signed_at(position, kMap));
        con::out("Sub=%-2d ", signed_at(position, kSubMap));
        con::out("X=%-2d ", signed_at(position, kX));
        con::out("Y=%-2d ", signed_at(position, kY));
        if (!file.close()) return batch_failure(file.last_error);
        con::out("\n");
        // Reached after a successful close, so a file that failed is never recorded.
        if (listed) {
            listed->push_back({match.path, file.slot_empty, file.slot_names, file.party_count,
                               file.device(), file.inode()});
        }
    }
    return std::nullopt;
}

}  // namespace vd
