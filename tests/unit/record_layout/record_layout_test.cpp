// The record's fields as the whole program takes them: every field once, in
// the record screens' order, each at the offset and with the bytes the save
// file gives it. The table below is written from the file format, not from
// the layout, so that a field moved or widened there shows here.
#include "model/record_layout.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

namespace vd {
namespace {

// One field as the file format places it, in the shape expect_flattening compares with a FieldRef.
// For a spell, offset names the byte and bit the place within it.
struct Expected {
    std::string key;
    std::size_t offset;
    int bytes;
    bool is_signed;
    // Stays -1 for a field that takes whole bytes, so rows written with four values need not give
    // it; spells carry 0 to 7.
    int bit = -1;
};

// A run of fields of the same size, one after the other in the record.
void add_run(std::vector<Expected>& out, std::size_t first, int bytes, bool is_signed,
             std::initializer_list<const char*> keys) {
    // Each key starts where the one before it ends, so the order of the keys sets the offsets: the
    // run at 24 with 2 bytes puts hp at 24, max_hp at 26, stamina at 28 and max_stamina at 30.
    std::size_t at = first;
    for (const char* key : keys) {
        out.push_back({key, at, bytes, is_signed});
        at += static_cast<std::size_t>(bytes);
    }
}

// The rows are pushed in the order the layout must list them, which is not the order of their
// offsets: the name at 0 is followed by the attributes at 368 and then by experience at 12. Moving
// a block here changes what the test asks for, since the comparison goes by index.
std::vector<Expected> expected_character_record() {
    std::vector<Expected> e;
    add_run(e, 0, 8, false, {"name"});
    add_run(e, 368, 1, false,
            {"strength", "intelligence", "piety", "vitality", "dexterity", "speed", "personality",
             "karma"});
    add_run(e, 12, 4, true, {"exp_points", "monsters_killed", "gold"});
    add_run(e, 24, 2, false, {"hp", "max_hp", "stamina", "max_stamina"});
    add_run(e, 40, 2, false,
            {"fire_points", "max_fire_points", "water_points", "max_water_points", "air_points",
             "max_air_points", "earth_points", "max_earth_points", "mental_points",
             "max_mental_points", "divine_points", "max_divine_points"});
    add_run(e, 376, 1, false,
            {"wand_and_dagger", "sword",       "axe",          "mace_and_flail", "pole_and_staff",
             "throw",           "sling",       "bow",          "shield",         "hands_and_feet",
             "swimming",        "climbing",    "scout",        "music",          "oratory",
             "legerdemain",     "skulduggery", "ninjutsu",     "firearms",       "reflexation",
             "snake_speed",     "eagle_eye",   "power_strike", "mind_control",   "artifacts",
             "mythology",       "mapping",     "scribe",       "diplomacy",      "alchemy",
             "theology",        "theosophy",   "thaumaturgy",  "kirijitsu"});
    add_run(e, 359, 1, false,
            {"afraid", "sleeping", "paralyzed", "blindness", "poison", "nausea_disease", "insane",
             "nausea_disease_2", "irritation"});
    add_run(e, 566, 1, false, {"portrait", "race", "gender", "class", "rank"});
    const char* const resistances[] = {"fire",       "light",    "cold",    "paralysis", "air",
                                       "poison",     "missiles", "unnamed", "hypnosis",  "psionics",
                                       "life_force", "magic",    "death"};
    // Thirteen bytes for each kind, base at 411 to 423 and current at 425 to 437. Byte 424 between
    // them belongs to neither, so the second kind needs its own start rather than running on.
    for (const char* kind : {"base", "current"}) {
        std::size_t at = std::string(kind) == "base" ? 411 : 425;
        for (const char* r : resistances) {
            e.push_back({std::string(kind) + "_" + r + "_resistance", at++, 1, false});
        }
    }
    // The 96 spells are packed eight to a byte in 12 bytes, lowest bit first: spell 13 is bit 5 of
    // byte 543.
    for (int s = 0; s < 96; ++s) {
        e.push_back({"spells[" + std::to_string(s) + "]", 542 + static_cast<std::size_t>(s / 8), 1,
                     false, s % 8});
    }
    // Offsets here count from the start of one inventory entry. The item number is the one signed
    // member, and the members together fill the entry's 12 bytes without a gap.
    const struct {
        const char* id;
        std::size_t offset;
        int bytes;
        bool is_signed;
    } members[] = {
        {"item", 0, 2, true},           {"weight", 2, 1, false},       {"state_a", 3, 1, false},
        {"category", 4, 1, false},      {"property_b", 5, 1, false},   {"charges", 6, 1, false},
        {"flags", 7, 1, false},         {"state_b", 8, 1, false},      {"property_a", 9, 1, false},
        {"regeneration", 10, 1, false}, {"armor_class", 11, 1, false},
    };
    // An entry's members stay together, so the order is by entry first and member second. The
    // charges of entry 3 are at 64 + 12 * 3 + 6 = 106.
    for (int k = 0; k < 20; ++k) {
        for (const auto& m : members) {
            e.push_back({"items[" + std::to_string(k) + "]." + m.id,
                         64 + 12 * static_cast<std::size_t>(k) + m.offset, m.bytes, m.is_signed});
        }
    }
    return e;
}

// Screen order again, not offset order: sub_map at 10 comes second, and the unknown fields come
// last though two of them lie between map and x. Together the nine fields cover bytes 0 to 17.
std::vector<Expected> expected_position_record() {
    return {{"map", 0, 2, false},       {"sub_map", 10, 2, false},    {"x", 6, 2, false},
            {"y", 8, 2, false},         {"facing", 12, 2, false},     {"unknown_2", 2, 2, false},
            {"unknown_4", 4, 2, false}, {"unknown_14", 14, 2, false}, {"unknown_16", 16, 2, false}};
}

void expect_flattening(std::span<const layout::FieldRef> flat,
                       const std::vector<Expected>& expected) {
    // The loop indexes both lists by the same number, so a difference in length has to end the
    // comparison here.
    ASSERT_EQ(flat.size(), expected.size());
    for (std::size_t i = 0; i < flat.size(); ++i) {
        const layout::FieldRef& f = flat[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(testing::Message() << "field " << i << ", " << e.key);
        EXPECT_EQ(layout::field_key(f), e.key);
        EXPECT_EQ(f.offset(), e.offset);
        EXPECT_EQ(f.bytes(), e.bytes);
        EXPECT_EQ(f.is_signed(), e.is_signed);
        EXPECT_EQ(f.bit(), e.bit);
        // The key must lead back to this same field, so two different fields that shared a key
        // would fail for at least one of them.
        const std::optional<layout::FieldRef> found = layout::find_by_key(flat, e.key);
        ASSERT_TRUE(found);
        EXPECT_EQ(*found, f);
    }
}

TEST(RecordLayout, EveryFieldOfTheCharacterRecordOnceInOrder) {
    expect_flattening(layout::kCharacterRecord, expected_character_record());
}

TEST(RecordLayout, EveryFieldOfThePositionRecordOnceInOrder) {
    expect_flattening(layout::kPositionRecord, expected_position_record());
}

TEST(RecordLayout, NoKeyIsFoundThatNoFieldHas) {
    // Near misses for the key lookup: an empty key, the wrong case, an index one past the end or
    // below 0, an array without its index, an entry without its member, a member that does not
    // exist, and a key only the position record has.
    for (const char* key : {"", "STRENGTH", "spells[96]", "spells[-1]", "items[20].item",
                            "items[0]", "items[0].name", "spells", "items", "map"}) {
        EXPECT_FALSE(layout::find_by_key(layout::kCharacterRecord, key)) << key;
    }
    EXPECT_FALSE(layout::find_by_key(layout::kPositionRecord, "strength"));
}

// A value stored changes the field's own bytes (its bit, for a spell) and
// nothing else, and reads back by the field's sign.
TEST(RecordLayout, AValueStoredTakesExactlyTheFieldsBytes) {
    for (const layout::FieldRef& f : layout::kCharacterRecord) {
        // The name holds text, and the values stored below are numbers.
        if (f.field->kind == layout::Kind::kText) continue;
        SCOPED_TRACE(layout::field_key(f));
        CharacterRecord r{};
        // Storing -1 sets all the bits of a number, so each byte the field owns turns from 0 to
        // nonzero and shows up in the set of changed offsets. From a zeroed record, a stray write
        // of a nonzero byte shows up as well.
        layout::set_value(f, r, -1);
        std::set<std::size_t> changed;
        for (std::size_t i = 0; i < r.size(); ++i) {
            if (r[i] != 0) changed.insert(i);
        }
        std::set<std::size_t> own;
        for (int b = 0; b < f.bytes(); ++b) own.insert(f.offset() + static_cast<std::size_t>(b));
        EXPECT_EQ(changed, own);
        if (f.is_spell()) {
            // A nonzero value sets just the spell's own bit, however many bits the value has: -1
            // stored for spell 13 leaves the byte at 32, and reads back as 1.
            EXPECT_EQ(r[f.offset()], 1u << f.bit());
            EXPECT_EQ(layout::get_value(f, r), 1);
        } else {
            // An unsigned field reads back as the largest number its bytes hold, 255 for one byte
            // and 65535 for two.
            EXPECT_EQ(layout::get_value(f, r),
                      f.is_signed() ? -1 : (std::int64_t{1} << (8 * f.bytes())) - 1);
        }
        layout::set_value(f, r, 0);
        EXPECT_EQ(r, CharacterRecord{});
    }
}

// The position listing reads the unsigned position numbers as signed; the
// named views keep them unsigned.
TEST(RecordLayout, ASignedReadingOfAFieldTakesItsBytesAsTheyStand) {
    // All the position's numbers are unsigned, so map can stand for them. Its two bytes 0x8000
    // read as 32768 by value and as 32768 - 65536 = -32768 when taken as signed.
    PositionRecord p{};
    const layout::Field& map = layout::position_field("map");
    const struct {
        std::int64_t stored, as_value, as_signed;
    } cases[] = {{5, 5, 5}, {0x7FFF, 0x7FFF, 0x7FFF}, {0x8000, 0x8000, -0x8000}, {-1, 0xFFFF, -1}};
    for (const auto& c : cases) {
        layout::set_value(map, p, c.stored);
        EXPECT_EQ(layout::get_value(map, p), c.as_value) << c.stored;
        EXPECT_EQ(layout::get_signed(map, p), c.as_signed) << c.stored;
    }
    CharacterRecord r{};
    layout::set_value(layout::character_field("gold"), r, -7);
    EXPECT_EQ(layout::get_signed(layout::character_field("gold"), r), -7);
    // The width of the field decides the sign bit: strength has one byte, so 200 reads as 200 -
    // 256 = -56. Gold is signed already and reads the same either way.
    layout::set_value(layout::character_field("strength"), r, 200);
    EXPECT_EQ(layout::get_signed(layout::character_field("strength"), r), -56);
}

// The bytes --diff counts as unnamed are exactly those no field covers.
TEST(RecordLayout, TheUnnamedBytesAreTheGapsBetweenTheFields) {
    // First and last byte of each gap, both included. They follow from the field table: the
    // inventory ends at 64 + 12 * 20 = 304, the skills at 376 + 34 = 410 and the spells at 542 +
    // 12 = 554, and each gap begins there.
    const std::pair<std::size_t, std::size_t> gaps[] = {
        {8, 11}, {32, 39}, {304, 358}, {410, 410}, {424, 424}, {438, 541}, {554, 565}, {571, 583}};
    std::array<bool, kRecordSize> unnamed{};
    for (const auto& [first, last] : gaps) {
        for (std::size_t i = first; i <= last; ++i) unnamed[i] = true;
    }
    for (std::size_t i = 0; i < kRecordSize; ++i) {
        EXPECT_EQ(layout::record_byte_is_named(i), !unnamed[i]) << "byte " << i;
    }
}

TEST(RecordLayout, CurrentValuesAndTheirMaxima) {
    std::vector<std::pair<std::string, std::string>> pairs;
    // Collects each field that has a maximum, in the layout's order. Comparing the whole list also
    // shows that no other field, a maximum itself included, is given one.
    for (const layout::Field& f : layout::kCharacterFields) {
        if (const layout::Field* m = layout::maximum_of(f)) pairs.emplace_back(f.id, m->id);
    }
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"hp", "max_hp"},
        {"stamina", "max_stamina"},
        {"fire_points", "max_fire_points"},
        {"water_points", "max_water_points"},
        {"air_points", "max_air_points"},
        {"earth_points", "max_earth_points"},
        {"mental_points", "max_mental_points"},
        {"divine_points", "max_divine_points"},
    };
    EXPECT_EQ(pairs, expected);
}

}  // namespace
}  // namespace vd
