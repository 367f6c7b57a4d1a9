// The scenario database the editor reads item records from: opened by the
// start, owned by the program's entry, handed to the screens that read it,
// and closed with its owner.
#pragma once

#include <cstdio>
#include <string>

#include "common/scenario_item.h"

namespace vd {

class ScenarioDatabase {
  public:
    ScenarioDatabase() = default;  // none open
    ~ScenarioDatabase();
    ScenarioDatabase(const ScenarioDatabase&) = delete;
    ScenarioDatabase& operator=(const ScenarioDatabase&) = delete;

    // SCENARIO.DBS, else SCENARIO.GLD, of the current folder; true when one
    // opened. Prints nothing.
    bool open();
    // The database at `path`.
    bool open(const std::string& path);
    bool is_open() const { return stream_ != nullptr; }
    // The record of `item_number` (0 to 570); false when none is open or the
    // record did not come whole.
    bool read_item(int item_number, ScenarioItemRecord& record);
    void close();

  private:
    std::FILE* stream_ = nullptr;
};

}  // namespace vd
