/*
 * Pins down the exact report line of an item: number, name padded to 22 characters, damage and
 * to-hit, armour class, regeneration, curse mark, spell, ability chances and a line feed. Each
 * test builds a record, sets bytes in it and compares the text from format_item_line. Blanks are
 * part of the comparison, so a change of column width fails here even when the values are right.
 */
#include "report/item_line.h"

#include <gtest/gtest.h>

#include "tests/support/scenario_builder.h"

namespace vd {
namespace {

using test_support::make_item_record;
using test_support::set_item_damage;

// The name may have at most 22 characters; a longer one would make the unsigned subtraction wrap
// to a huge count.
std::string padded(const std::string& name) {
    return name + std::string(22 - name.size(), ' ');
}

// After the padded name come 19 characters: 11 for damage and to-hit, then 4 blanks each for the
// missing regeneration and curse mark.
TEST(ItemLine, WorkedExampleDagger) {
    ScenarioItemRecord dagger = make_item_record("DAGGER");
    set_item_damage(dagger, 1, 4, 0);
    EXPECT_EQ(format_item_line(1, dagger), "  1) DAGGER                  1-4              \n");
}

struct LineCase {
    const char* what;
    // Offset and value pairs, written into the record after its name and damage.
    std::vector<std::pair<std::size_t, std::uint8_t>> bytes;
    int dice, sides, base;
    std::string after_name;  // everything after the padded name, line feed included
};

TEST(ItemLine, PiecesInOrderWithTheirBlanks) {
    using F = std::pair<std::size_t, std::uint8_t>;
    namespace f = item_field;
    // The low end of the damage is right-aligned in two places, the high end left-aligned in two,
    // and after a blank the to-hit text fills four: "  1-4  (-1)" is 11 characters. Longer values
    // widen the line instead of being cut, so (-128) pushes the rest two places right. Armour
    // class has its own block of 11, which takes the place of the damage block when there are no
    // dice and follows it when there are. Spell and abilities have no reserved blanks, and a level
    // without a spell shows nothing.
    const LineCase cases[] = {
        {"nothing", {}, 0, 0, 0, std::string(11 + 4 + 4, ' ') + "\n"},
        {"to-hit 255", {F{f::to_hit, 255}}, 1, 4, 0, "  1-4  (-1)        \n"},
        {"to-hit 128", {F{f::to_hit, 128}}, 1, 4, 0, "  1-4  (-128)        \n"},
        {"to-hit 127", {F{f::to_hit, 127}}, 1, 4, 0, "  1-4  (+127)        \n"},
        {"to-hit without dice is not shown",
         {F{f::to_hit, 3}},
         0,
         9,
         2,
         std::string(19, ' ') + "\n"},
        {"ac 248", {F{f::armor_class, 248}}, 0, 0, 0, " AC:+8             \n"},
        {"ac 5", {F{f::armor_class, 5}}, 0, 0, 0, " AC:-5             \n"},
        {"ac 128", {F{f::armor_class, 128}}, 0, 0, 0, " AC:+128           \n"},
        {"weapon with damage and ac",
         {F{f::armor_class, 2}, F{f::to_hit, 1}},
         2,
         7,
         0,
         "  2-14 (+1) AC:-2             \n"},
        {"regeneration 3", {F{f::regeneration, 3}}, 0, 0, 0, std::string(11, ' ') + " R+3    \n"},
        {"regeneration 16", {F{f::regeneration, 16}}, 0, 0, 0, std::string(11, ' ') + " R-1    \n"},
        {"regeneration 35", {F{f::regeneration, 35}}, 0, 0, 0, std::string(11, ' ') + " R-2    \n"},
        {"negative base", {}, 1, 4, -3, " -2-1      " + std::string(8, ' ') + "\n"},
        {"wide range", {}, 255, 255, 0, " 255--511     " + std::string(8, ' ') + "\n"},
        {"cursed", {F{f::cursed, 7}}, 0, 0, 0, std::string(15, ' ') + " *C*\n"},
        {"spell level 0", {F{f::spell, 44}}, 0, 0, 0, std::string(19, ' ') + " Sp:44(L:0)\n"},
        {"level without spell", {F{f::spell_level, 3}}, 0, 0, 0, std::string(19, ' ') + "\n"},
        {"every ability in order, byte 46 ignored",
         {F{f::ko_chance, 7}, F{f::sleep_chance, 1}, F{f::kia_chance, 6}, F{46, 99},
          F{f::poison_chance, 3}, F{f::drain_chance, 5}, F{f::stone_chance, 4},
          F{f::paralyze_chance, 2}},
         0,
         0,
         0,
         std::string(19, ' ') + " Sleep 1% Plyze 2% Poison 3% Stone 4% Drain 5% KIA 6% KO 7%\n"},
    };
    for (const auto& c : cases) {
        ScenarioItemRecord record = make_item_record("Thing");
        set_item_damage(record, c.dice, c.sides, c.base);
        for (auto [offset, value] : c.bytes) record[offset] = value;
        EXPECT_EQ(format_item_line(12, record), " 12) " + padded("Thing") + c.after_name) << c.what;
    }
}

// Regeneration 23 is 0x17, so the high nibble gives R-1 and the 7 is dropped. Abilities whose
// chance is 0 leave no gap between those that are shown.
TEST(ItemLine, TellingSampleRow) {
    ScenarioItemRecord staff = make_item_record("Staff of Doom");
    set_item_damage(staff, 4, 4, 4);
    staff[item_field::to_hit] = 4;
    staff[item_field::regeneration] = 23;
    staff[item_field::cursed] = 1;
    staff[item_field::spell] = 42;
    staff[item_field::spell_level] = 5;
    staff[item_field::paralyze_chance] = 25;
    staff[item_field::stone_chance] = 10;
    staff[item_field::kia_chance] = 15;
    EXPECT_EQ(format_item_line(207, staff),
              "207) " + padded("Staff of Doom") +
                  "  8-20 (+4) R-1 *C* Sp:42(L:5) Plyze 25% Stone 10% KIA 15%\n");
}

// With 21 letters the last place of the name column is a blank, so the search stops at index 21.
// From 22 letters on the column is full and the search finds nothing. The total is 5 for the
// number, 22 for the name, 19 blanks and the line feed.
TEST(ItemLine, NameCutAtTwentyTwoCharacters) {
    for (std::size_t length : {21u, 22u, 23u, 29u}) {  // bytes 22 to 29 carry no field
        ScenarioItemRecord record{};
        for (std::size_t i = 0; i < length; ++i)
            record[i] = static_cast<std::uint8_t>('a' + i % 26);
        const std::string line = format_item_line(570, record);
        const std::string name = line.substr(5, 22);
        EXPECT_EQ(line.size(), 5 + 22 + 19 + 1u) << length;
        EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz"),
                  length >= 22 ? std::string::npos : length)
            << length;
        EXPECT_EQ(line.substr(0, 5), "570) ");
    }
}

// Bytes from 0x80 up must come out unchanged and count as one column each, so this eight-byte name
// gets 14 blanks of padding.
TEST(ItemLine, EightBitNameBytesPassThrough) {
    ScenarioItemRecord record = make_item_record("\xB0\xDB\x80 Rune");
    EXPECT_EQ(format_item_line(0, record).substr(0, 27), "  0) " + padded("\xB0\xDB\x80 Rune"));
}

}  // namespace
}  // namespace vd
