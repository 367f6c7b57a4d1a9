// The item list report: contents, the complete, cursed and regeneration lists,
// one list per category and the spell reference, on standard output.
#pragma once

#include <cstdint>

#include "common/scenario_item.h"

namespace vd {

// The whole report; opens and closes the scenario database itself. False when
// the report could not be made (no database, a short read): its message has
// been printed in the report's place.
bool print_item_report();

void print_column_header();

// One category's list; false when a read failed (the message is printed and
// the stream closed).
bool print_category_section(std::uint8_t category, const char* name);

void print_item_line(long item_number, const ScenarioItemRecord& record);

}  // namespace vd
