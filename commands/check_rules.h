// What a character record and the party's position can hold, field by field,
// as veldrin --check holds a file to it: the lowest and highest value of each
// field, and the current values that may not lie above their maximum.
#pragma once

#include <cstdint>
#include <vector>

#include "model/record_layout.h"

namespace vd {

struct RangeRule {
    layout::FieldRef field;
    std::int64_t low;
    std::int64_t high;
};

// A current value and the maximum it may not exceed ("HP", "MAX HP").
struct MaximumRule {
    RangeRule current;
    RangeRule maximum;
};

// The character record's numbers, in record-screen order (the name, the
// spells and the item numbers have rules of their own).
const std::vector<RangeRule>& character_range_rules();
// The layout's current values with a maximum, in its order.
const std::vector<MaximumRule>& maximum_rules();
// The position record's numbers, with the ranges the position editor allows.
const std::vector<RangeRule>& position_range_rules();

}  // namespace vd
