// What a character record and the party's position can hold, field by field,
// as veldrin --check holds a file to it: the lowest and highest value of each
// field, and the current values that may not lie above their maximum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "model/record_layout.h"

namespace vd {

struct RangeRule {
    std::string name;  // the field's name, as --show and --diff call it
    std::string key;   // as JSON calls it
    std::size_t offset;
    int width;  // bytes
    bool is_signed;
    std::int64_t low;
    std::int64_t high;
    layout::Field field;  // the layout's field, at its place in the record
};

// A current value and the maximum it may not exceed ("HP", "MAX HP").
struct MaximumRule {
    RangeRule current;
    RangeRule maximum;
};

// The character record's numbers, in record-screen order (the name, the
// spells and the item numbers have rules of their own).
const std::vector<RangeRule>& character_range_rules();
const std::vector<MaximumRule>& maximum_rules();
// The position record's numbers, with the ranges the position editor allows.
const std::vector<RangeRule>& position_range_rules();

std::int64_t rule_value(const RangeRule& rule, ByteView bytes);

}  // namespace vd
