// Every key --set and --get take, over random records: each value --get
// gives, given back to --set on another record, changes that field's bytes
// and no other, and reads back the same; --get's JSON is valid by the schema.
#include <gtest/gtest.h>

#include <random>

#include "commands/field_assignment.h"
#include "commands/json_reference.h"
#include "model/inspected_file.h"
#include "tests/support/record_offsets.h"

namespace vd {
namespace {

// Gives a record of random bytes with a fixed name, so a test meets values of every sort while the
// slot still counts as holding a character. The bytes come from the caller's generator, so a fixed
// seed repeats the same records, provided the order of the calls stays the same.
CharacterRecord random_record(std::mt19937& random) {
    CharacterRecord r;
    for (std::uint8_t& b : r) b = static_cast<std::uint8_t>(random());
    // A name the name check takes, so that the slot holds a character.
    const char* name = "KORVEN";
    // Seven bytes are copied for six letters: the seventh is the terminating zero, which ends the
    // name before the random bytes that follow it.
    for (std::size_t i = 0; i < 7; ++i) r[rec::kName + i] = static_cast<std::uint8_t>(name[i]);
    return r;
}

PositionRecord random_position(std::mt19937& random) {
    PositionRecord p;
    for (std::uint8_t& b : p) b = static_cast<std::uint8_t>(random());
    return p;
}

TEST(FieldKeys, EveryValueGoesBackAndChangesOnlyItsField) {
    std::mt19937 random(30);
    for (int n = 0; n < 20; ++n) {
        // The value is taken from one record and set on another with different random bytes, so a
        // stray write shows up as a changed byte.
        const CharacterRecord from = random_record(random), onto = random_record(random);
        const PositionRecord from_position = random_position(random),
                             onto_position = random_position(random);
        for (const std::string& spelling : field_keys()) {
            std::string error;
            const std::optional<FieldKey> key = find_field_key(spelling, &error);
            ASSERT_TRUE(key) << spelling << ": " << error;
            if (key->part == FieldKey::Part::kDescription) continue;  // read-only
            // A key belongs either to the position record or to the character record, and
            // in_position decides which one is read here and which one is compared below.
            const ByteView source = key->in_position ? ByteView(from_position) : ByteView(from);
            const std::string text = key_text(*key, source);
            // A name past its table has no text to be set by.
            if (key->part == FieldKey::Part::kName && text.empty()) continue;
            std::vector<Assignment> assignments;
            ASSERT_TRUE(read_assignments({spelling + "=" + text}, &assignments, &error))
                << spelling << ": " << error;
            // Each key starts from a fresh copy of the target, so a change made by an earlier key
            // cannot be mistaken for one made by this key.
            CharacterRecord record = onto;
            PositionRecord position = onto_position;
            ASSERT_TRUE(apply_assignments(assignments, &record, &position, &error))
                << spelling << "=" << text << ": " << error;
            const ByteView result = key->in_position ? ByteView(position) : ByteView(record);
            EXPECT_EQ(key_text(*key, result), text) << spelling;
            // The bytes the field's own value lies in take the source's; all others stay.
            const layout::FieldRef f = key->field;
            const ByteView before = key->in_position ? ByteView(onto_position) : ByteView(onto);
            for (std::size_t i = 0; i < result.size(); ++i) {
                // A text field owns the whole name slot, counted from byte 0. Any other field owns
                // the half-open range from its offset: with offset 10 and 2 bytes, that is bytes
                // 10 and 11.
                const bool own =
                    f.field->kind == layout::Kind::kText
                        ? i < rec::kNameLength
                        : i >= f.offset() && i < f.offset() + static_cast<std::size_t>(f.bytes());
                if (!own) {
                    ASSERT_EQ(result[i], before[i]) << spelling << " changed byte " << i;
                } else if (f.is_spell()) {
                    // A spell is one bit of a byte it shares, so the other seven bits must stay.
                    // For bit 3 the mask clears 8: 0xFF and 0xF7 both become 0xF7 and compare
                    // equal, while a change in another bit fails.
                    ASSERT_EQ(result[i] & ~(1 << f.bit()), before[i] & ~(1 << f.bit())) << spelling;
                }
            }
        }
    }
}

TEST(FieldKeys, GetJsonIsValidByTheSchemaAndAgreesWithTheText) {
    std::mt19937 random(31);
    std::vector<std::uint8_t> bytes(kPositionGap + kPositionRecordSize + 100 + kPartyBytes, 7);
    for (int s = 0; s < kSlotCount; ++s) {
        const CharacterRecord r = random_record(random);
        // Slots are placed by their distance from the end of the file, so the bytes put in front
        // of the party do not shift them.
        std::copy(r.begin(), r.end(),
                  bytes.end() - static_cast<std::ptrdiff_t>(slot_distance_from_end(s)));
    }
    InspectedFile file;
    std::string error;
    ASSERT_TRUE(inspect_bytes("P.DBS", bytes, &file, &error)) << error;
    std::vector<FieldKey> keys;
    for (const std::string& spelling : field_keys())
        keys.push_back(*find_field_key(spelling, &error));
    // The slot given here must be the one whose record is read for the comparison in the last
    // loop.
    const Json got = get_json(file, 2, keys);
    const Json whole = json_schema();
    const Json& schema = whole["$defs"]["get"];
    for (const auto& k : schema["required"]) EXPECT_TRUE(got.contains(k)) << k;
    for (const auto& [name, value] : got.items()) {
        // The loop above finds required keys that are missing; this one finds keys that the schema
        // does not list. Both look at the top level only.
        EXPECT_TRUE(schema["properties"].contains(name)) << name;
    }
    EXPECT_EQ(got["format"], schema["properties"]["format"]["const"]);
    // The values are stored by key, so two spellings leading to the same key would leave fewer
    // entries than there are spellings.
    EXPECT_EQ(got["values"].size(), field_keys().size());
    for (const FieldKey& k : keys) {
        const Json& v = got["values"][k.key];
        const std::string text =
            k.in_position ? key_text(k, *file.position) : key_text(k, file.slots[2].record);
        EXPECT_TRUE(v.is_number_integer() || v.is_string() || v.is_null()) << k.key;
        // Null stands for the empty text. A string is compared by its content, since its dump
        // would add quotes, and an integer by its dump, so 18 gives "18".
        EXPECT_EQ(v.is_null()     ? ""
                  : v.is_string() ? v.get<std::string>()
                                  : v.dump(),
                  text)
            << k.key;
    }
}

}  // namespace
}  // namespace vd
