// The sample item table (data/items.tsv): one item a line, blank-separated
// columns named by a header line, the name taking the rest of the line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/scenario_item.h"

namespace vd {

// The header line every table starts with (after comments and blank lines).
inline constexpr std::string_view kItemTableHeader =
    "item cat damage hit ac regen cursed spell level sleep plyze poison stone drain kia ko "
    "weight prop_a prop_b name";

// Turns the table into 571 records, item n at index n. An item without a name
// is an unused slot: an all-zero record. Bytes that carry no field get a fixed
// pattern, so that nothing can come to depend on them being zero. On a fault
// returns false with `error` as "<source>:<line>: <what>".
bool parse_item_table(std::string_view text, std::string_view source,
                      std::vector<ScenarioItemRecord>& records, std::string& error);

}  // namespace vd
