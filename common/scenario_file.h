// Reading item records from the scenario database in the current directory.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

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
// those names in the current directory. It is never opened as a save file.
bool is_scenario_database(const std::string& path);

// Reads the record of `item_number` (0 to 570); true when all 72 bytes came.
bool read_item_record(std::FILE* stream, int item_number, ScenarioItemRecord& record);

// Positions the stream at the record of item 0.
void rewind_item_area(std::FILE* stream);

// Reads the next record; anything but 72 is a failed read.
std::size_t read_next_item_record(std::FILE* stream, ScenarioItemRecord& record);

}  // namespace vd
