/*
 * Checks how the bytes of an item record become the values and short texts shown to the reader.
 * Most tests walk a table of cases, passing a raw code to a value function and to its text
 * function, and stream the code so that a failure names its case. The damage and name tests fill a
 * zeroed record first, because those functions read several bytes of it. The rest fix the category
 * names, the order and offsets of the special abilities, and the size and chosen entries of the
 * spell table.
 */
#include "common/item_format.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/spell_names.h"
#include "tests/support/scenario_builder.h"

namespace vd {
namespace {

using test_support::set_item_damage;

// `code` is the raw byte as stored and `value` the signed number it stands for. An empty `text`
// means that nothing is shown, which happens here only for code 0.
struct CodeCase {
    std::uint8_t code;
    int value;
    const char* text;
};

// The byte is read as two's complement, so 248 means 248 - 256 = -8.
TEST(ItemFormat, ToHitIsASignedByte) {
    const CodeCase cases[] = {{0, 0, ""},           {1, 1, "(+1)"},
                              {127, 127, "(+127)"}, {128, -128, "(-128)"},
                              {255, -1, "(-1)"},    {248, -8, "(-8)"}};
    for (const auto& c : cases) {
        EXPECT_EQ(to_hit_value(c.code), c.value) << int(c.code);
        EXPECT_EQ(to_hit_text(c.code), c.text) << int(c.code);
    }
}

// The signed byte is negated: 248 is stored -8 and shows as +8. Code 128 becomes +128, which no
// signed byte can hold, so the value has to be a wider integer.
TEST(ItemFormat, ArmourClassShowsTheSignReversed) {
    const CodeCase cases[] = {{0, 0, ""},
                              {1, -1, "AC:-1"},
                              {5, -5, "AC:-5"},
                              {127, -127, "AC:-127"},
                              {128, 128, "AC:+128"},
                              {248, 8, "AC:+8"},
                              {255, 1, "AC:+1"}};
    for (const auto& c : cases) {
        EXPECT_EQ(armor_class_value(c.code), c.value) << int(c.code);
        EXPECT_EQ(armor_class_text(c.code), c.text) << int(c.code);
    }
}

// A nonzero high nibble gives a negative rate and the low nibble is then ignored: 35 is 0x23,
// hence -2. Only with a zero high nibble does the low one count, as a positive rate up to 15.
TEST(ItemFormat, RegenerationHighNibbleWinsOverLow) {
    const CodeCase cases[] = {{0, 0, ""},      {3, 3, "R+3"},     {15, 15, "R+15"},
                              {16, -1, "R-1"}, {23, -1, "R-1"},   {33, -2, "R-2"},
                              {35, -2, "R-2"}, {255, -15, "R-15"}};
    for (const auto& c : cases) {
        EXPECT_EQ(regeneration_value(c.code), c.value) << int(c.code);
        EXPECT_EQ(regeneration_text(c.code), c.text) << int(c.code);
    }
}

TEST(ItemFormat, DamageRangeFromDiceSidesAndBase) {
    struct Case {
        int dice, sides, base;
        const char* text;
    };
    // The ends are dice + base and dice * sides + base, so 2d7+1 gives 3-15. With 255 dice of 255
    // sides the top is 65025, which wraps to 65025 - 65536 = -511.
    const Case cases[] = {
        {0, 7, 5, ""},  // no dice: no range, whatever the rest holds
        {2, 7, 0, "2-14"},
        {2, 7, 1, "3-15"},
        {1, 4, -3, "-2-1"},
        {1, 1, -32768, "-32767--32767"},
        {255, 255, 0, "255--511"},  // the game's 16-bit sums wrap
        {255, 255, 32767, "-32514-32256"},
    };
    for (const auto& c : cases) {
        ScenarioItemRecord record{};
        set_item_damage(record, c.dice, c.sides, c.base);
        EXPECT_EQ(damage_range_text(record), c.text) << c.dice << "d" << c.sides << "+" << c.base;
        // The dice count alone decides whether there is a range; sides and base left over in a
        // record do not.
        EXPECT_EQ(damage_range(record).has_value(), c.dice != 0);
    }
}

TEST(ItemFormat, SpellTextAndCategoryNames) {
    EXPECT_EQ(spell_text(44, 0), "Sp:44(L:0)");
    EXPECT_EQ(spell_text(255, 255), "Sp:255(L:255)");
    EXPECT_STREQ(item_category_name(0), "Short Range Weapons");
    EXPECT_STREQ(item_category_name(4), "Weapons (AMMO)");
    EXPECT_STREQ(item_category_name(15), "Food, Keys, Special Ammo");
    EXPECT_STREQ(item_category_name(16), "Powders");
    EXPECT_EQ(item_category_name(17), nullptr);
    EXPECT_EQ(item_category_name(-1), nullptr);
}

// Offset 46 lies between Stone and Drain but belongs to no ability, so the offsets cannot be
// computed from the index.
TEST(ItemFormat, SpecialAbilitiesInReportOrderAtTheirBytes) {
    const std::pair<std::size_t, const char*> expected[] = {
        {42, "Sleep"}, {43, "Plyze"}, {44, "Poison"}, {45, "Stone"},
        {47, "Drain"}, {48, "KIA"},   {49, "KO"}};
    ASSERT_EQ(special_abilities.size(), std::size(expected));
    for (std::size_t i = 0; i < special_abilities.size(); ++i) {
        EXPECT_EQ(special_abilities[i].offset, expected[i].first);
        EXPECT_STREQ(special_abilities[i].name, expected[i].second);
    }
}

TEST(SpellNames, TableEndsAndBoundariesAreExact) {
    ASSERT_EQ(spell_names.size(), 102u);
    for (const char* name : spell_names) {
        // Stops the test on a null entry, since strlen may not be given one.
        ASSERT_NE(name, nullptr);
        EXPECT_GT(std::strlen(name), 0u);
    }
    EXPECT_STREQ(spell_names[0], "Energy Blast");
    EXPECT_STREQ(spell_names[10], "NuclearBlast");
    EXPECT_STREQ(spell_names[61], "Cure Lesser Cnd");
    EXPECT_STREQ(spell_names[95], "Death Wish");
    EXPECT_STREQ(spell_names[96], "Holy Water");
    EXPECT_STREQ(spell_names[101], "Invisibility");
}

TEST(ItemName, EndsAtNulOrAfterTwentyTwoBytes) {
    ScenarioItemRecord record{};
    EXPECT_EQ(item_name(record), "");
    test_support::set_item_name(record, "Rapier");
    EXPECT_EQ(item_name(record), "Rapier");
    record.fill('X');  // no NUL anywhere
    EXPECT_EQ(item_name(record), std::string(22, 'X'));
}

}  // namespace
}  // namespace vd
