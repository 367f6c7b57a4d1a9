// Writing a scenario database: the item records in their area from byte 896,
// everything else zero, 42008 bytes in all.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/scenario_item.h"

namespace vd {

// The whole file; records past the ones given (up to 571) are all zero.
std::vector<std::uint8_t> build_scenario_database(std::span<const ScenarioItemRecord> records);

// Writes `bytes` to `path` through a temporary file beside it, so that a failed
// write leaves any earlier file as it was. False with `error` on failure.
bool write_file_atomically(const std::string& path, std::span<const std::uint8_t> bytes,
                           std::string& error);

}  // namespace vd
