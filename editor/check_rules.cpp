#include "editor/check_rules.h"

#include <cstdint>
#include <span>

#include "editor/named_fields.h"
#include "editor/statistics_fields.h"

namespace vd {

namespace {

RangeRule rule_of(const NamedField& f) {
    const ValueRange r = field_range(f);
    return {f.name, f.offset, f.width, f.is_signed, r.low, r.high};
}

// The statistics field at a record offset, or -1.
int statistics_index(std::size_t offset) {
    for (int i = 0; i < kStatisticsFieldCount; ++i) {
        if (kStatisticsFieldTable[i].offset == offset) return i;
    }
    return -1;
}

// Narrows a field's range to what safe editing holds a value to: attributes
// at most 19, skills at most 100, hit points, stamina and spell points 0 to
// 32700, experience not below 0. The coded values stop at their last name.
void narrow(const NamedField& f, RangeRule& r) {
    if (f.group == FieldGroup::kStatistics) {
        const int i = statistics_index(f.offset);
        if (kAttributeFields.contains(i)) r.high = 19;
        if (kSkillFields.contains(i)) r.high = 100;
        if (kHealthFields.contains(i) || kSpellPointFields.contains(i)) {
            r.low = 0;
            r.high = 32700;
        }
        if (i == kExperienceField) r.low = 0;
        return;
    }
    if (f.show == FieldShow::kRace || f.show == FieldShow::kGender || f.show == FieldShow::kClass ||
        f.show == FieldShow::kFacing) {
        std::int64_t last = 0;
        while (value_name(f.show, last + 1)) ++last;
        r.low = 0;
        r.high = last;
    }
}

std::vector<RangeRule> build_character_rules() {
    std::vector<RangeRule> rules;
    for (const NamedField& f : character_fields()) {
        if (f.show == FieldShow::kText || f.show == FieldShow::kSpell || f.show == FieldShow::kItem)
            continue;
        RangeRule r = rule_of(f);
        narrow(f, r);
        rules.push_back(r);
    }
    return rules;
}

const RangeRule& rule_named(const std::string& name) {
    for (const RangeRule& r : character_range_rules()) {
        if (r.name == name) return r;
    }
    static const RangeRule none{};
    return none;
}

std::vector<MaximumRule> build_maximum_rules() {
    std::vector<MaximumRule> rules;
    // The statistics screen lists each current value just before its maximum.
    auto add_pair = [&](int current) {
        const auto& table = kStatisticsFieldTable;
        for (const NamedField& f : character_fields()) {
            if (f.group != FieldGroup::kStatistics || f.offset != table[current].offset) continue;
            for (const NamedField& m : character_fields()) {
                if (m.group == FieldGroup::kStatistics && m.offset == table[current + 1].offset) {
                    rules.push_back({rule_named(f.name), rule_named(m.name)});
                }
            }
        }
    };
    for (int i = kHealthFields.first; i < kHealthFields.last; i += 2) add_pair(i);
    for (int i = kSpellPointFields.first; i < kSpellPointFields.last; i += 2) add_pair(i);
    return rules;
}

std::vector<RangeRule> build_position_rules() {
    std::vector<RangeRule> rules;
    // The position editor takes every field as an unsigned 16-bit number; the
    // facing has a name for 0 to 3 only, as race and class have for theirs.
    for (const NamedField& f : position_record_fields()) {
        RangeRule r = rule_of(f);
        narrow(f, r);
        rules.push_back(r);
    }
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
    std::uint64_t raw = 0;
    for (int i = rule.width - 1; i >= 0; --i) {
        raw = (raw << 8) | bytes[rule.offset + static_cast<std::size_t>(i)];
    }
    if (!rule.is_signed || rule.width <= 0 || rule.width >= 8)
        return static_cast<std::int64_t>(raw);
    const std::uint64_t sign = std::uint64_t{1} << (8 * rule.width - 1);
    return static_cast<std::int64_t>(raw ^ sign) - static_cast<std::int64_t>(sign);
}

}  // namespace vd
