// Reading item records from the scenario database in the current directory.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "common/scenario_item.h"

namespace vd {

inline constexpr const char* kScenarioFileName = "SCENARIO.DBS";
inline constexpr const char* kGoldScenarioFileName = "SCENARIO.GLD";

// Opens SCENARIO.DBS, else SCENARIO.GLD, for binary reading; names are matched
// ignoring case. Returns nullptr when neither opens; prints nothing. When
// `opened_name` is given it receives the canonical name of the file opened
// ("SCENARIO.DBS" or "SCENARIO.GLD"). The caller closes the stream.
std::FILE* open_scenario_file(std::string* opened_name = nullptr);

// True when `path` is the scenario database: named SCENARIO.DBS or
// SCENARIO.GLD in any case (in any directory), or the same file as the one of
// those names in the current directory (a file with one name only is that
// only by its name). It is never opened as a save file.
bool is_scenario_database(const std::string& path);
// The same for a file already opened, whose fstat gave `device` and `inode`.
bool is_scenario_database(const std::string& path, dev_t device, ino_t inode);

// While one of these lives, the scenario databases of the current directory
// are the files they were when it was made (found once: a listing asks about
// every file it lists, and looking up an absent SCENARIO.GLD ignoring case
// reads the directory). For one command at a time only; nothing else changes.
struct PinnedScenarioIdentity {
    PinnedScenarioIdentity();
    ~PinnedScenarioIdentity();
    PinnedScenarioIdentity(const PinnedScenarioIdentity&) = delete;
    PinnedScenarioIdentity& operator=(const PinnedScenarioIdentity&) = delete;
    // True when the file of this device and inode is one of them.
    bool holds(dev_t device, ino_t inode) const;

    struct File {
        dev_t device;
        ino_t inode;
    };
    std::vector<File> files;
    PinnedScenarioIdentity* outer;
};

// True when `path` names the scenario database: by its name, or by being one
// of the pinned files (`device` and `inode` are what `path` is).
bool is_scenario_file(const std::string& path, dev_t device, ino_t inode,
                      const PinnedScenarioIdentity& pinned);

// Reads the record of `item_number` (0 to 570); true when all 72 bytes came.
bool read_item_record(std::FILE* stream, int item_number, ScenarioItemRecord& record);

// Positions the stream at the record of item 0.
void rewind_item_area(std::FILE* stream);

// Reads the next record; anything but 72 is a failed read.
std::size_t read_next_item_record(std::FILE* stream, ScenarioItemRecord& record);

}  // namespace vd
