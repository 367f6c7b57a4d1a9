/*
 * Holds at most one scenario database stream: opening closes the previous one first, and the
 * destructor closes the last.
 */
#include "model/scenario_database.h"

#include "common/scenario_file.h"

namespace vd {

ScenarioDatabase::~ScenarioDatabase() {
    close();
}

bool ScenarioDatabase::open() {
    close();
    stream_ = open_scenario_file();
    return is_open();
}

bool ScenarioDatabase::open(const std::string& path) {
    close();
    stream_ = std::fopen(path.c_str(), "rb");
    return is_open();
}

bool ScenarioDatabase::read_item(int item_number, ScenarioItemRecord& record) {
    return stream_ && read_item_record(stream_, item_number, record);
}

void ScenarioDatabase::close() {
    if (stream_) std::fclose(stream_);
    // Nulled, so a second close or the destructor finds nothing to do.
    stream_ = nullptr;
}

}  // namespace vd
