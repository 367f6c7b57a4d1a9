// One line of the item report: number, name and the coded fields in columns.
#pragma once

#include <string>

#include "common/scenario_item.h"

namespace vd {

// The line for item `item_number`, line feed included.
std::string format_item_line(long item_number, const ScenarioItemRecord& record);
// The same line added at the end of `line`.
void append_item_line(std::string& line, long item_number, const ScenarioItemRecord& record);

}  // namespace vd
