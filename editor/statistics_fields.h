// The statistics screen's field table: the character's 61 numeric values with
// their labels, screen places, widths and record offsets, and the named runs
// of fields that the screen's columns and the range check are written in.
#pragma once

#include <array>
#include <cstddef>

#include "editor/field_editor.h"
#include "model/character_record.h"

namespace vd {

// A run of consecutive field indices, both ends included.
struct FieldRange {
    int first;
    int last;
    constexpr bool contains(int index) const { return index >= first && index <= last; }
    constexpr int size() const { return last - first + 1; }
};

inline constexpr FieldRange kAttributeFields{0, 7};
inline constexpr int kExperienceField = 8;
inline constexpr int kMonstersKilledField = 9;
inline constexpr int kGoldField = 10;
inline constexpr FieldRange kHealthFields{11, 14};      // HP, MAX HP, Stamina, MAX Stam
inline constexpr FieldRange kSpellPointFields{15, 26};  // current and MAX, realm by realm
inline constexpr FieldRange kSkillFields{27, 60};
inline constexpr int kStatisticsFieldCount = kSkillFields.last + 1;

// The screen's three columns of fields, at screen columns 1, 30 and 60.
inline constexpr FieldRange kColumnA{0, 16};
inline constexpr FieldRange kColumnB{17, 38};
inline constexpr FieldRange kColumnC{39, kStatisticsFieldCount - 1};

struct StatisticsField {
    const char* label;
    FieldKind kind;
    int column;
    int row;
    std::size_t offset;  // of the value's first byte in the character record
};

namespace statistics_table {

struct Fixed {
    const char* label;
    FieldKind kind;
    int row;
    std::size_t offset;
};

// Everything before the skills; column A leaves a row for each heading.
inline constexpr Fixed kFixed[] = {
    {"    STRENGTH: ", FIELD_BYTE, 3, rec::kAttributes + 0},
    {"INTELLIGENCE: ", FIELD_BYTE, 4, rec::kAttributes + 1},
    {"       PIETY: ", FIELD_BYTE, 5, rec::kAttributes + 2},
    {"    VITALITY: ", FIELD_BYTE, 6, rec::kAttributes + 3},
    {"   DEXTERITY: ", FIELD_BYTE, 7, rec::kAttributes + 4},
    {"       SPEED: ", FIELD_BYTE, 8, rec::kAttributes + 5},
    {" PERSONALITY: ", FIELD_BYTE, 9, rec::kAttributes + 6},
    {"       KARMA: ", FIELD_BYTE, 10, rec::kAttributes + 7},
    {"Exp Points: ", FIELD_LONG, 12, rec::kExperience},
    {"Mons. Kill: ", FIELD_LONG, 13, rec::kMonstersKilled},
    {"      Gold: ", FIELD_LONG, 14, rec::kGold},
    {"        HP: ", FIELD_WORD, 16, rec::kHitPoints},
    {"    MAX HP: ", FIELD_WORD, 17, rec::kMaxHitPoints},
    {"   Stamina: ", FIELD_WORD, 18, rec::kStamina},
    {"  MAX Stam: ", FIELD_WORD, 19, rec::kMaxStamina},
    {"      Fire: ", FIELD_WORD, 21, rec::spell_points(0)},
    {"  MAX Fire: ", FIELD_WORD, 22, rec::max_spell_points(0)},
    {"     Water: ", FIELD_WORD, 1, rec::spell_points(1)},
    {" MAX Water: ", FIELD_WORD, 2, rec::max_spell_points(1)},
    {"       Air: ", FIELD_WORD, 3, rec::spell_points(2)},
    {"   MAX Air: ", FIELD_WORD, 4, rec::max_spell_points(2)},
    {"     Earth: ", FIELD_WORD, 5, rec::spell_points(3)},
    {" MAX Earth: ", FIELD_WORD, 6, rec::max_spell_points(3)},
    {"    Mental: ", FIELD_WORD, 7, rec::spell_points(4)},
    {"MAX Mental: ", FIELD_WORD, 8, rec::max_spell_points(4)},
    {"    Divine: ", FIELD_WORD, 9, rec::spell_points(5)},
    {"MAX Divine: ", FIELD_WORD, 10, rec::max_spell_points(5)},
};
static_assert(std::size(kFixed) == kSkillFields.first);

// In record order; the first twelve go below the spell points in column B.
inline constexpr const char* kSkillLabels[rec::kSkillCount] = {
    "Wand & dagger: ", "        Sword: ", "          Axe: ", " Mace & Flail: ", " Pole & Staff: ",
    "        Throw: ", "        Sling: ", "          Bow: ", "       Shield: ", " Hands & Feet: ",
    "    Swimming: ",  "    Climbing: ",  "       Scout: ",  "       Music: ",  "     Oratory: ",
    " Legerdemain: ",  " skulduggery: ",  "    Ninjutsu: ",  "    FireArms: ",  " Reflexation: ",
    " snake Speed: ",  "   Eagle Eye: ",  "Power Strike: ",  "Mind Control: ",  "   Artifacts: ",
    "   Mythology: ",  "     Mapping: ",  "      Scribe: ",  "   Diplomacy: ",  "     Alchemy: ",
    "    Theology: ",  "   Theosophy: ",  " Thaumaturgy: ",  "   Kirijitsu: ",
};
static_assert(kSkillFields.size() == rec::kSkillCount);

constexpr int screen_column(int index) {
    return kColumnA.contains(index) ? 1 : kColumnB.contains(index) ? 30 : 60;
}

constexpr std::array<StatisticsField, kStatisticsFieldCount> build() {
    std::array<StatisticsField, kStatisticsFieldCount> table{};
    for (int i = 0; i < kSkillFields.first; ++i) {
        table[i] = {kFixed[i].label, kFixed[i].kind, screen_column(i), kFixed[i].row,
                    kFixed[i].offset};
    }
    for (int s = 0; s < rec::kSkillCount; ++s) {
        const int i = kSkillFields.first + s;
        const int row = kColumnB.contains(i) ? 12 + s : 1 + i - kColumnC.first;
        table[i] = {kSkillLabels[s], FIELD_BYTE, screen_column(i), row, rec::kSkills + s};
    }
    return table;
}

}  // namespace statistics_table

inline constexpr std::array<StatisticsField, kStatisticsFieldCount> kStatisticsFieldTable =
    statistics_table::build();

}  // namespace vd
