#include "commands/check_rules.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

#include "commands/named_fields.h"

namespace vd {

namespace {

// A field's range is what its bytes hold, narrowed to the record layout's
// range for it (the one safe editing holds it to), and a coded value to the
// names its table has.
RangeRule rule_of(layout::FieldRef field) {
    const layout::Field& l = *field.field;
    const layout::Range bytes = layout::storable_range(l);
    RangeRule r{field, std::max(bytes.low, l.safe.low), std::min(bytes.high, l.safe.high)};
    if (l.names != layout::Names::kNone) {
        const std::span<const std::string_view> names = layout::names_of(l.names);
        r.low = std::max<std::int64_t>(r.low, 0);
        r.high = std::min<std::int64_t>(r.high, static_cast<std::int64_t>(names.size()) - 1);
    }
    return r;
}

std::vector<RangeRule> build_character_rules() {
    std::vector<RangeRule> rules;
    for (const layout::FieldRef& f : character_fields()) {
        const layout::Kind kind = f.field->kind;
        if (kind == layout::Kind::kText || f.is_spell() || kind == layout::Kind::kItemNumber) {
            continue;
        }
        rules.push_back(rule_of(f));
    }
    return rules;
}

std::vector<MaximumRule> build_maximum_rules() {
    std::vector<MaximumRule> rules;
    for (const layout::Field& f : layout::kCharacterFields) {
        if (const layout::Field* maximum = layout::maximum_of(f)) {
            rules.push_back({rule_of(f), rule_of(*maximum)});
        }
    }
    return rules;
}

// The position editor takes every number as it is typed; the facing has a
// name for 0 to 3 only, as race and class have for theirs.
std::vector<RangeRule> build_position_rules() {
    std::vector<RangeRule> rules;
    for (const layout::FieldRef& f : position_record_fields()) rules.push_back(rule_of(f));
    return rules;
}

}  // namespace

const std::vector<RangeRule>& character_range_rules() {
    static const std::vector<RangeRule> rules = build_character_rules();
    return rules;
}

const std::vector<MaximumRule>& maximum_rules() {
    static const std::vector<MaximumRule> rules = build_maximum_rules();
    return rules;
}

const std::vector<RangeRule>& position_range_rules() {
    static const std::vector<RangeRule> rules = build_position_rules();
    return rules;
}

}  // namespace vd
