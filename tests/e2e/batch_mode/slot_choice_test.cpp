// A batch run aimed at chosen slots (/ONLY=2,5): the real program on copies of
// the sample game, each case run for real and as a dry run. The dry run must
// name exactly the slots the real run changes; a list that cannot be right is
// refused with status 1 and no file of the directory changes.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

#include "model/character_record.h"
#include "tests/e2e/batch_mode/veldrin_process.h"

namespace vd::test_support {
namespace {

class SlotChoice : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"SAVEGAME.DBS", "PARTY4.DBS", "SCENARIO.DBS"}) {
            fs::copy_file(fs::path(VELDRIN_SAMPLE_DIR) / name, dir() / name);
        }
        start_ = files();
    }
    const fs::path& dir() const { return temp_.path(); }

    std::map<std::string, Bytes> files() const { return files_in(dir()); }
    void restore() {
        for (const auto& entry : fs::directory_iterator(dir())) fs::remove(entry.path());
        for (const auto& [name, bytes] : start_) write_bytes(dir() / name, bytes);
    }

    // The slots (1..6) whose record differs between two copies of a save file.
    static std::set<int> changed_slots(const Bytes& before, const Bytes& after) {
        std::set<int> slots;
        for (int slot = 0; slot < kSlotCount; ++slot) {
            const std::size_t at = before.size() - slot_distance_from_end(slot);
            if (!std::equal(before.begin() + static_cast<std::ptrdiff_t>(at),
                            before.begin() + static_cast<std::ptrdiff_t>(at + kRecordSize),
                            after.begin() + static_cast<std::ptrdiff_t>(at))) {
                slots.insert(slot + 1);
            }
        }
        return slots;
    }
    // The slots a dry run's lines name ("slot 2 ISELDA: HP 61 -> 77").
    static std::set<int> named_slots(const std::string& out) {
        std::set<int> slots;
        static const std::regex line(R"(^slot ([1-6])[ :])", std::regex::multiline);
        for (auto it = std::sregex_iterator(out.begin(), out.end(), line);
             it != std::sregex_iterator(); ++it) {
            slots.insert(std::stoi((*it)[1]));
        }
        return slots;
    }

    TempDir temp_;
    std::map<std::string, Bytes> start_;
};

TEST_F(SlotChoice, OnlyTheListedSlotsChangeAndTheDryRunSaysSo) {
    const struct {
        const char* file;
        std::vector<std::string> switches;
        std::string input;  // answers to the name questions
        std::set<int> changed;
    } cases[] = {
        {"SAVEGAME.DBS", {"/HEAL", "/ONLY=2"}, "", {2}},
        {"SAVEGAME.DBS", {"/ALL", "/ONLY=2,5"}, "", {2, 5}},
        {"SAVEGAME.DBS", {"/ONLY=6,1", "/SKILL"}, "", {1, 6}},
        {"SAVEGAME.DBS", {"/SK", "/ONLY=3,3"}, "", {3}},
        {"SAVEGAME.DBS", {"/SK", "-only=4"}, "", {4}},  // the first character is not looked at
        {"SAVEGAME.DBS", {"/SK", "/ONLY=1", "/O=6"}, "", {1, 6}},
        // Without the switch, every character as before.
        {"SAVEGAME.DBS", {"/SK"}, "", {1, 2, 3, 4, 5, 6}},
        // With a forced count: the party is the last slots, the list picks among them.
        {"SAVEGAME.DBS", {"/#=2", "/HEAL", "/ONLY=5,6"}, "", {5, 6}},
        {"SAVEGAME.DBS", {"/ONLY=5", "/HEAL", "/#=2"}, "", {5}},
        {"PARTY4.DBS", {"/#=4", "/HEAL", "/ONLY=3"}, "", {3}},
        {"PARTY4.DBS", {"/HEAL", "/ONLY=4,6"}, "NN", {4, 6}},
    };
    for (const auto& c : cases) {
        std::string what = c.file;
        for (const std::string& s : c.switches) what += " " + s;
        SCOPED_TRACE(what);
        restore();
        std::vector<std::string> args = {"--dry-run", c.file};
        args.insert(args.end(), c.switches.begin(), c.switches.end());
        const RunResult dry = run_veldrin(dir(), args, c.input);
        ASSERT_EQ(dry.status, 0) << dry.out << dry.err;
        EXPECT_EQ(named_slots(dry.out), c.changed) << dry.out;
        EXPECT_EQ(files(), start_) << "the dry run wrote";

        args.erase(args.begin());
        const RunResult real = run_veldrin(dir(), args, c.input);
        ASSERT_EQ(real.status, 0) << real.out << real.err;
        EXPECT_NE(real.out.find("CommandLine Mode"), std::string::npos) << real.out;
        EXPECT_EQ(changed_slots(start_.at(c.file), read_bytes(dir() / c.file)), c.changed);
    }
    // A doubtful slot kept with Y is a character like any other (a dry run
    // names no field of a slot whose name fails the check, so only the real run).
    restore();
    const RunResult kept = run_veldrin(dir(), {"PARTY4.DBS", "/HEAL", "/ONLY=2"}, "YN");
    ASSERT_EQ(kept.status, 0) << kept.out;
    EXPECT_EQ(changed_slots(start_.at("PARTY4.DBS"), read_bytes(dir() / "PARTY4.DBS")),
              (std::set<int>{2}));
}

