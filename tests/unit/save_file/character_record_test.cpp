/*
 * Checks the batch edits of a character record byte by byte, then the reading of its name. Each
 * edit runs on records of random bytes and is compared with a map of the offsets it may change, so
 * a write anywhere else fails the test. The maps use plain offsets rather than the shared
 * constants. Two further tests fix the edge cases of heal and identify with chosen values.
 */
#include "model/character_record.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>

#include "common/bytes.h"
#include "tests/support/record_offsets.h"

namespace vd {
namespace {

// The same seed gives the same record, so the seed in a failure message is enough to rebuild it.
CharacterRecord random_record(unsigned seed) {
    std::mt19937 generator(seed);
    CharacterRecord r;
    for (auto& b : r) b = static_cast<std::uint8_t>(generator());
    return r;
}

// Expected bytes after an edit, as (offset -> value); every other byte must stay.
using ByteChanges = std::map<std::size_t, std::uint8_t>;

void put_range(ByteChanges& changes, std::size_t offset, std::size_t count, std::uint8_t value) {
    for (std::size_t i = 0; i < count; ++i) changes[offset + i] = value;
}

// The low byte comes first, as in the save file: 512 is stored as 0x00 and then 0x02.
void put_u16(ByteChanges& changes, std::size_t offset, std::uint16_t value) {
    changes[offset] = static_cast<std::uint8_t>(value & 0xFF);
    changes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

// The expected changes are worked out from the record before the edit, because heal and identify
// write values that depend on what was there.
struct EditCase {
    const char* name;
    std::function<void(CharacterRecord&)> edit;
    std::function<ByteChanges(const CharacterRecord&)> expected;
};

std::vector<EditCase> edit_cases() {
    return {
        {"all spells", edit_all_spells,
         [](const CharacterRecord&) {
             ByteChanges c;
             put_range(c, 542, 12, 255);
             return c;
         }},
        {"full spell points", edit_full_spell_points,
         [](const CharacterRecord&) {
             ByteChanges c;
             // Twelve two-byte numbers from 40 to 62, so the maxima are raised together with the
             // current values.
             for (std::size_t off = 40; off < 64; off += 2) put_u16(c, off, 512);
             return c;
         }},
        {"full health", edit_full_health,
         [](const CharacterRecord&) {
             ByteChanges c;
             for (std::size_t off : {24u, 26u, 28u, 30u}) put_u16(c, off, 512);
             return c;
         }},
        {"heal", edit_heal,
         [](const CharacterRecord& before) {
             ByteChanges c;
             for (int realm = 0; realm < 6; ++realm) {
                 // Current and maximum alternate, four bytes to a realm: for realm 2 the number at
                 // 50 is copied to 48. The maximum is not in the map and so must stay.
                 put_u16(c, 40 + 4 * realm, get_u16(before, 42 + 4 * realm));
             }
             put_u16(c, 24, get_u16(before, 26));
             put_u16(c, 28, get_u16(before, 30));
             return c;
         }},
        {"cure", edit_cure,
         [](const CharacterRecord&) {
             ByteChanges c;
             put_range(c, 359, 9, 0);
             return c;
         }},
        {"attributes 18", edit_attributes_18,
         [](const CharacterRecord&) {
             ByteChanges c;
             put_range(c, 368, 8, 18);
             return c;
         }},
        {"skills 100", edit_skills_100,
         [](const CharacterRecord&) {
             ByteChanges c;
             put_range(c, 376, 34, 100);
             return c;
         }},
        {"resist", edit_resist,
         [](const CharacterRecord&) {
             ByteChanges c;
             // Two separate ranges, because byte 424 between them must keep its value.
             put_range(c, 411, 13, 128);
             put_range(c, 425, 13, 128);
             return c;
         }},
        {"recharge", edit_recharge,
         [](const CharacterRecord&) {
             ByteChanges c;
             for (int k = 0; k < 20; ++k) c[64 + 12 * k + 6] = 99;
             return c;
         }},
        {"identify", edit_identify,
         [](const CharacterRecord& before) {
             ByteChanges c;
             for (int k = 0; k < 20; ++k) {
                 const std::size_t off = 64 + 12 * k + 7;
                 // An entry keeps bit 7 of its flags and loses the rest: 0xC5 becomes 0x80. For
                 // entry 3 the byte is at 64 + 12 * 3 + 7 = 107.
                 c[off] = before[off] & 0x80;
             }
             return c;
         }},
    };
}

TEST(BulkEdits, EachChangesExactlyTheBytesItNames) {
    for (const EditCase& test : edit_cases()) {
        for (unsigned seed : {1u, 2u, 3u}) {
            const CharacterRecord before = random_record(seed);
            CharacterRecord after = before;
            test.edit(after);
            const ByteChanges changes = test.expected(before);
            for (std::size_t i = 0; i < kRecordSize; ++i) {
                const auto it = changes.find(i);
                // An offset missing from the map must hold the byte it had before the edit, which
                // is how a stray write is caught.
                const std::uint8_t want = it == changes.end() ? before[i] : it->second;
                ASSERT_EQ(after[i], want) << test.name << ", byte " << i << ", seed " << seed;
            }
        }
    }
}

TEST(BulkEdits, HealLowersACurrentValueAboveItsMaximum) {
    CharacterRecord r{};
    set_u16(r, rec::kHitPoints, 300);
    set_u16(r, rec::kMaxHitPoints, 120);
    // As an unsigned number 65535 is far above the maximum of 7. Heal copies the maximum whatever
    // the current value was, so it can lower as well as raise.
    set_u16(r, rec::kStamina, 65535);
    set_u16(r, rec::kMaxStamina, 7);
    set_u16(r, rec::spell_points(5), 90);
    set_u16(r, rec::max_spell_points(5), 10);
    edit_heal(r);
    EXPECT_EQ(get_u16(r, rec::kHitPoints), 120);
    EXPECT_EQ(get_u16(r, rec::kStamina), 7);
    EXPECT_EQ(get_u16(r, rec::spell_points(5)), 10);
    EXPECT_EQ(get_u16(r, rec::max_spell_points(5)), 10);
}

TEST(BulkEdits, IdentifyKeepsOnlyBitSevenAndReachesEmptyEntries) {
    const std::pair<std::uint8_t, std::uint8_t> cases[] = {
        {255, 128}, {127, 0}, {128, 128}, {0, 0}, {0x81, 0x80}};
    for (auto [flags, want] : cases) {
        CharacterRecord r{};  // every entry's item is 0
        // With all items at 0, the edit must reach entries that hold nothing too.
        for (int k = 0; k < rec::kInventoryCount; ++k)
            r[rec::inventory_entry(k) + inv::kFlags] = flags;
        edit_identify(r);
        for (int k = 0; k < rec::kInventoryCount; ++k) {
            EXPECT_EQ(r[rec::inventory_entry(k) + inv::kFlags], want) << "flags " << int(flags);
        }
    }
}

TEST(RecordName, EndsAtTheFirstNulAndNeverRunsPastEightBytes) {
    // The explicit length of 8 keeps the bytes after the NUL in the string. Without it the string
    // would end at the NUL and the test would not show that later letters are ignored.
    const std::pair<std::string, std::string> cases[] = {
        {std::string("BRANDOCK") + "XYZ", "BRANDOCK"},
        {std::string("ISELDA\0N", 8), "ISELDA"},
        {std::string("\0ABCDEFG", 8), ""},
        {std::string("J.R. BOB"), "J.R. BOB"},
    };
    for (const auto& [bytes, shown] : cases) {
        CharacterRecord r;
        r.fill('Q');  // what follows the field must not show
        // At most eight bytes are copied, so for the first case the XYZ is dropped and the name
        // fills the field with no NUL to end it.
        std::copy(bytes.begin(), bytes.begin() + std::min<std::size_t>(bytes.size(), 8), r.begin());
        EXPECT_EQ(record_name(r), shown);
    }
}

}  // namespace
}  // namespace vd
