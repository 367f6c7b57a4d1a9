#include "commands/check_rules.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

#include "commands/named_fields.h"
#include "model/record_layout.h"

namespace vd {

namespace {

// A field's range is what its bytes hold, narrowed to the record layout's
// range for it (the one safe editing holds it to), and a coded value to the
// names its table has.
RangeRule rule_of(const NamedField& f) {
    const layout::Field& l = f.layout;
    const layout::Range bytes = layout::storable_range(l);
    RangeRule r{f.name, f.key, f.offset, f.width, f.is_signed, bytes.low, bytes.high, l};
    r.low = std::max(r.low, l.safe.low);
    r.high = std::min(r.high, l.safe.high);
    if (l.names != layout::Names::kNone) {
        const std::span<const std::string_view> names = layout::names_of(l.names);
        r.low = std::max<std::int64_t>(r.low, 0);
        r.high = std::min<std::int64_t>(r.high, static_cast<std::int64_t>(names.size()) - 1);
    }
    return r;
}

std::vector<RangeRule> build_character_rules() {
    std::vector<RangeRule> rules;
    for (const NamedField& f : character_fields()) {
        if (f.show == FieldShow::kText || f.show == FieldShow::kSpell || f.show == FieldShow::kItem)
            continue;
        rules.push_back(rule_of(f));
    }
    return rules;
}

const NamedField* field_with_id(std::string_view id) {
    for (const NamedField& f : character_fields()) {
        if (f.show != FieldShow::kSpell && f.layout.id == id) return &f;
    }
    return nullptr;
}

std::vector<MaximumRule> build_maximum_rules() {
    constexpr std::string_view kPairs[][2] = {
        {"hp", "max_hp"},
        {"stamina", "max_stamina"},
        {"fire_points", "max_fire_points"},
        {"water_points", "max_water_points"},
        {"air_points", "max_air_points"},
        {"earth_points", "max_earth_points"},
        {"mental_points", "max_mental_points"},
        {"divine_points", "max_divine_points"},
    };
    std::vector<MaximumRule> rules;
    for (const auto& pair : kPairs) {
        const NamedField* current = field_with_id(pair[0]);
        const NamedField* maximum = field_with_id(pair[1]);
        if (current && maximum) rules.push_back({rule_of(*current), rule_of(*maximum)});
    }
    return rules;
}

// The position editor takes every number as it is typed; the facing has a
// name for 0 to 3 only, as race and class have for theirs.
std::vector<RangeRule> build_position_rules() {
    std::vector<RangeRule> rules;
    for (const NamedField& f : position_record_fields()) rules.push_back(rule_of(f));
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

std::int64_t rule_value(const RangeRule& rule, ByteView bytes) {
    return layout::get_value(rule.field, bytes);
}

}  // namespace vd