TEST_F(SlotChoice, AListThatCannotBeRightIsRefusedAndNothingIsWritten) {
    const struct {
        const char* file;
        std::vector<std::string> switches;
        std::string input;
        const char* said;
    } cases[] = {
        {"SAVEGAME.DBS", {"/HEAL", "/ONLY="}, "", "/ONLY= names no slot"},
        {"SAVEGAME.DBS", {"/HEAL", "/ONLY"}, "", "/ONLY names no slot"},
        {"SAVEGAME.DBS", {"/HEAL", "/ONLY=7"}, "", "no slot 7 in /ONLY=7"},
        {"SAVEGAME.DBS", {"/HEAL", "/ONLY=0"}, "", "no slot 0 in /ONLY=0"},
        {"SAVEGAME.DBS", {"/HEAL", "/ONLY=2,x"}, "", "no slot x in /ONLY=2,x"},
        {"SAVEGAME.DBS", {"/HEAL", "/ONLY=12"}, "", "no slot 12"},
        {"SAVEGAME.DBS", {"/HEAL", "/ONLY=2,,5"}, "", "has an empty place"},
        {"SAVEGAME.DBS", {"/ONLY=2,", "/HEAL"}, "", "has an empty place"},
        // A slot that holds no character: left empty at the question, or outside a count.
        {"PARTY4.DBS", {"/HEAL", "/ONLY=1,3"}, "NN", "slot 1 of PARTY4.DBS holds no character"},
        {"PARTY4.DBS", {"/HEAL", "/ONLY=2"}, "NY", "slot 2 of PARTY4.DBS holds no character"},
        {"SAVEGAME.DBS", {"/#=3", "/HEAL", "/ONLY=3,4"}, "", "slot 3 of SAVEGAME.DBS holds no"},
        {"SAVEGAME.DBS", {"/#=-1", "/HEAL", "/ONLY=6"}, "", "slot 6 of SAVEGAME.DBS holds no"},
    };
    for (const auto& c : cases) {
        std::string what = c.file;
        for (const std::string& s : c.switches) what += " " + s;
        SCOPED_TRACE(what);
        for (bool dry : {true, false}) {
            restore();
            std::vector<std::string> args = {c.file};
            args.insert(args.end(), c.switches.begin(), c.switches.end());
            if (dry) args.insert(args.begin(), "--dry-run");
            const RunResult r = run_veldrin(dir(), args, c.input);
            EXPECT_EQ(r.status, 1) << r.out << r.err;
            // The refusal is this program's own message: standard error, never
            // standard output, which keeps batch mode's own texts.
            EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("nothing was written"), std::string::npos) << r.err;
            EXPECT_EQ(r.out.find(c.said), std::string::npos) << r.out;
            EXPECT_EQ(r.out.find("CommandLine Mode"), std::string::npos) << r.out;
            EXPECT_EQ(files(), start_) << (dry ? "dry run" : "real run");
        }
    }
}

}  // namespace
}  // namespace vd::test_support
