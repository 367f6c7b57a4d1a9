/*
 * Tests the parser that turns a text table into 571 item records, and the builder that lays such
 * records into a database image. Parser cases start from a complete table whose rows are unused
 * items, so a case states only the first rows it cares about. The sample table is read from
 * ITEM_TABLE_PATH and checked through the same formatting functions that produce the shown texts.
 * Rejected tables must give a message with source name and line number and leave no records
 * behind.
 */
#include "tools/make_scenario/item_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/item_format.h"
#include "tools/make_scenario/scenario_database.h"

namespace vd {
namespace {

std::string read_text(const char* path) {
    // Binary mode keeps the line ends as they are in the file. A file that cannot be opened yields
    // an empty text.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string sample_table() {
    // The file is read once, on the first call; later calls return copies of the same text.
    static const std::string text = read_text(ITEM_TABLE_PATH);
    return text;
}

std::string header() {
    return std::string(kItemTableHeader) + "\n";
}

// A table of 571 unused items with `lines` put in place of the first ones.
std::string table_with(const std::vector<std::string>& lines) {
    std::string text = "# a comment\n\n" + header();
    for (int n = 0; n < kItemCount; ++n) {
        if (static_cast<std::size_t>(n) < lines.size()) {
            // A row given by the caller replaces the filler row whole, so it must carry its own
            // item number.
            text += lines[static_cast<std::size_t>(n)] + "\n";
        } else {
            // An unused item has "-" for damage, zero in the other columns and no name.
            text += std::to_string(n) + " 0 - 0 0 0 0 0 0 0 0 0 0 0 0 0 0.0 0 0\n";
        }
    }
    return text;
}

TEST(ItemTable, SampleHoldsTheTellingItems) {
    std::vector<ScenarioItemRecord> records;
    std::string error;
    ASSERT_TRUE(parse_item_table(sample_table(), "items.tsv", records, error)) << error;
    ASSERT_EQ(records.size(), 571u);

    // The text members hold what the formatting functions show, not the raw bytes; an empty one
    // means that the item shows nothing there.
    struct Telling {
        int item;
        const char* name;
        const char* damage;
        const char* to_hit;
        const char* armor_class;
        const char* regeneration;
        bool cursed;
        int spell, level;
        // In the order of special_abilities, which the loop below uses to find the byte of each
        // chance.
        std::array<int, 7> chances;  // sleep, paralyze, poison, stone, drain, kia, ko
    };
    const Telling telling[] = {
        {1, "Dagger", "1-4", "", "", "", false, 0, 0, {}},
        {5, "Rapier", "1-7", "(+1)", "", "", false, 0, 0, {}},
        {15, "Anointed Flail", "2-7", "", "", "", false, 0, 0, {0, 0, 0, 0, 0, 0, 5}},
        {29, "Sling", "", "", "", "", false, 0, 0, {}},
        {54, "Chromatic Lyre", "", "", "", "", false, 44, 0, {}},
        {84, "Axe of Many Runes", "4-14", "(-8)", "", "R-1", true, 0, 0, {}},
        {100, "Sword of the 4 Winds", "8-20", "(+2)", "", "", true, 40, 6, {0, 0, 0, 0, 10, 2, 0}},
        {120, "Cloth Shirt", "", "", "AC:-1", "", false, 0, 0, {}},
        {189, "Deathmail", "", "", "AC:+8", "R-1", true, 0, 0, {}},
        {207, "Staff of Doom", "8-20", "(+4)", "", "R-1", true, 42, 5, {0, 25, 0, 10, 0, 15, 0}},
    };
    for (const auto& t : telling) {
        const ScenarioItemRecord& r = records[static_cast<std::size_t>(t.item)];
        EXPECT_EQ(item_name(r), t.name);
        EXPECT_EQ(damage_range_text(r), t.damage) << t.item;
        EXPECT_EQ(to_hit_text(r[item_field::to_hit]), t.to_hit) << t.item;
        EXPECT_EQ(armor_class_text(r[item_field::armor_class]), t.armor_class) << t.item;
        EXPECT_EQ(regeneration_text(r[item_field::regeneration]), t.regeneration) << t.item;
        EXPECT_EQ(r[item_field::cursed] != 0, t.cursed) << t.item;
        EXPECT_EQ(r[item_field::spell], t.spell) << t.item;
        EXPECT_EQ(r[item_field::spell_level], t.level) << t.item;
        for (std::size_t i = 0; i < 7; ++i) {
            EXPECT_EQ(r[special_abilities[i].offset], t.chances[i]) << t.item << " " << i;
        }
    }
    // Items 0, 417, 418 and 434 are unused in the sample and must be zero in every byte. The
    // remaining ones need a name and a category from 0 to 16.
    const ScenarioItemRecord zero{};
    for (int unused : {0, 417, 418, 434}) EXPECT_EQ(records[unused], zero) << unused;
    for (int n = 1; n < kItemCount; ++n) {
        if (n == 417 || n == 418 || n == 434) continue;
        EXPECT_FALSE(item_name(records[n]).empty()) << n;
        EXPECT_LE(records[n][item_field::category], 16) << n;
    }
}

TEST(ItemTable, EveryCategoryHasItems) {
    std::vector<ScenarioItemRecord> records;
    std::string error;
    ASSERT_TRUE(parse_item_table(sample_table(), "items.tsv", records, error)) << error;
    std::array<int, kItemCategoryCount> counts{};
    // Starts at 1 to leave out the unused item 0. The unused items 417, 418 and 434 are zero and
    // still count towards category 0, so a count above 3 needs at least one named item there too.
    for (int n = 1; n < kItemCount; ++n) ++counts[records[n][item_field::category]];
    for (int c = 0; c < kItemCategoryCount; ++c) EXPECT_GT(counts[c], 3) << c;
}

// Row 1 uses signed decimal values, which the parser converts to the stored form. Row 2 uses
// hexadecimal, which goes into the byte as it stands, without negating the armour class or moving
// the regeneration to the high nibble. Category 200 shows that the parser takes a full byte there,
// not just the named categories.
TEST(ItemTable, ColumnsBecomeFieldBytes) {
    std::vector<ScenarioItemRecord> records;
    std::string error;
    const std::string text = table_with({
        "0 0 - 0 0 0 0 0 0 0 0 0 0 0 0 0 0.0 0 0",
        "1 16 3d250-7 -128 +128 -15 9 101 7 1 2 3 4 5 6 7 25.5 254 255  Name  with   blanks",
        "2 200 0d0+40 0x80 0xfe 0x23 0 0 0 0 0 0 0 0 0 0 0.5 0 0 Exactly22CharactersLon",
    });
    ASSERT_TRUE(parse_item_table(text, "t", records, error)) << error;
    const ScenarioItemRecord& one = records[1];
    // Blanks before the name are skipped, but runs of blanks inside it are kept.
    EXPECT_EQ(item_name(one), "Name  with   blanks");
    EXPECT_EQ(one[item_field::category], 16);
    EXPECT_EQ(one[item_field::damage_dice], 3);
    EXPECT_EQ(one[item_field::damage_sides], 250);
    EXPECT_EQ(get_i16(one, item_field::damage_base), -7);
    EXPECT_EQ(one[item_field::to_hit], 128);
    // The armour class is stored negated: +128 becomes -128, which is byte 128.
    EXPECT_EQ(one[item_field::armor_class], 128);
    // A negative rate goes into the high nibble: -15 gives 15 * 16 = 0xF0.
    EXPECT_EQ(one[item_field::regeneration], 0xF0);
    EXPECT_EQ(one[item_field::cursed], 9);
    EXPECT_EQ(one[item_field::spell], 101);
    EXPECT_EQ(one[item_field::spell_level], 7);
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(one[special_abilities[i].offset], i + 1);
    // Weight is stored in tenths, so 25.5 becomes 255, the largest value a byte holds.
    EXPECT_EQ(one[item_field::weight], 255);
    EXPECT_EQ(one[item_field::property_a], 254);
    EXPECT_EQ(one[item_field::property_b], 255);
    const ScenarioItemRecord& two = records[2];
    EXPECT_EQ(two[item_field::damage_dice], 0);
    // The base is kept even though the dice count is 0.
    EXPECT_EQ(get_i16(two, item_field::damage_base), 40);
    EXPECT_EQ(two[item_field::to_hit], 0x80);
    EXPECT_EQ(two[item_field::armor_class], 0xFE);
    EXPECT_EQ(two[item_field::regeneration], 0x23);
    EXPECT_EQ(two[item_field::weight], 5);
    EXPECT_EQ(item_name(two), "Exactly22CharactersLon");
    EXPECT_NE(two[22], 0);  // the field is full: no NUL of its own
}

TEST(ItemTable, FaultsNameTheLineAndWhatIsWrong) {
    // A valid row for item 1. The first case that uses it changes only the leading number to 2, so
    // the number is the sole thing wrong.
    const std::string good = "1 0 1d4 0 0 0 0 0 0 0 0 0 0 0 0 0 1.0 0 0 Dagger";
    struct Case {
        std::string text;
        // The start of the expected error; the parser may add more after it.
        std::string message;
    };
    const Case cases[] = {
        {"item cat damage\n", "t:1: the first line must name the columns"},
        {"# only comments\n", "t:1: no header line"},
        {table_with({"0 0 - 0 0 0 0 0 0 0 0 0 0 0 0 0 0.0 0 0", "2" + good.substr(1)}),
         "t:5: item 2 where item 1 belongs"},
        {table_with({"0 0 - 0 0 0 0 0 0 0 0 0 0 0 0 0 0.0 0 0", "1 0 1d4 0 0 0"}),
         "t:5: the line ends before column 'cursed'"},
        {table_with(
             {"0 0 - 0 0 0 0 0 0 0 0 0 0 0 0 0 0.0 0 0",
              "1 0 1d4 0 0 0 0 0 0 0 0 0 0 0 0 0 1.0 0 0 A Name Far Too Long For Its Field"}),
         "t:5: the name 'A Name Far Too Long For Its Field' is longer than 22 characters"},
        {table_with({"0 0 4x6 0 0 0 0 0 0 0 0 0 0 0 0 0 0.0 0 0"}),
         "t:4: column 'damage' holds '4x6'"},
        {table_with({"0 0 1d256 0 0 0 0 0 0 0 0 0 0 0 0 0 0.0 0 0"}),
         "t:4: column 'damage' holds '1d256'"},
        {table_with({"0 0 - 128 0 0 0 0 0 0 0 0 0 0 0 0 0.0 0 0"}),
         "t:4: column 'hit' holds '128'"},
        {table_with({"0 0 - 0 -128 0 0 0 0 0 0 0 0 0 0 0 0.0 0 0"}),
         "t:4: column 'ac' holds '-128'"},
        {table_with({"0 0 - 0 0 16 0 0 0 0 0 0 0 0 0 0 0.0 0 0"}),
         "t:4: column 'regen' holds '16'"},
        {table_with({"0 256 - 0 0 0 0 0 0 0 0 0 0 0 0 0 0.0 0 0"}),
         "t:4: column 'cat' holds '256'"},
        {table_with({"0 0 - 0 0 0 0 0 0 0 0 0 0 0 0 0 25.6 0 0"}),
         "t:4: column 'weight' holds '25.6'"},
        {table_with({"0 0 - 0 0 0 0 0 0 0 0 0 0 0 0 0 1.25 0 0"}),
         "t:4: column 'weight' holds '1.25'"},
        {table_with({"0 0 - 0 0 0 0 9 0 0 0 0 0 0 0 0 0.0 0 0"}),
         "t:4: an unused item (no name) must have every column 0"},
        {header() + "0 0 - 0 0 0 0 0 0 0 0 0 0 0 0 0 0.0 0 0\n",
         "t:2: the table ends after 1 items"},
        {table_with({}) + "571 0 - 0 0 0 0 0 0 0 0 0 0 0 0 0 0.0 0 0\n",
         "t:575: more than 571 items"},
    };
    for (const auto& c : cases) {
        std::vector<ScenarioItemRecord> records;
        std::string error;
        EXPECT_FALSE(parse_item_table(c.text, "t", records, error)) << c.message;
        EXPECT_EQ(error.substr(0, c.message.size()), c.message);
        // Rows read before the fault must not be handed over, not even when 571 good ones came
        // first.
        EXPECT_TRUE(records.empty());
    }
}

// Record n starts at 896 + 72 * n, and 896 + 571 * 72 = 42008 is the full size although only three
// records are given. Record 1 is left zero between two filled ones, so a shifted or overlong copy
// shows up as a wrong byte.
TEST(ScenarioDatabase, RecordsLandInTheItemArea) {
    std::vector<ScenarioItemRecord> records(3);
    records[0].fill(0x11);
    records[2].fill(0x33);
    const auto bytes = build_scenario_database(records);
    ASSERT_EQ(bytes.size(), 42008u);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Zero is expected before the item area, in record 1 and in the items that were not
        // supplied.
        std::uint8_t expected = 0;
        if (i >= 896 && i < 896 + 72) expected = 0x11;
        if (i >= 896 + 144 && i < 896 + 216) expected = 0x33;
        ASSERT_EQ(bytes[i], expected) << i;
    }
}

}  // namespace
}  // namespace vd
