#include "commands/position_listing.h"

#include "commands/batch_console.h"
#include "common/bytes.h"
#include "common/scenario_file.h"
#include "model/editor_state.h"
#include "model/save_session.h"
#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/program_exit.h"

namespace vd {

std::optional<platform::ExitStatus> list_positions(const std::string& spec,
                                                   std::vector<ListedParty>* listed) {
    // The scenario database sits among the saved games but is none of them.
    // Which files it is, is found once here, not again for every match.
    const PinnedScenarioIdentity scenario;
    std::vector<platform::DosMatch> matches = platform::find_dos_files(spec);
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
        if (!file.check_names(ask_keep_doubtful_name) || !file.read_position_record(position))
            return batch_failure(file.last_error);
        con::out("File=");
        con::print_glyphs(match.name, 14);
        con::out("Map#=%-2d ", get_i16(position, pos::kMap));
        con::out("Sub=%-2d ", get_i16(position, pos::kSubMap));
        con::out("X=%-2d ", get_i16(position, pos::kX));
        con::out("Y=%-2d ", get_i16(position, pos::kY));
        if (!file.close()) return batch_failure(file.last_error);
        con::out("\n");
        if (listed) {
            listed->push_back({match.path, file.slot_empty, file.slot_names, file.party_count,
                               file.device(), file.inode()});
        }
    }
    return std::nullopt;
}

}  // namespace vd
