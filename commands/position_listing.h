// The batch mode's listing of the party positions stored in a set of save files.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/character_record.h"
#include "platform/program_exit.h"

namespace vd {

// The slots decided for one listed file, kept so that a batch run on that
// same file uses the answers already given instead of asking again.
struct ListedParty {
    std::string path;
    std::array<std::int16_t, kSlotCount> slot_empty{};
    std::array<std::array<char, 9>, kSlotCount> slot_names{};
    std::int16_t party_count = 0;
    dev_t device = 0;  // which file it is, as the listing read it
    ino_t inode = 0;
};

// One line per file matching the DOS file specification `spec`: its bare name
// and the party's map, sub-map, X and Y. The files are opened for reading
// only, where the search found them. The end of the program when nothing
// matches or a match cannot be opened or read; nothing when all were listed.
std::optional<platform::ExitStatus> list_positions(const std::string& spec,
                                                   std::vector<ListedParty>* listed = nullptr);

}  // namespace vd
