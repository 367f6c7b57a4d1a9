#include "editor/statistics_screen.h"

#include <cstdint>

#include "editor/character_record.h"
#include "editor/editor_state.h"
#include "editor/save_file.h"
#include "editor/screens.h"
#include "platform/console.h"
#include "platform/keys.h"

namespace vd {

FieldDescriptor statistics_fields[kStatisticsFieldCount];

namespace {

constexpr int kHeadingFg = 14;
constexpr int kHeadingBg = 0;
constexpr int kLegendFg = 3;
constexpr int kLegendRow = 24;
constexpr const char* kLegend = "  ESC-Exit/Save     Enter-Change Stat    Arrows-move   F1-HELP";

// Columns of the field table: A holds 0..16, B 17..38, C 39..60.
constexpr int kColumnB = 17;
constexpr int kColumnC = 39;
constexpr int kFirstSkillInB = 27;
constexpr int kLastAField = kColumnB - 1;

struct FieldSpec {
    const char* label;
    FieldKind kind;
    std::size_t offset;
};

constexpr FieldSpec kFixedFields[] = {
    {"    STRENGTH: ", FIELD_BYTE, rec::kAttributes + 0},
    {"INTELLIGENCE: ", FIELD_BYTE, rec::kAttributes + 1},
    {"       PIETY: ", FIELD_BYTE, rec::kAttributes + 2},
    {"    VITALITY: ", FIELD_BYTE, rec::kAttributes + 3},
    {"   DEXTERITY: ", FIELD_BYTE, rec::kAttributes + 4},
    {"       SPEED: ", FIELD_BYTE, rec::kAttributes + 5},
    {" PERSONALITY: ", FIELD_BYTE, rec::kAttributes + 6},
    {"       KARMA: ", FIELD_BYTE, rec::kAttributes + 7},
    {"Exp Points: ", FIELD_LONG, rec::kExperience},
    {"Mons. Kill: ", FIELD_LONG, rec::kMonstersKilled},
    {"      Gold: ", FIELD_LONG, rec::kGold},
    {"        HP: ", FIELD_WORD, rec::kHitPoints},
    {"    MAX HP: ", FIELD_WORD, rec::kMaxHitPoints},
    {"   Stamina: ", FIELD_WORD, rec::kStamina},
    {"  MAX Stam: ", FIELD_WORD, rec::kMaxStamina},
    {"      Fire: ", FIELD_WORD, rec::spell_points(0)},
    {"  MAX Fire: ", FIELD_WORD, rec::max_spell_points(0)},
    {"     Water: ", FIELD_WORD, rec::spell_points(1)},
    {" MAX Water: ", FIELD_WORD, rec::max_spell_points(1)},
    {"       Air: ", FIELD_WORD, rec::spell_points(2)},
    {"   MAX Air: ", FIELD_WORD, rec::max_spell_points(2)},
    {"     Earth: ", FIELD_WORD, rec::spell_points(3)},
    {" MAX Earth: ", FIELD_WORD, rec::max_spell_points(3)},
    {"    Mental: ", FIELD_WORD, rec::spell_points(4)},
    {"MAX Mental: ", FIELD_WORD, rec::max_spell_points(4)},
    {"    Divine: ", FIELD_WORD, rec::spell_points(5)},
    {"MAX Divine: ", FIELD_WORD, rec::max_spell_points(5)},
};
static_assert(std::size(kFixedFields) == kFirstSkillInB);

// Screen rows of the fixed fields; column A leaves a row for each heading.
constexpr int kFixedRows[] = {3,  4,  5,  6, 7, 8, 9, 10, 12, 13, 14, 16, 17, 18,
                              19, 21, 22, 1, 2, 3, 4, 5,  6,  7,  8,  9,  10};
static_assert(std::size(kFixedRows) == kFirstSkillInB);

constexpr const char* kSkillLabels[rec::kSkillCount] = {
    "Wand & dagger: ", "        Sword: ", "          Axe: ", " Mace & Flail: ", " Pole & Staff: ",
    "        Throw: ", "        Sling: ", "          Bow: ", "       Shield: ", " Hands & Feet: ",
    "    Swimming: ",  "    Climbing: ",  "       Scout: ",  "       Music: ",  "     Oratory: ",
    " Legerdemain: ",  " skulduggery: ",  "    Ninjutsu: ",  "    FireArms: ",  " Reflexation: ",
    " snake Speed: ",  "   Eagle Eye: ",  "Power Strike: ",  "Mind Control: ",  "   Artifacts: ",
    "   Mythology: ",  "     Mapping: ",  "      Scribe: ",  "   Diplomacy: ",  "     Alchemy: ",
    "    Theology: ",  "   Theosophy: ",  " Thaumaturgy: ",  "   Kirijitsu: ",
};
constexpr int kSkillsInB = kColumnC - kFirstSkillInB;  // 12

struct Heading {
    int column;
    int row;
    const char* text;
};
constexpr Heading kHeadings[] = {
    {1, 11, "--- MISCELANEOUS ---"},
    {1, 15, "--- HP & STAMINA ---"},
    {1, 20, "--- SPELL POINTS ---"},
    {30, 11, "--- SKILLS ---"},
};

std::uint8_t* statistics_values[kStatisticsFieldCount];

void bind_values() {
    for (int i = 0; i < kStatisticsFieldCount; ++i) {
        statistics_values[i] = &current_record[statistics_field_offset(i)];
    }
}

void draw_statistics_screen() {
    con::set_window(1, 1, 80, screen_colours.screen_rows);
    use_normal_colours();
    con::clear();
    con::text_colour(kHeadingFg);
    con::text_background(kHeadingBg);
    con::goto_xy(1, 1);
    con::print("NAME: %s", record_name(current_record).c_str());
    for (const Heading& h : kHeadings) {
        con::goto_xy(h.column, h.row);
        con::print("%s", h.text);
    }
    use_normal_colours();
    for (int i = 0; i < kStatisticsFieldCount; ++i) {
        draw_field(statistics_fields[i], statistics_values[i]);
    }
    con::text_colour(kLegendFg);
    con::goto_xy(1, kLegendRow);
    con::print("%s", kLegend);
}

int column_right(int i) {
    if (i < kColumnB) return i + kColumnB;
    if (i < kColumnC) return i + (kColumnC - kColumnB);
    if (i <= kColumnC + kLastAField) return i - kColumnC;
    return kLastAField;
}

int column_left(int i) {
    if (i < kColumnB) return i + kColumnC;
    if (i < kColumnC) return i - kColumnB < kColumnB ? i - kColumnB : kLastAField;
    return i - (kColumnC - kColumnB);
}

// A number typed by a function key, cut to the field's width.
void store_number(const FieldDescriptor& d, std::uint8_t* value, std::uint32_t number) {
    const int bytes = d.kind == FIELD_LONG ? 4 : d.kind == FIELD_BYTE ? 1 : 2;
    for (int b = 0; b < bytes; ++b) value[b] = static_cast<std::uint8_t>(number >> (8 * b));
}

int function_key_number(int k) {
    switch (k) {
        case key::kF3:
            return 18;
        case key::kF4:
            return 100;
        case key::kF5:
            return 255;
        case key::kF6:
            return 1000;
        case key::kF7:
            return 32767;
        case key::kF8:
            return 65535;
        default:
            return -1;
    }
}

void show_statistics_help() {
    show_help_page({
        "",
        " General Help:",
        "   Use the cursor keys to highlight the statistic that you would like",
        "   to change, hit <Cr> (enter) and modify the numeric value",
        "",
        "Key Help:",
        "  F1 - This screen",
        "",
        "  F3 - insert 18      { good for Statistics }",
        "  F4 - insert 100     { good for Skills }",
        "  F5 - insert 255     { good for SpellPoints }",
        "  F6 - insert 1000    { also good for SpellPoints }",
        "  F7 - insert 32767   { will work for spell points but not advised }",
        "  F8 - insert 65535   { good for Experience }",
        "",
        "  F10 - Edit Portrait, Race, Gender, Class, Rank",
        "  Ctrl-I - Edit items",
        "  Ctrl-R - Edit Resistances",
        "  Ctrl-S - Edit Spells",
    });
}

void edit_current(int current, bool validate) {
    con::cursor_shape(platform::CursorShape::normal);
    edit_value(statistics_fields[current], statistics_values[current]);
    if (validate) Validate_Value(current, statistics_fields[current], statistics_values[current]);
    draw_statistics_screen();
    con::cursor_shape(platform::CursorShape::hidden);
}

}  // namespace

int statistics_field_offset(int index) {
    if (index < kFirstSkillInB) return static_cast<int>(kFixedFields[index].offset);
    return static_cast<int>(rec::kSkills) + index - kFirstSkillInB;
}

void build_statistics_fields() {
    for (int i = 0; i < kFirstSkillInB; ++i) {
        const int column = i < kColumnB ? 1 : 30;
        set_field(&statistics_fields[i], kFixedFields[i].label, kFixedFields[i].kind, column,
                  kFixedRows[i]);
    }
    for (int s = 0; s < rec::kSkillCount; ++s) {
        const bool in_b = s < kSkillsInB;
        set_field(&statistics_fields[kFirstSkillInB + s], kSkillLabels[s], FIELD_BYTE,
                  in_b ? 30 : 60, in_b ? 12 + s : 1 + s - kSkillsInB);
    }
}

int statistics_screen() {
    bind_values();
    draw_statistics_screen();
    con::cursor_shape(platform::CursorShape::hidden);
    int current = 0;
    int previous = 0;
    for (;;) {
        use_normal_colours();
        draw_field(statistics_fields[previous], statistics_values[previous]);
        use_highlight_colours();
        draw_field(statistics_fields[current], statistics_values[current]);
        const int k = con::read_key();
        switch (k) {
            case key::kUp:
                previous = current;
                --current;
                break;
            case key::kDown:
                previous = current;
                ++current;
                break;
            case key::kRight:
                previous = current;
                current = column_right(current);
                break;
            case key::kLeft:
                previous = current;
                current = column_left(current);
                break;
            case key::kEnter:
                edit_current(current, safe_editing != 0);
                break;
            case key::kF3:
            case key::kF4:
            case key::kF5:
            case key::kF6:
            case key::kF7:
            case key::kF8:
                store_number(statistics_fields[current], statistics_values[current],
                             static_cast<std::uint32_t>(function_key_number(k)));
                draw_statistics_screen();
                break;
            case key::kF1:
                show_statistics_help();
                draw_statistics_screen();
                break;
            case key::kF10:
                identity_screen();
                draw_statistics_screen();
                break;
            case key::kTab:
                inventory_screen();
                draw_statistics_screen();
                break;
            case key::kCtrlR:
                resistances_screen();
                draw_statistics_screen();
                break;
            case key::kCtrlS:
                spell_book_screen();
                draw_statistics_screen();
                break;
            case key::kEsc:
                leave_field_screen();
                return 0;
            default:
                edit_current(current, false);
                break;
        }
        current = wrap_field_index(current, kStatisticsFieldCount);
    }
}

}  // namespace vd
