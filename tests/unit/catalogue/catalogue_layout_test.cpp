/*
 * Checks the one-line texts that catalogue_row_for() and catalogue_name() make from item records.
 * The records come from the sample database, read whole by sample_records(), or are built by hand
 * with record() and the two helpers on top of it, blade() and four_winds(). The sample tests pin
 * known rows and the longest length; the others take one rule at a time, from names and columns to
 * the steps that shorten a row. No row may be longer than kCatalogueRowMax, and a row that lost a
 * field has to say so in its cut flag.
 */
#include "tools/catalogue_generator/catalogue_layout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "common/scenario_file.h"
#include "tests/support/scenario_builder.h"

namespace vd {
namespace {

using test_support::make_item_record;
using test_support::set_item_damage;

// Always returns kItemCount records. If the database cannot be opened the test is marked as
// failed, but the records stay zero, so callers can still index them by item number.
std::vector<ScenarioItemRecord> sample_records() {
    std::FILE* in = std::fopen(SAMPLE_SCENARIO_PATH, "rb");
    if (!in) ADD_FAILURE() << "no sample database at " << SAMPLE_SCENARIO_PATH;
    std::vector<ScenarioItemRecord> records(kItemCount);
    for (int n = 0; in && n < kItemCount; ++n) {
        EXPECT_TRUE(read_item_record(in, n, records[n])) << "item " << n;
    }
    if (in) std::fclose(in);
    return records;
}

TEST(CatalogueSample, TellingRowsByteForByte) {
    // Item 207 shows a shortened row: its name of 12 characters is followed by two blanks and not
    // by the six that would fill the name column of 18.
    const std::map<int, std::string> telling = {
        {0, " - "},
        {1, "DAGGER            1-4"},
        {5, "RAPIER            1-7  (+1)"},
        {15, "ANOINTED/FLAIL    2-7               KO 5%"},
        {29, "SLING"},
        {54, "CHROMATIC/LYRE    Sp:44(L:0)"},
        {84, "AXE =/MANY RUNES  4-14 (-8) R-1 *C*"},
        {100, "SWORD =/4 WINDS   8-20 (+2)     *C* Sp:40(L:6) Drain 10% KIA 2%"},
        {120, "CLOTH/SHIRT       AC:-1"},
        {189, "DEATHMAIL         AC:+8     R-1 *C*"},
        {207, "STAFF =/DOOM  8-20 (+4) R-1 *C* Sp:42(L:5)Plz25% Stn10% KIA15%"},
        {417, " -?-"},
        {418, " -?-"},
        {434, " -?-"},
    };
    const auto records = sample_records();
    for (const auto& [n, row] : telling) {
        EXPECT_EQ(catalogue_row_for(n, records[n]).text, row) << "item " << n;
    }
}

TEST(CatalogueSample, EveryRowFitsWithoutCutting) {
    const auto records = sample_records();
    std::size_t longest = 0;
    for (int n = 0; n < kItemCount; ++n) {
        const CatalogueRow row = catalogue_row_for(n, records[n]);
        EXPECT_LE(row.text.size(), kCatalogueRowMax) << "item " << n << ": " << row.text;
        EXPECT_FALSE(row.cut) << "item " << n;
        EXPECT_FALSE(row.text.empty()) << "item " << n;
        // Item 0 is left out because its fixed text " - " ends in a blank itself.
        if (n != 0) {
            EXPECT_NE(row.text.back(), ' ') << "item " << n;
        }
        longest = std::max(longest, row.text.size());
    }
    // This is the row of item 100, so a change of layout that makes any sample row longer is
    // noticed even while it still fits.
    EXPECT_EQ(longest, 63u);
}

// Builds a record from a name, single bytes by offset and, if dice is not 0, the damage. The bytes
// are written last, so they win over the damage where both set the same offset. Values are cut to
// one byte.
ScenarioItemRecord record(std::string_view name,
                          std::initializer_list<std::pair<std::size_t, int>> bytes, int dice = 0,
                          int sides = 0, int base = 0) {
    ScenarioItemRecord r = make_item_record(name);
    if (dice != 0) set_item_damage(r, dice, sides, base);
    for (const auto& [offset, value] : bytes) r[offset] = static_cast<std::uint8_t>(value);
    return r;
}

TEST(CatalogueName, CapitalsSlashAndOf) {
    // "of" and "of the" between two parts turn into " =/", while a plain two-word name gets a
    // slash. The 26-letter name also runs on into the four bytes after the name field, and these
    // must not be shown.
    const std::pair<std::string_view, std::string> cases[] = {
        {"dagger", "DAGGER"},
        {"Cloth Shirt", "CLOTH/SHIRT"},
        {"Cloth Shirt   ", "CLOTH/SHIRT"},  // blanks after the name are no second part
        {"Hat of Low Bells", "HAT =/LOW BELLS"},
        {"Bow of the Tidewrack", "BOW =/TIDEWRACK"},
        {"Offering Bowl", "OFFERING/BOWL"},          // "of" only as a word
        {"Oynqr bs Fvyraprf", "OYNQR BS FVYRAPRF"},  // three parts, shown as stored
        {"Bell\aRing", "BELL?RING"},                 // a control byte never reaches the screen
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRSTUV"},  // 22 bytes belong to the name
    };
    for (const auto& [stored, shown] : cases) {
        EXPECT_EQ(catalogue_name(make_item_record(stored)), shown) << stored;
    }
}

TEST(CatalogueRow, EmptyAndUnusedItems) {
    // The number 0 decides alone, whatever the record holds. For other numbers a name that is
    // empty or all blanks marks the item as unused.
    EXPECT_EQ(catalogue_row_for(0, make_item_record("Dagger")).text, " - ");
    EXPECT_EQ(catalogue_row_for(0, ScenarioItemRecord{}).text, " - ");
    EXPECT_EQ(catalogue_row_for(417, ScenarioItemRecord{}).text, " -?-");
    EXPECT_EQ(catalogue_row_for(12, make_item_record("   ")).text, " -?-");
}

TEST(CatalogueRow, ColumnsAndRowsWithoutThem) {
    namespace f = item_field;
    // Counted from 0, damage starts at column 18, to-hit at 23, regeneration at 28, the curse at
    // 32 and the spell at 36. A Rapier with only damage and a spell thus has 15 blanks after
    // "1-7". Armour class is a signed byte shown with its sign turned: 252 is -4 and gives AC:+4.
    // In regeneration 0x10 gives R-1 and 3 gives R+3.
    const std::pair<ScenarioItemRecord, std::string> cases[] = {
        // A name of 18 or more runs on, one blank before the rest.
        {record("Bright Silvered Tongs", {}, 1, 4), "BRIGHT SILVERED TONGS 1-4"},
        {record("Quellstone Blades", {}, 1, 4), "QUELLSTONE/BLADES 1-4"},
        // Without damage or armour class nothing keeps a column.
        {record("Oxblood Crossbow", {{f::to_hit, 2}}), "OXBLOOD/CROSSBOW  (+2)"},
        {record("Sootiron Anklet", {{f::to_hit, 1}, {f::regeneration, 0x10}, {f::cursed, 1}}),
         "SOOTIRON/ANKLET   (+1) R-1 *C*"},
        {record("Ring", {{f::ko_chance, 5}}), "RING              KO 5%"},
        // Armour class with a modifier; a weapon with an armour class shows its damage only.
        {record("Velvetine Flute",
                {{f::to_hit, 1}, {f::armor_class, 252}, {f::regeneration, 0x20}}),
         "VELVETINE/FLUTE   AC:+4 (+1) R-2"},
        {record("Grimmet Fauchard",
                {{f::to_hit, 2}, {f::armor_class, 1}, {f::spell, 48}, {f::spell_level, 1}}, 4, 12),
         "GRIMMET/FAUCHARD  4-48 (+2)         Sp:48(L:1)"},
        // Blank columns stand only where a later field follows.
        {record("Rapier", {{f::regeneration, 3}}, 1, 7), "RAPIER            1-7       R+3"},
        {record("Rapier", {{f::spell, 1}, {f::spell_level, 2}}, 1, 7),
         "RAPIER            1-7               Sp:1(L:2)"},
    };
    for (const auto& [r, row] : cases) EXPECT_EQ(catalogue_row_for(1, r).text, row);
}

// A weapon with a short name and many effects, to make the part after the spell long. A chance of
// 0 leaves its field out of the row.
ScenarioItemRecord blade(int sleep, int plyze, int poison, int stone, int drain, int kia, int ko) {
    namespace f = item_field;
    return record("Blade",
                  {{f::spell, 10},
                   {f::spell_level, 3},
                   {f::sleep_chance, sleep},
                   {f::paralyze_chance, plyze},
                   {f::poison_chance, poison},
                   {f::stone_chance, stone},
                   {f::drain_chance, drain},
                   {f::kia_chance, kia},
                   {f::ko_chance, ko}},
                  1, 4);
}

// Modelled on sample item 100: two dice of 7 plus 6 give 8-20. With KIA 2% that row has 63
// characters, so 100% brings it to exactly 65.
ScenarioItemRecord four_winds(int spell_level, int kia) {
    namespace f = item_field;
    return record("Sword of the 4 Winds",
                  {{f::to_hit, 2},
                   {f::cursed, 1},
                   {f::spell, 40},
                   {f::spell_level, spell_level},
                   {f::drain_chance, 10},
                   {f::kia_chance, kia}},
                  2, 7, 6);
}

// Each case needs one more step than the last; a row is shortened no more than it must be.
TEST(CatalogueRow, LongRowsAreShortenedStepByStep) {
    // Spell level 10 would make 66 characters, so the blanks before the percentages go, which
    // leaves 64. Further steps take blanks after the name and then shorten Plz to PZ. In the last
    // case the row ends at 59 characters: a blank and KIA100% would make 67, so that field and KO
    // are dropped and cut is set.
    const struct {
        ScenarioItemRecord record;
        std::string row;
        bool cut;
    } cases[] = {
        {four_winds(6, 100), "SWORD =/4 WINDS   8-20 (+2)     *C* Sp:40(L:6) Drain 10% KIA 100%",
         false},  // exactly 65: kept whole
        {four_winds(10, 100), "SWORD =/4 WINDS   8-20 (+2)     *C* Sp:40(L:10) Drain10% KIA100%",
         false},
        {blade(10, 20, 30, 40, 50, 60, 0),
         "BLADE  1-4 Sp:10(L:3)SLP10% Plz20% PO30% Stn40% Drain50% KIA60%", false},
        {blade(10, 20, 30, 100, 100, 100, 0),
         "BLADE 1-4 Sp:10(L:3)SLP10% PZ20% PO30% Stn100% Drain100% KIA100%", false},
        {blade(100, 100, 100, 100, 100, 100, 100),
         "BLADE 1-4 Sp:10(L:3)SLP100% PZ100% PO100% Stn100% Drain100%", true},
    };
    for (const auto& c : cases) {
        const CatalogueRow row = catalogue_row_for(1, c.record);
        EXPECT_EQ(row.text, c.row);
        EXPECT_EQ(row.cut, c.cut) << c.row;
        EXPECT_LE(row.text.size(), kCatalogueRowMax);
    }
}

TEST(CatalogueRow, NothingEverExceeds65) {
    namespace f = item_field;
    // The name fills all 22 bytes with no NUL after it, and the damage uses the largest dice and
    // sides with the lowest 16-bit base.
    ScenarioItemRecord worst = record("ABCDEFGHIJKLMNOPQRSTUV", {}, 255, 255, -32768);
    for (std::size_t offset :
         {f::spell, f::spell_level, f::sleep_chance, f::paralyze_chance, f::poison_chance,
          f::stone_chance, f::drain_chance, f::kia_chance, f::ko_chance, f::regeneration, f::cursed,
          f::armor_class, f::to_hit}) {
        worst[offset] = 255;
    }
    const CatalogueRow row = catalogue_row_for(1, worst);
    EXPECT_TRUE(row.cut);
    EXPECT_LE(row.text.size(), kCatalogueRowMax);
    // rfind() with position 0 can match only at the start, so this asks whether the row begins
    // with the whole name and a blank: shortening must not touch the name.
    EXPECT_EQ(row.text.rfind("ABCDEFGHIJKLMNOPQRSTUV ", 0), 0u) << row.text;
}

}  // namespace
}  // namespace vd
