// veldrin --restore as a process on copies of the sample game: the copies
// listed, one put back through the lock and the backup rule (so that the
// restore itself becomes a copy), and every refusal leaving every file as it
// was. The whole directory is compared after each run.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "model/character_record.h"
#include "tests/e2e/batch_mode/veldrin_process.h"
#include "tests/support/lock_holder.h"
#include "tests/support/record_offsets.h"

namespace vd::test_support {
namespace {

using Files = std::map<std::string, Bytes>;

const char* const kCopies[] = {"SAVEGAME.DBS.BAK", "SAVEGAME.DBS.BAK.1", "SAVEGAME.DBS.BAK.2",
                               "SAVEGAME.DBS.BAK.3", "SAVEGAME.DBS.BAK.4"};

// The fixture for the tests below. Google Test builds a new object for each TEST_F, so each test
// has its own temporary directory. The members are public because the lambdas in the refusal table
// are handed the fixture and call dir(), keep_state() and versions_ from outside the class.
class Restore : public ::testing::Test {
  public:
    // versions_[k] is what the tests compare against: the save at index 0, copy k at index k + 1.
    // Nothing may change its entries later; a test that wants odd bytes takes its own copy first.
    void SetUp() override {
        const Bytes save = read_bytes(fs::path(VELDRIN_SAMPLE_DIR) / "SAVEGAME.DBS");
        ASSERT_GT(save.size(), kPartyBytes);
        // The record is found by counting back from the end of the file, so the size check above
        // has to come before this unsigned subtraction. Index 0 here is the slot that veldrin
        // calls 1.
        strength_at_ = save.size() - slot_distance_from_end(0) + rec::kAttributes;
        // Version k of the game: slot 1's STRENGTH is k + 1. The file holds
        // version 0, copy k (NAME.BAK, NAME.BAK.1 ..) version k + 1.
        for (int k = 0; k <= 5; ++k) {
            versions_.push_back(save);
            // One byte is all that tells the versions apart: STRENGTH is 1 in the save, 2 in
            // SAVEGAME.DBS.BAK and 6 in SAVEGAME.DBS.BAK.4. That is why the listing must count
            // exactly one differing field for each copy.
            versions_.back()[strength_at_] = static_cast<std::uint8_t>(k + 1);
        }
        write_bytes(dir() / "SAVEGAME.DBS", versions_[0]);
        for (int k = 0; k < 5; ++k) write_bytes(dir() / kCopies[k], versions_[k + 1]);
        fs::copy_file(fs::path(VELDRIN_SAMPLE_DIR) / "SCENARIO.DBS", dir() / "SCENARIO.DBS");
    }

    const fs::path& dir() const { return temp_.path(); }

    // The directory as SetUp leaves it, for the next case of a table.
    void fresh() {
        // The directory has to be empty before SetUp runs again, because copy_file fails on a
        // target that exists. remove_all rather than remove, since a case may have left a
        // directory with files in it, such as the history folder.
        for (const auto& entry : fs::directory_iterator(dir())) fs::remove_all(entry.path());
        // SetUp appends its six versions, so without this the vector would grow by six with each
        // case.
        versions_.clear();
        SetUp();
    }

    Files files() const {
        Files all;
        for (const auto& entry : fs::directory_iterator(dir())) {
            // Directories are passed over, so a copy replaced by a directory, and the history
            // folder, do not appear in the map. Since names are the keys, comparing two maps finds
            // a file added or removed as well as one whose bytes changed.
            if (entry.is_regular_file()) all[entry.path().filename()] = read_bytes(entry.path());
        }
        return all;
    }

    RunResult run(const std::vector<std::string>& args) { return run_veldrin(dir(), args); }

    // A state in the history beside the save, as veldrin names them.
    void keep_state(int number, const Bytes& bytes) {
        const fs::path folder = dir() / "SAVEGAME.DBS.history";
        fs::create_directories(folder);
        char name[64];
        // The number goes into the name twice, as the zero-padded prefix and as the last two
        // digits of the time: 2 gives a name that starts with 000002 and ends in 02.DBS. A higher
        // number is therefore newer by both. Keep it below 100, or the time gets a third digit.
        std::snprintf(name, sizeof name, "%06d-20270104-2114%02d.DBS", number, number);
        write_bytes(folder / name, bytes);
    }

