// What the commands by field name print on the sample game, whole, against
// the outputs kept in golden/: --show as text and JSON, --export, --diff
// between each kind of input, --dry-run, an import and the summary of a batch
// run. A change under these commands is seen here line by line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/character_record.h"
#include "tests/e2e/batch_mode/veldrin_process.h"
#include "tests/support/golden.h"
#include "tests/support/record_offsets.h"

namespace vd::test_support {
namespace {

class GoldenOutputs : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"SAVEGAME.DBS", "PARTY4.DBS", "SCENARIO.DBS"}) {
            fs::copy_file(fs::path(VELDRIN_SAMPLE_DIR) / name, dir() / name);
        }
        // Slot 2 of the sample as a character file, and a copy with changes.
        const Bytes save = read_bytes(dir() / "SAVEGAME.DBS");
        const std::size_t at = save.size() - slot_distance_from_end(1);
        write_bytes(dir() / "ISELDA.CHR",
                    Bytes(save.begin() + at, save.begin() + at + kRecordSize));
        Bytes changed = save;
        changed[at + rec::kAttributes] = 3;           // STRENGTH
        changed[at + rec::kSpellsKnown + 1] ^= 0x05;  // two spells
        changed[at + rec::inventory_entry(3)] = 7;    // item 4
        changed[at + rec::kRace] = 12;                // a race without a name
        changed[at + 9] = 0x5a;                       // a byte no field names
        changed[save.size() - position_distance_from_end(6) + pos::kX] = 9;
        write_bytes(dir() / "CHANGED.DBS", changed);
    }
    const fs::path& dir() const { return temp_.path(); }

    // Appends the run's command, status and both streams to the log.
    void run(const std::vector<std::string>& args, const std::string& input = "") {
        const RunResult r = run_veldrin(dir(), args, input);
        log_ += "$ veldrin";
        for (const std::string& a : args) log_ += " " + a;
        log_ += "\nstatus " + std::to_string(r.status) + "\n--- stdout\n" + r.out + "--- stderr\n" +
                r.err + "---\n";
    }
    void file(const std::string& name) {
        log_ += "--- file " + name + "\n" + read_text(dir() / name) + "---\n";
    }
    void check(const std::string& golden) {
        expect_golden(fs::path(VELDRIN_GOLDEN_DIR) / golden, log_);
    }

    TempDir temp_;
    std::string log_;
};

TEST_F(GoldenOutputs, Show) {
    run({"--show", "SAVEGAME.DBS"});
    run({"--show", "PARTY4.DBS"});
    run({"--show", "SAVEGAME.DBS", "3"});
    run({"--show", "ISELDA.CHR"});
    check("show.txt");
}

TEST_F(GoldenOutputs, ShowJsonAndExport) {
    run({"--show", "--json", "SAVEGAME.DBS"});
    run({"--show", "--json", "PARTY4.DBS", "1"});
    run({"--show", "--json", "ISELDA.CHR"});
    run({"--export", "SAVEGAME.DBS", "2", "iselda.json"});
    file("iselda.json");
    check("json.txt");
}

TEST_F(GoldenOutputs, Diff) {
    run({"--diff", "SAVEGAME.DBS", "CHANGED.DBS"});
    run({"--diff", "SAVEGAME.DBS", "CHANGED.DBS", "2"});
    run({"--diff", "ISELDA.CHR", "CHANGED.DBS"});
    run({"--diff", "CHANGED.DBS", "ISELDA.CHR", "2"});
    run({"--diff", "SAVEGAME.DBS", "PARTY4.DBS"});
    run({"--diff", "SAVEGAME.DBS", "SAVEGAME.DBS"});
    check("diff.txt");
}

TEST_F(GoldenOutputs, DryRunImportAndTheSummaryOfABatchRun) {
    run({"--dry-run", "SAVEGAME.DBS", "/ALL"});
    run({"--export", "CHANGED.DBS", "2", "changed.json"});
    run({"--import", "SAVEGAME.DBS", "2", "changed.json"});
    run({"--import", "SAVEGAME.DBS", "2", "changed.json"});
    run({"PARTY4.DBS", "/HEAL", "/SKILL"}, "NN");
    check("writes.txt");
}

}  // namespace
}  // namespace vd::test_support
