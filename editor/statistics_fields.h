// The statistics screen's field table: which fields of the record layout it
// shows, in its order, and where: the blanks before each label, the screen
// column and row. Everything else about a field is the layout's.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "editor/field_editor.h"
#include "model/record_layout.h"

namespace vd {

// A run of consecutive field indices, both ends included.
struct FieldRange {
    int first;
    int last;
    constexpr bool contains(int index) const { return index >= first && index <= last; }
    constexpr int size() const { return last - first + 1; }
};

inline constexpr int kSkillFieldFirst = 27;
inline constexpr int kStatisticsFieldCount =
    kSkillFieldFirst + layout::group_size(layout::Group::kSkills);

// The screen's three columns of fields, at screen columns 1, 30 and 60.
inline constexpr FieldRange kColumnA{0, 16};
inline constexpr FieldRange kColumnB{17, 38};
inline constexpr FieldRange kColumnC{39, kStatisticsFieldCount - 1};

struct StatisticsField {
    const layout::Field* field;
    int pad;  // blanks before the label
    int column;
    int row;
};

namespace statistics_table {

struct Placed {
    std::string_view id;
    int pad;
    int row;
};
// Everything before the skills; column A leaves a row for each heading.
inline constexpr Placed kFixed[] = {
    {"strength", 4, 3},
    {"intelligence", 0, 4},
    {"piety", 7, 5},
    {"vitality", 4, 6},
    {"dexterity", 3, 7},
    {"speed", 7, 8},
    {"personality", 1, 9},
    {"karma", 7, 10},
    {"exp_points", 0, 12},
    {"monsters_killed", 0, 13},
    {"gold", 6, 14},
    {"hp", 8, 16},
    {"max_hp", 4, 17},
    {"stamina", 3, 18},
    {"max_stamina", 2, 19},
    {"fire_points", 6, 21},
    {"max_fire_points", 2, 22},
    {"water_points", 5, 1},
    {"max_water_points", 1, 2},
    {"air_points", 7, 3},
    {"max_air_points", 3, 4},
    {"earth_points", 5, 5},
    {"max_earth_points", 1, 6},
    {"mental_points", 4, 7},
    {"max_mental_points", 0, 8},
    {"divine_points", 4, 9},
    {"max_divine_points", 0, 10},
};
static_assert(std::size(kFixed) == kSkillFieldFirst);

struct Skill {
    std::string_view id;
    int pad;
};
// In record order; the first twelve go below the spell points in column B.
inline constexpr Skill kSkills[] = {
    {"wand_and_dagger", 0}, {"sword", 8},          {"axe", 10},         {"mace_and_flail", 1},
    {"pole_and_staff", 1},  {"throw", 8},          {"sling", 8},        {"bow", 10},
    {"shield", 7},          {"hands_and_feet", 1}, {"swimming", 4},     {"climbing", 4},
    {"scout", 7},           {"music", 7},          {"oratory", 5},      {"legerdemain", 1},
    {"skulduggery", 1},     {"ninjutsu", 4},       {"firearms", 4},     {"reflexation", 1},
    {"snake_speed", 1},     {"eagle_eye", 3},      {"power_strike", 0}, {"mind_control", 0},
    {"artifacts", 3},       {"mythology", 3},      {"mapping", 5},      {"scribe", 6},
    {"diplomacy", 3},       {"alchemy", 5},        {"theology", 4},     {"theosophy", 3},
    {"thaumaturgy", 1},     {"kirijitsu", 3},
};
static_assert(std::size(kSkills) == layout::group_size(layout::Group::kSkills));

constexpr int screen_column(int index) {
    return kColumnA.contains(index) ? 1 : kColumnB.contains(index) ? 30 : 60;
}

constexpr std::array<StatisticsField, kStatisticsFieldCount> build() {
    std::array<StatisticsField, kStatisticsFieldCount> table{};
    for (int i = 0; i < kSkillFieldFirst; ++i) {
        table[i] = {&layout::character_field(kFixed[i].id), kFixed[i].pad, screen_column(i),
                    kFixed[i].row};
    }
    for (int s = 0; s < static_cast<int>(std::size(kSkills)); ++s) {
        const int i = kSkillFieldFirst + s;
        const int row = kColumnB.contains(i) ? 12 + s : 1 + i - kColumnC.first;
        table[i] = {&layout::character_field(kSkills[s].id), kSkills[s].pad, screen_column(i), row};
    }
    return table;
}

}  // namespace statistics_table

inline constexpr std::array<StatisticsField, kStatisticsFieldCount> kStatisticsFieldTable =
    statistics_table::build();

}  // namespace vd
