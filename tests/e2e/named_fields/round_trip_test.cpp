// The property an export promises, on the real program: for a few hundred
// records of random bytes, exporting a slot and importing the export back
// changes no byte of any file and makes no backup copy.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "model/character_record.h"
#include "tests/e2e/batch_mode/veldrin_process.h"
#include "tests/support/record_offsets.h"

namespace vd::test_support {
namespace {

TEST(ExportRoundTrip, ExportThenImportChangesNoByteAndMakesNoBackup) {
    TempDir temp;
    const Bytes sample = read_bytes(fs::path(VELDRIN_SAMPLE_DIR) / "SAVEGAME.DBS");
    std::mt19937 random(20261225);
    for (int n = 0; n < 200; ++n) {
        Bytes save = sample;
        const int slot = n % kSlotCount;
        const std::size_t at = save.size() - slot_distance_from_end(slot);
        for (std::size_t i = 0; i < kRecordSize; ++i)
            save[at + i] = static_cast<std::uint8_t>(random());
        // A name the name check takes, so that the slot holds a character.
        const std::size_t length = 1 + random() % rec::kNameLength;
        for (std::size_t i = 0; i < length; ++i)
            save[at + i] = static_cast<std::uint8_t>('A' + random() % 26);
        if (length < rec::kNameLength) save[at + length] = 0;
        write_bytes(temp / "SAVE.DBS", save);
        fs::remove(temp / "C.json");
        const std::string s = std::to_string(slot + 1);
        const RunResult e = run_veldrin(temp.path(), {"--export", "SAVE.DBS", s, "C.json"});
        ASSERT_EQ(e.status, 0) << n << ": " << e.err;
        const RunResult i = run_veldrin(temp.path(), {"--import", "SAVE.DBS", s, "C.json"});
        ASSERT_EQ(i.status, 0) << n << ": " << i.err;
        ASSERT_EQ(i.err, "") << n;
        ASSERT_EQ(read_bytes(temp / "SAVE.DBS"), save) << n;
        ASSERT_FALSE(fs::exists(temp / "SAVE.DBS.BAK")) << n;
    }
}

}  // namespace
}  // namespace vd::test_support
