// What a diff only counts (the summaries) is what its full form lists: the
// same characters with as many changed fields each, the same position fields
// and the same unnamed bytes, over files that differ a little or everywhere.
#include "commands/record_diff.h"

#include <gtest/gtest.h>

#include <random>

#include "model/inspected_file.h"
#include "tests/support/record_offsets.h"

namespace vd {
namespace {

std::vector<std::uint8_t> random_save(std::mt19937& random, std::size_t length) {
    std::vector<std::uint8_t> bytes(length);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
    // Names the name check takes, or not, slot by slot.
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const std::size_t at = length - slot_distance_from_end(slot);
        const char* name = random() % 4 ? "KORVEN" : "";
        for (std::size_t i = 0; i < 8; ++i) {
            bytes[at + rec::kName + i] = i < 6 && *name ? static_cast<std::uint8_t>(name[i]) : 0;
        }
    }
    return bytes;
}

TEST(RecordDiff, TheCountsAreThoseOfTheFullDiff) {
    std::mt19937 random(31);
    for (int n = 0; n < 400; ++n) {
        const std::size_t length = kPartyBytes + 200 + random() % 64;
        const std::vector<std::uint8_t> before = random_save(random, length);
        std::vector<std::uint8_t> after = before;
        // A few bytes or many, anywhere: names, spells, numbers, unnamed bytes.
        const int changes = n % 3 == 0 ? 2000 : static_cast<int>(random() % 40);
        for (int c = 0; c < changes; ++c) {
            after[random() % length] ^= static_cast<std::uint8_t>(1u << (random() % 8));
        }
        if (n % 5 == 0) after = random_save(random, length);
        InspectedFile a, b;
        std::string error;
        ASSERT_TRUE(inspect_bytes("A.DBS", before, &a, &error)) << error;
        ASSERT_TRUE(inspect_bytes("B.DBS", after, &b, &error)) << error;
        FileDiff full, counted;
        ASSERT_TRUE(diff_files(a, b, std::nullopt, &full, &error, DiffDetail::kEveryChange));
        ASSERT_TRUE(diff_files(a, b, std::nullopt, &counted, &error, DiffDetail::kCounts));
        ASSERT_EQ(counted.characters.size(), full.characters.size()) << n;
        for (std::size_t i = 0; i < full.characters.size(); ++i) {
            EXPECT_EQ(counted.characters[i].label, full.characters[i].label) << n;
            EXPECT_EQ(counted.characters[i].changed, full.characters[i].changes.size()) << n;
        }
        EXPECT_EQ(counted.position_changed, full.position.size()) << n;
        EXPECT_EQ(counted.unnamed_bytes, full.unnamed_bytes) << n;
        EXPECT_EQ(counted.identical, full.identical) << n;
    }
}

}  // namespace
}  // namespace vd