    TempDir temp_;
    std::vector<Bytes> versions_;
    std::size_t strength_at_ = 0;
};

TEST_F(Restore, ListsTheCopiesNewestFirstWithTimePartyAndDifference) {
    const Files before = files();
    const RunResult r = run({"--restore", "SAVEGAME.DBS"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::size_t at = 0;
    for (int k = 0; k < 5; ++k) {
        // The two blanks at the end matter: without them the name SAVEGAME.DBS.BAK would also
        // match the start of SAVEGAME.DBS.BAK.1.
        const std::string line = "  " + std::to_string(k) + "  " + kCopies[k] + "  ";
        // Each search starts where the last one matched, so a line printed out of order is not
        // found and the assertion below stops the test.
        const std::size_t found = r.out.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << r.out;
        EXPECT_GT(found, at) << "newest first";
        at = found;
        const std::string rest =
            r.out.substr(found + line.size(), r.out.find('\n', found) - found - line.size());
        // The fifth character after the name is the dash that follows a four-digit year.
        EXPECT_EQ(rest.substr(4, 1), "-") << "a date: " << rest;
        EXPECT_NE(rest.find("1 named field differs"), std::string::npos) << rest;
    }
    EXPECT_NE(r.out.find("party: BRANDOCK, ISELDA, KORVEN, MIRABEL, O'DARRO, THESSA"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(files(), before) << "a listing writes nothing";

    // A copy that cannot stand in for the file says so in the list.
    Bytes longer = versions_[3];
    // Copy 2 holds version 3, so this is its own content and one byte more: only the length is
    // wrong.
    longer.push_back(0);
    write_bytes(dir() / kCopies[2], longer);
    // This leaves a gap in the numbering, with copy 4 still there after the missing copy 3.
    fs::remove(dir() / kCopies[3]);
    const RunResult odd = run({"--restore", "SAVEGAME.DBS"});
    EXPECT_EQ(odd.status, 0);
    EXPECT_NE(odd.out.find("cannot be restored"), std::string::npos) << odd.out;
    EXPECT_EQ(odd.out.find(kCopies[3]), std::string::npos) << "a missing copy is not listed";

    // Copy 3 is already gone by now; remove_all takes a missing path without an error.
    for (const char* copy : kCopies) fs::remove_all(dir() / copy);
    const RunResult none = run({"--restore", "SAVEGAME.DBS"});
    EXPECT_EQ(none.status, 0);
    EXPECT_NE(none.out.find("  none"), std::string::npos) << none.out;
}

TEST_F(Restore, PutsAnyCopyBackAndTheFileAsItWasBecomesTheNewestCopy) {
    for (int n = 0; n < 5; ++n) {
        SCOPED_TRACE("copy " + std::to_string(n));
        fresh();
        const RunResult r = run({"--restore", "SAVEGAME.DBS", std::to_string(n)});
        ASSERT_EQ(r.status, 0) << r.err;
        Files expected = files();
        // With n = 2 the save becomes version 3, SAVEGAME.DBS.BAK version 0 and copies 1 to 4
        // versions 1 to 4, while version 5 falls off the end. With n = 4 the version that falls
        // off is the very one put back, so its bytes must be read before the copies move along.
        expected["SAVEGAME.DBS"] = versions_[n + 1];
        expected["SAVEGAME.DBS.BAK"] = versions_[0];
        for (int k = 1; k < 5; ++k) expected[kCopies[k]] = versions_[k];  // moved along one
        EXPECT_EQ(files(), expected);
        EXPECT_NE(r.out.find("copy " + std::to_string(n) + " put back"), std::string::npos)
            << r.out;
        EXPECT_NE(r.err.find("SAVEGAME.DBS.BAK"), std::string::npos) << "the summary: " << r.err;

        // The restore is itself undone by putting the newest copy back.
        const RunResult undo = run({"--restore", "SAVEGAME.DBS", "0"});
        ASSERT_EQ(undo.status, 0) << undo.err;
        // After the undo the save is version 0 again, copy 0 is the version just taken out, and
        // copy 1 is the version 0 that the first restore had kept.
        EXPECT_EQ(read_bytes(dir() / "SAVEGAME.DBS"), versions_[0]);
        EXPECT_EQ(read_bytes(dir() / "SAVEGAME.DBS.BAK"), versions_[n + 1]);
        EXPECT_EQ(read_bytes(dir() / "SAVEGAME.DBS.BAK.1"), versions_[0]);
    }
}

TEST_F(Restore, RefusalsWriteNothing) {
    // One refusal: arrange prepares the directory after fresh(), and said must occur in the error
    // output. In this table status 2 goes with a command line that is wrong in itself, status 1
    // with files or states that do not allow the restore.
    struct Case {
        const char* what;
        std::function<void(Restore&)> arrange;
        std::vector<std::string> args;
        int status;
        const char* said;
    };
    const Case cases[] = {
        {"a missing copy",
         [](Restore& t) { fs::remove(t.dir() / kCopies[3]); },
         {"--restore", "SAVEGAME.DBS", "3"},
         1,
         "there is no copy 3"},
        {"a copy one byte longer",
         [](Restore& t) {
             Bytes b = t.versions_[3];
             b.push_back(7);
             write_bytes(t.dir() / kCopies[2], b);
         },
         {"--restore", "SAVEGAME.DBS", "2"},
         1,
         "it is not a copy of that file"},
        {"a copy one byte shorter",
         [](Restore& t) {
             Bytes b = t.versions_[2];
             // The party is counted from the end of the file, so with the first byte gone its
             // records still lie where they are looked for. The length is what gives this copy
             // away.
             b.erase(b.begin());
             write_bytes(t.dir() / kCopies[1], b);
         },
         {"--restore", "SAVEGAME.DBS", "1"},
         1,
         "it is not a copy of that file"},
        {"a character file as the copy",
         [](Restore& t) { write_bytes(t.dir() / kCopies[4], Bytes(kRecordSize, 65)); },
         {"--restore", "SAVEGAME.DBS", "4"},
         1,
         "nothing was written"},
        {"a directory as the copy",
         [](Restore& t) {
             // The file must go first, since a directory cannot be created under a name that a
             // file holds.
             fs::remove(t.dir() / kCopies[0]);
             fs::create_directory(t.dir() / kCopies[0]);
         },
         {"--restore", "SAVEGAME.DBS", "0"},
         1,
         "not an ordinary file"},
        {"no such save file", [](Restore&) {}, {"--restore", "NOSUCH.DBS", "0"}, 1, "NOSUCH"},
        {"the scenario database", [](Restore&) {}, {"--restore", "SCENARIO.DBS"}, 1, "scenario"},
        {"no file", [](Restore&) {}, {"--restore"}, 2, "usage"},
        {"no kept state 5",
         [](Restore&) {},
         {"--restore", "SAVEGAME.DBS", "5"},
         1,
         "there is no kept state 5"},
        {"no kept state 7 of two",
         [](Restore& t) {
             // Copies take the numbers 0 to 4 and kept states go on from 5, so two states answer
             // to 5 and 6, and 7 is the first number without one.
             t.keep_state(1, t.versions_[2]);
             t.keep_state(2, t.versions_[3]);
         },
         {"--restore", "SAVEGAME.DBS", "7"},
         1,
         "there is no kept state 7"},
        {"copy 12345", [](Restore&) {}, {"--restore", "SAVEGAME.DBS", "12345"}, 2, "no copy 12345"},
        {"copy x", [](Restore&) {}, {"--restore", "SAVEGAME.DBS", "x"}, 2, "no copy x"},
        {"too many", [](Restore&) {}, {"--restore", "SAVEGAME.DBS", "1", "2"}, 2, "usage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        c.arrange(*this);
        // Taken after arrange, so that the prepared files count as the state to be kept.
        const Files before = files();
        const RunResult r = run(c.args);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_EQ(files(), before);
    }
}

TEST_F(Restore, KeptStatesFollowTheCopiesNewestFirstAndComeBackThroughTheWriteRoad) {
    // Newest first, state 3 is listed as 5, state 2 as 6 and state 1 as 7. Restoring 7 must
    // therefore bring back versions_[4].
    keep_state(1, versions_[4]);
    keep_state(2, versions_[0]);  // the file as it is now
    keep_state(3, versions_[5]);
    const RunResult list = run({"--restore", "SAVEGAME.DBS"});
    EXPECT_EQ(list.status, 0) << list.err;
    const std::size_t copies = list.out.find("  4  SAVEGAME.DBS.BAK.4  ");
    const std::size_t states = list.out.find("kept states of SAVEGAME.DBS");
    ASSERT_NE(copies, std::string::npos) << list.out;
    ASSERT_NE(states, std::string::npos) << list.out;
    EXPECT_LT(copies, states);
    // Searching from the heading on keeps the lines of the copies above it from matching.
    std::size_t at = states;
    for (const char* number : {"  5  ", "  6  ", "  7  "}) {
        const std::size_t found = list.out.find(number, at);
        ASSERT_NE(found, std::string::npos) << number << list.out;
        at = found;
    }
    EXPECT_NE(list.out.find("the same as SAVEGAME.DBS now", states), std::string::npos);
    EXPECT_NE(list.out.find("party: BRANDOCK", states), std::string::npos) << list.out;

    // The state equal to the file now writes nothing.
    const Files before = files();
    const RunResult same = run({"--restore", "SAVEGAME.DBS", "6"});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_NE(same.out.find("nothing was written"), std::string::npos) << same.out;
    EXPECT_EQ(files(), before);

    // State 7 goes back; the file as it was becomes copy 0, so that it can
    // be taken back in its turn.
    const RunResult put = run({"--restore", "SAVEGAME.DBS", "7"});
    EXPECT_EQ(put.status, 0) << put.err;
    EXPECT_NE(put.out.find("kept state 7 put back"), std::string::npos) << put.out;
    EXPECT_EQ(read_bytes(dir() / "SAVEGAME.DBS"), versions_[4]);
    EXPECT_EQ(read_bytes(dir() / kCopies[0]), versions_[0]);
    ASSERT_EQ(run({"--restore", "SAVEGAME.DBS", "0"}).status, 0);
    EXPECT_EQ(read_bytes(dir() / "SAVEGAME.DBS"), versions_[0]);
}

TEST_F(Restore, ASaveFileLockedByAnotherProcessIsNotRestored) {
    LockHolder lock(dir() / "SAVEGAME.DBS");
    ASSERT_TRUE(lock.locked());
    // The process number is read while the lock is held, because the message is checked only after
    // the release.
    const pid_t holder = lock.pid();
    const Files before = files();
    const RunResult r = run({"--restore", "SAVEGAME.DBS", "2"});
    lock.release();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("is being changed by process " + std::to_string(holder)),
              std::string::npos)
        << r.err;
    EXPECT_EQ(files(), before);
}

TEST_F(Restore, ACharacterFilesCopiesTooAndTheRestoreIsUndone) {
    // A character file is one bare record, so the offsets in rec:: apply from its first byte, and
    // any record of the save will do as content.
    const Bytes hero(versions_[0].end() - kRecordSize, versions_[0].end());
    Bytes older = hero;
    older[rec::kAttributes] = 3;
    write_bytes(dir() / "HERO.CHR", hero);
    write_bytes(dir() / "HERO.CHR.BAK", older);
    const RunResult list = run({"--restore", "HERO.CHR"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("  0  HERO.CHR.BAK  "), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("character: "), std::string::npos) << list.out;

    ASSERT_EQ(run({"--restore", "HERO.CHR", "0"}).status, 0);
    EXPECT_EQ(read_bytes(dir() / "HERO.CHR"), older);
    EXPECT_EQ(read_bytes(dir() / "HERO.CHR.BAK"), hero);
    // The copy put back has itself moved along one place, to make room for the file as it was.
    EXPECT_EQ(read_bytes(dir() / "HERO.CHR.BAK.1"), older);
    ASSERT_EQ(run({"--restore", "HERO.CHR", "0"}).status, 0);
    EXPECT_EQ(read_bytes(dir() / "HERO.CHR"), hero);

    const Files before = files();
    // Two restores have left copies 0 to 2, so there is no copy 4.
    const RunResult missing = run({"--restore", "HERO.CHR", "4"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(files(), before);
}

}  // namespace
}  // namespace vd::test_support
