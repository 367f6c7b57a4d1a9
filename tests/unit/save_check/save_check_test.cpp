// What --check finds in a record: one crafted fault per rule, and nothing in
// what the program itself writes: every batch edit, the main screen's
// maximise and the values safe editing lets through, over sound records made
// at random.
#include "commands/save_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "commands/check_rules.h"
#include "common/bytes.h"
#include "editor/field_editor.h"
#include "editor/screens.h"
#include "editor/statistics_fields.h"
#include "editor/statistics_screen.h"
#include "model/character_record.h"
#include "tests/support/record_offsets.h"

namespace vd {
namespace {

// With 571 rows the valid item numbers are 0 to 570.
const ItemRows kCatalogue{571, "the built-in catalogue"};

// Keeps the messages in the order they were found, so a comparison with a list fails on a missing,
// extra or reordered finding as well as on wrong words.
std::vector<std::string> texts(const std::vector<CheckFinding>& findings) {
    std::vector<std::string> out;
    for (const CheckFinding& f : findings) out.push_back(f.text);
    return out;
}

// A character with every value well inside what it can hold.
CharacterRecord sound_record() {
    // What is not set below stays 0, which the rules accept for skills and empty inventory
    // entries, and which ends the six-letter name.
    CharacterRecord r{};
    std::memcpy(r.data(), "ISELDA", 6);
    for (int i = 0; i < rec::kAttributeCount; ++i) r[rec::kAttributes + i] = 12;
    set_u32(r, rec::kExperience, 150000);
    set_u16(r, rec::kHitPoints, 61);
    set_u16(r, rec::kMaxHitPoints, 77);
    set_u16(r, rec::kStamina, 80);
    set_u16(r, rec::kMaxStamina, 80);
    for (int realm = 0; realm < rec::kRealmCount; ++realm) {
        set_u16(r, rec::spell_points(realm), 5);
        set_u16(r, rec::max_spell_points(realm), 9);
    }
    // 570 is the last row of the built-in catalogue, so it passes there and fails against a
    // shorter database. The short database case below relies on it.
    set_u16(r, rec::inventory_entry(0) + inv::kItem, 1);
    set_u16(r, rec::inventory_entry(3) + inv::kItem, 570);
    // Race, gender and class each sit at their highest allowed value, so the cases below plant a
    // fault by going one higher.
    r[rec::kRace] = 10;
    r[rec::kGender] = 1;
    r[rec::kClass] = 13;
    return r;
}

// Each case plants its fault in a fresh sound record and compares the complete list of messages,
// so a fault that set off a second rule would fail too. The first case plants nothing and shows
// that the starting record is sound.
TEST(SaveCheck, EachRuleFindsItsFault) {
    const struct {
        const char* rule;
        std::function<void(CharacterRecord&)> plant;
        std::vector<std::string> found;
    } cases[] = {
        {"sound", [](CharacterRecord&) {}, {}},
        {"current HP above its maximum",
         [](CharacterRecord& r) {
             // Both numbers lie within 0 to 32700, so only the comparison of the current value
             // with its maximum can object.
             set_u16(r, rec::kHitPoints, 910);
             set_u16(r, rec::kMaxHitPoints, 400);
         },
         {"slot 2 ISELDA: HP 910 is above MAX HP 400"}},
        {"stamina",
         [](CharacterRecord& r) { set_u16(r, rec::kStamina, 81); },
         {"slot 2 ISELDA: Stamina 81 is above MAX Stam 80"}},
        {"a spell-point school",
         [](CharacterRecord& r) { set_u16(r, rec::spell_points(5), 10); },
         {"slot 2 ISELDA: Divine 10 is above MAX Divine 9"}},
        {"an attribute",
         [](CharacterRecord& r) { r[rec::kAttributes + 4] = 25; },
         {"slot 2 ISELDA: DEXTERITY 25 is above its highest value 19"}},
        {"a skill",
         [](CharacterRecord& r) { r[rec::kSkills + 33] = 101; },
         {"slot 2 ISELDA: Kirijitsu 101 is above its highest value 100"}},
        {"a maximum beyond what safe editing allows",
         [](CharacterRecord& r) {
             // Current and maximum are equal, so the rule that compares them stays silent and each
             // is reported for its own range.
             set_u16(r, rec::kHitPoints, 40000);
             set_u16(r, rec::kMaxHitPoints, 40000);
         },
         {"slot 2 ISELDA: HP 40000 is above its highest value 32700",
          "slot 2 ISELDA: MAX HP 40000 is above its highest value 32700"}},
        {"experience below 0",
         [](CharacterRecord& r) { set_u32(r, rec::kExperience, 0xFFFFFFFF); },
         {"slot 2 ISELDA: Exp Points -1 is below its lowest value 0"}},
        {"a race with no name",
         [](CharacterRecord& r) { r[rec::kRace] = 11; },
         {"slot 2 ISELDA: Race 11 is above its highest value 10"}},
        {"a gender",
         [](CharacterRecord& r) { r[rec::kGender] = 2; },
         {"slot 2 ISELDA: Gender 2 is above its highest value 1"}},
        {"a class",
         [](CharacterRecord& r) { r[rec::kClass] = 14; },
         {"slot 2 ISELDA: Class 14 is above its highest value 13"}},
        {"an item number past the catalogue",
         [](CharacterRecord& r) { set_u16(r, rec::inventory_entry(19) + inv::kItem, 571); },
         {"slot 2 ISELDA: item 20 571 has no row in the built-in catalogue, which holds items 0 "
          "to 570"}},
        {"a negative item number",
         [](CharacterRecord& r) { set_u16(r, rec::inventory_entry(1) + inv::kItem, 0xFFFD); },
         {"slot 2 ISELDA: item 2 -3 has no row in the built-in catalogue, which holds items 0 to "
          "570"}},
        {"a name with a hyphen",
         [](CharacterRecord& r) { std::memcpy(r.data(), "JO-ANN\0\0", 8); },
         {"slot 2 ISELDA: the name \"JO-ANN\" fails the name check"}},
        {"an empty name",
         [](CharacterRecord& r) { std::memset(r.data(), 0, 8); },
         {"slot 2 ISELDA: the name is empty, and the name check takes no empty name"}},
        // What the rules leave alone: the bytes that hold no number of a screen's.
        {"reserved bytes, ailments, resistances, charges, weight",
         [](CharacterRecord& r) {
             r[8] = 0xFF;
             r[rec::kAilments] = 200;
             r[rec::kBaseResistances] = 255;
             r[rec::inventory_entry(0) + inv::kCharges] = 255;
             r[rec::inventory_entry(0) + inv::kWeight] = 255;
             r[rec::kPortrait] = 255;
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        CharacterRecord r = sound_record();
        c.plant(r);
        // The label is passed in and stands ahead of each message as given. That is why the
        // findings still say ISELDA where the case has replaced the name in the record.
        EXPECT_EQ(texts(check_character(r, 1, "slot 2 ISELDA", kCatalogue)), c.found);
    }

    // A scenario database that holds fewer records: the items past its end have no row.
    CharacterRecord r = sound_record();
    // Entry 4 is reported as item 5, since messages count from 1. The number 100 is the first
    // without a row when the database holds 100 records, 0 to 99.
    set_u16(r, rec::inventory_entry(4) + inv::kItem, 100);
    const std::vector<CheckFinding> short_db =
        check_character(r, -1, "ISELDA", ItemRows{100, "SCENARIO.DBS"});
    // The findings come in inventory order: the 570 already in entry 3, then the 100 planted in
    // entry 4. The size has to be right before either is indexed.
    ASSERT_EQ(short_db.size(), 2u);
    EXPECT_EQ(short_db[0].text,
              "ISELDA: item 4 570 has no row in SCENARIO.DBS, which holds items 0 to 99");
    EXPECT_EQ(short_db[1].field, "item 5");
    EXPECT_EQ(short_db[1].rule, CheckRule::kNoItemRow);
    EXPECT_EQ(short_db[1].value, 100);
}

// A record with every number somewhere in its range, currents at most their maximum.
CharacterRecord random_sound_record(std::mt19937& random) {
    // Starts with random bytes throughout, so the bytes no rule covers keep arbitrary values. The
    // steps after it overwrite the name, then the ranged numbers, then the current values, then
    // the item numbers.
    CharacterRecord r{};
    for (auto& b : r) b = static_cast<std::uint8_t>(random());
    const char* const names[] = {"BRANDOCK", "O'DARRO", "J.R. BOB", "A", "ZED 2"};
    // The whole name field is cleared first, so that a name shorter than eight bytes is followed
    // by zeros and not by random bytes.
    std::memset(r.data(), 0, rec::kNameLength);
    const char* name = names[random() % 5];
    std::memcpy(r.data(), name, std::strlen(name));
    auto put = [&](const RangeRule& rule, std::int64_t v) { layout::set_value(rule.field, r, v); };
    // Both ends of the range can be drawn, so values right at a limit are among those tested.
    for (const RangeRule& rule : character_range_rules()) {
        std::uniform_int_distribution<std::int64_t> in(rule.low, rule.high);
        put(rule, in(random));
    }
    // Has to follow the loop above, which sets the maxima for good. Each current value is then
    // drawn again with its maximum as the upper end: with a maximum of 40 it falls between 0 and
    // 40.
    for (const MaximumRule& m : maximum_rules()) {
        const std::int64_t maximum = layout::get_value(m.maximum.field, r);
        std::uniform_int_distribution<std::int64_t> in(std::max(m.current.low, std::int64_t{0}),
                                                       maximum);
        put(m.current, in(random));
    }
    for (int k = 0; k < rec::kInventoryCount; ++k) {
        // The remainder is 0 to 570, the rows of the built-in catalogue.
        set_u16(r, rec::inventory_entry(k) + inv::kItem,
                static_cast<std::uint16_t>(random() % 571));
    }
    return r;
}

TEST(SaveCheck, NothingTheProgramWritesMakesAFinding) {
    using Edit = std::function<void(CharacterRecord&)>;
    const struct {
        const char* what;
        Edit edit;
    } edits[] = {
        {"/SPELLS", edit_all_spells},
        {"/HEAL", edit_heal},
        {"/RESIST", edit_resist},
        {"/CURE", edit_cure},
        {"/RECHARGE", edit_recharge},
        {"/IDENTIFY", edit_identify},
        {"/ATTRIB", edit_attributes_18},
        {"/SKILL", edit_skills_100},
        {"/ALL",
         [](CharacterRecord& r) {
             // All eight single edits one after the other on the same record, so a finding that
             // only their combination causes would show.
             edit_all_spells(r);
             edit_heal(r);
             edit_resist(r);
             edit_cure(r);
             edit_recharge(r);
             edit_identify(r);
             edit_attributes_18(r);
             edit_skills_100(r);
         }},
        {"the main screen's maximise",
         [](CharacterRecord& r) {
             edit_all_spells(r);
             // Full spell points and full health write the same 512 to the current values and to
             // their maxima, so no current value ends above its maximum.
             edit_full_spell_points(r);
             edit_full_health(r);
             edit_cure(r);
             edit_attributes_18(r);
             edit_skills_100(r);
         }},
    };
    // A fixed seed gives the same 300 records on each run, so the record number in a failure
    // message is enough to find the record again.
    std::mt19937 random(20);
    for (int n = 0; n < 300; ++n) {
        const CharacterRecord start = random_sound_record(random);
        // The record must be without findings before any edit. Otherwise the edits below would be
        // blamed for a fault of the generator, so the test stops here.
        ASSERT_EQ(texts(check_character(start, 0, "slot 1", kCatalogue)),
                  std::vector<std::string>{})
            << "record " << n;
        for (const auto& e : edits) {
            // Each edit gets its own copy, so no edit is judged by what the one before it left.
            CharacterRecord r = start;
            e.edit(r);
            EXPECT_EQ(texts(check_character(r, 0, "slot 1", kCatalogue)),
                      std::vector<std::string>{})
                << e.what << ", record " << n;
        }
    }
}

// The index found in kStatisticsFieldTable also serves for statistics_fields and as the first
// argument of Validate_Value. An unknown id fails the test and gives 0, so the caller still has an
// index it can use.
int statistics_index(std::string_view id) {
    for (int i = 0; i < kStatisticsFieldCount; ++i) {
        if (kStatisticsFieldTable[i].field->id == id) return i;
    }
    ADD_FAILURE() << "no statistics field " << id;
    return 0;
}

TEST(SaveCheck, SafeEditingKeepsEveryValueInItsRange) {
    // Comes before any use of statistics_fields in this test and the next.
    build_statistics_fields();
    // Numbers on both sides of the limits that matter: 19 for attributes, 100 for skills, 32700
    // for safe editing, and the points where 8, 16 and 32 bits overflow or change sign.
    const std::uint32_t typed[] = {0,     1,     18,    19,    20,         99,         100,
                                   101,   255,   256,   512,   32700,      32701,      32767,
                                   32768, 65535, 65536, 99999, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    for (int i = 0; i < kStatisticsFieldCount; ++i) {
        for (std::uint32_t number : typed) {
            CharacterRecord r = sound_record();
            // The typed number goes into the record first, and Validate_Value then corrects what
            // was stored there. In the other order the number would reach the check uncorrected.
            store_field_number(statistics_fields[i], r, number);
            Validate_Value(i, statistics_fields[i], r);
            for (const CheckFinding& f : check_character(r, 1, "slot 2", kCatalogue)) {
                SCOPED_TRACE(testing::Message() << "field " << i << " typed " << number);
                // A current value above its maximum is let through (see below).
                EXPECT_EQ(f.rule, CheckRule::kAboveMaximum) << f.text;
            }
        }
    }
}

// Safe editing holds hit points, stamina and spell points to 0..32700 (an
// out-of-range number becomes 32700, or 512 for spell points) but never to
// their maximum: what it lets through can lie above the maximum, and --check
// says so. The finding is real, not hidden.
TEST(SaveCheck, SafeEditingLetsACurrentValueAboveItsMaximumThrough) {
    build_statistics_fields();
    // The maxima come from sound_record, 77 for hit points and 9 for fire. A typed 500 is in range
    // and stays, while 40000 is out of range and is replaced before the check sees it.
    const struct {
        int field;
        std::uint32_t typed;
        const char* found;
    } cases[] = {
        {statistics_index("hp"), 500, "slot 2: HP 500 is above MAX HP 77"},
        {statistics_index("hp"), 40000, "slot 2: HP 32700 is above MAX HP 77"},
        {statistics_index("fire_points"), 40000, "slot 2: Fire 512 is above MAX Fire 9"},
    };
    for (const auto& c : cases) {
        CharacterRecord r = sound_record();
        store_field_number(statistics_fields[c.field], r, c.typed);
        Validate_Value(c.field, statistics_fields[c.field], r);
        // Exactly one finding is expected: the corrected number is within its own range, so only
        // the maximum rule speaks.
        EXPECT_EQ(texts(check_character(r, 1, "slot 2", kCatalogue)),
                  std::vector<std::string>{c.found});
    }
}

}  // namespace
}  // namespace vd
