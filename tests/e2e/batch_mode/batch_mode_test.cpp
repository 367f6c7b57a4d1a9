// The veldrin binary in batch mode, on the sample save files: whole output,
// exit status and the whole bytes of every file in the directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>

#include "common/bytes.h"
#include "model/character_record.h"
#include "tests/e2e/batch_mode/veldrin_process.h"
#include "tests/support/lock_holder.h"
#include "tests/support/record_offsets.h"

namespace vd {
namespace {

using namespace test_support;

// One bit for each kind of edit, so that a test case can join the edits it expects with | and
// `edited` can test for them one by one. kEverything is 255, the sum of the eight bits 1 to 128; a
// further edit would need a bit of its own and a larger total.
enum Edit : unsigned {
    kSpells = 1,
    kHeal = 2,
    kResist = 4,
    kCure = 8,
    kRecharge = 16,
    kIdentify = 32,
    kAttrib = 64,
    kSkill = 128,
    kEverything = 255,
};

// The save file as it must be after a batch run that edits `slots`.
Bytes edited(Bytes file, const std::set<int>& slots, unsigned edits) {
    for (int slot : slots) {
        // A slot is found by its distance from the end, so the same code works for saves of
        // different lengths. The file must be at least that long, or the unsigned subtraction
        // wraps; SetUp checks the length of both samples.
        const std::size_t at = file.size() - slot_distance_from_end(slot);
        CharacterRecord r;
        // The record is copied out, edited and written back over the same bytes, so the length of
        // the file never changes.
        std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(at), r.size(), r.begin());
        // The edits are made in this fixed order, whatever the order of the switches in a test.
        // The case with all eight switches given separately, /A first, expects the same bytes as
        // /ALL.
        if (edits & kSpells) edit_all_spells(r);
        if (edits & kHeal) edit_heal(r);
        if (edits & kResist) edit_resist(r);
        if (edits & kCure) edit_cure(r);
        if (edits & kRecharge) edit_recharge(r);
        if (edits & kIdentify) edit_identify(r);
        if (edits & kAttrib) edit_attributes_18(r);
        if (edits & kSkill) edit_skills_100(r);
        std::copy(r.begin(), r.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return file;
}

// Slots are numbered from 0 here, while the program's users count from 1. A party of n takes the
// last n slots: a count of 3 gives {3, 4, 5}, and a party of four gives kLastFour.
const std::set<int> kAllSlots = {0, 1, 2, 3, 4, 5};
const std::set<int> kLastFour = {2, 3, 4, 5};

// The name goes between the quotes as raw bytes, even when they are not printable. Lines end in CR
// LF here, unlike the usage text, and nothing follows the prompt, so the next output starts right
// behind "No)".
std::string question(const std::string& name) {
    return " There is an apparent problem with one of the character\r\n"
           "names.\r\n\r\n"
           "\" " +
           name +
           " \" appears to be a BAD name.\r\n"
           "Keep This as a character (Y/N/Enter = No)";
}
// The party of four: slot 2 is asked about first, then slot 1.
const std::string kParty4Questions = question("\x02") + question("\xB4");
// The last thing a completed batch run prints. The tests also use its absence: a run that ends
// early, on an error or a listing without matches, must not print it.
const std::string kDone = "CommandLine Mode\r\n";

// Compared as a whole with standard output, so a single changed space or line end in the program's
// text fails the tests.
const std::string kUsage =
    "\n"
    "Usage: VELDRIN [savefile.dbs [/switch [/switch ....]]]\n"
    " Command Line switches for VELDRIN\n"
    "\n"
    "All      - Do All of the options except # of chars\n"
    "Attrib   - All Attributes to 18\n"
    "Cure     - Cure all Ailments\n"
    "Heal     - Heal everyone\n"
    "Identify - Identify Items\n"
    "Skill    - All skills\n"
    "Recharge - Recharge Items\n"
    "Spells   - All spells\n"
    "Resist   - Max Resistances\n"
    "#=?      - Set number of characters in party\n"
    "Only=?,? - Change only these slots (1 to 6), as in /ONLY=2,5\n"
    "\n"
    "The '#' option should only be used if there is a problem\n"
    "with identifying the correct number of characters in the\n"
    "party!\n"
    "Each option can be shortened to the first three characters if needed\n"
    "and all invalid options will just be ignored!\n";

// There is no line end after the final question mark. What the program prints after a yes is
// therefore expected directly behind it, as in kScenarioWarning + kUsage.
const std::string kScenarioWarning =
    "Error reading from SCENARIO file.\n"
    "\n"
    "In order for this program to allow you to modify your character's\n"
    "items correctly it requires that it be run in a directory where it has\n"
    "access to the 'SCENARIO.DBS' file from the Quellmarch\n"
    "game directory.  ( Or SCENARIO.GLD file for Arcanfel gold )\n"
    "\n"
    "If you choose to continue you will have to go through the laborious\n"
    "process of having to drop every item that you modify on a player and\n"
    "then pick it back up again in order for it to become a 'valid' item.\n"
    "If you do NOT drop and then pick up the item then the game can and \n"
    "probably will crash if you try to use the items as is (not to mention\n"
    "it looks silly to have a sword that looks like a ring or whatever!)\n"
    "\n"
    "Do you wish to continue( Y/N )?";

// Gives each test a directory with two saves and a scenario file, and keeps the starting bytes in
// memory. save_ is a full party that raises no question about names; party4_ raises two. A test
// builds the map of files it expects with start_with and changed, then compares it with files(),
// so a stray, missing or altered file fails it.
class BatchMode : public ::testing::Test {
  protected:
    // Tests with a table of cases call this again for each case to put the files back. It
    // overwrites its three files but removes nothing, so such loops delete the .BAK files
    // themselves.
    void SetUp() override {
        save_ = read_bytes(fs::path(VELDRIN_SAMPLE_DIR) / "SAVEGAME.DBS");
        party4_ = read_bytes(fs::path(VELDRIN_SAMPLE_DIR) / "PARTY4.DBS");
        // The helpers count back from the end of the file, so a sample that is too short must stop
        // the test here, before any offset is worked out.
        ASSERT_GT(save_.size(), 20000u + kPartyBytes);
        ASSERT_GT(party4_.size(), 20000u + kPartyBytes);
        write_bytes(dir() / "SAVEGAME.DBS", save_);
        write_bytes(dir() / "PARTY4.DBS", party4_);
        // Named .GLD so that a listing of *.DBS does not take it for a save file.
        write_bytes(dir() / "SCENARIO.GLD", Bytes(42008, 0));
    }

    const fs::path& dir() const { return temp_.path(); }

    // Every file of the directory and its bytes.
    std::map<std::string, Bytes> files() const {
        std::map<std::string, Bytes> all;
        // The walk goes into subfolders, but only regular files enter the map; an empty folder
        // leaves no trace in a comparison. A symbolic link to a regular file counts as one and is
        // listed with the bytes of its target.
        for (const auto& entry : fs::recursive_directory_iterator(dir())) {
            if (entry.is_regular_file()) {
                // Keys are relative to the directory, such as "maps/b.dbs", so they can be written
                // out in the expected maps although the directory's own path varies.
                all[fs::relative(entry.path(), dir()).string()] = read_bytes(entry.path());
            }
        }
        return all;
    }

    // The directory as at the start, with `changes` on top.
    std::map<std::string, Bytes> start_with(std::map<std::string, Bytes> changes) const {
        // These three entries must match what SetUp writes, the 42008 zero bytes included.
        std::map<std::string, Bytes> all = {
            {"SAVEGAME.DBS", save_}, {"PARTY4.DBS", party4_}, {"SCENARIO.GLD", Bytes(42008, 0)}};
        // A change replaces an entry or adds one but cannot take one away. Tests that delete or
        // rename a file erase its key from the result.
        for (auto& [name, bytes] : changes) all[name] = bytes;
        return all;
    }

    // A file after a run, and its copy: only a run that changed it made one.
    static std::map<std::string, Bytes> changed(const std::string& name, const Bytes& before,
                                                const Bytes& after) {
        std::map<std::string, Bytes> files = {{name, after}};
        // The decision rests on the bytes, not on the switches: an edit that finds nothing to
        // alter is expected to leave no copy.
        if (after != before) files[name + ".BAK"] = before;
        return files;
    }

    TempDir temp_;
    // The starting bytes of both saves. Tests work on copies of them and leave these alone, since
    // they serve both as input and as the expected content of the backups.
    Bytes save_;
    Bytes party4_;
};

// The switches of one run and the edits they must make in all six slots. With edits of 0, the run
// must succeed and leave the directory as it was.
struct SwitchCase {
    std::vector<std::string> switches;
    unsigned edits;
};

TEST_F(BatchMode, EverySwitchOfTheTableEditsEveryCharacter) {
    // The table fixes how short forms are resolved. /A means attributes and /Al everything; /S
    // means spells and /SK skills; /R and /RE mean resistances and /REC recharging. Case does not
    // matter, unknown switches are passed over, and the first character need not be a slash, as
    // -HEAL and xcure show.
    const SwitchCase cases[] = {
        {{"/ALL"}, kEverything},
        {{"/all"}, kEverything},
        {{"/Al"}, kEverything},
        {{"/A"}, kAttrib},
        {{"/ATTRIB"}, kAttrib},
        {{"/c"}, kCure},
        {{"/CURE"}, kCure},
        {{"/H"}, kHeal},
        {{"/heal"}, kHeal},
        {{"/I"}, kIdentify},
        {{"/IDENTIFY"}, kIdentify},
        {{"/SK"}, kSkill},
        {{"/skill"}, kSkill},
        {{"/S"}, kSpells},
        {{"/SP"}, kSpells},
        {{"/SPELLS"}, kSpells},
        {{"/REC"}, kRecharge},
        {{"/recharge"}, kRecharge},
        {{"/R"}, kResist},
        {{"/RE"}, kResist},
        {{"/RES"}, kResist},
        {{"/RESIST"}, kResist},
        {{"/X"}, 0},
        {{"/"}, 0},
        {{"/?"}, 0},
        {{"/X", "-HEAL"}, kHeal},
        {{"/X", "xcure", "?"}, kCure},
        {{"/HEAL", "/CURE", "/HEAL"}, kHeal | kCure},
        {{"/A", "/SK", "/S", "/REC", "/R", "/I", "/C", "/H"}, kEverything},
    };
    for (const SwitchCase& test : cases) {
        // Puts the unedited save back, so that each case starts from save_ and not from the result
        // of the case before.
        SetUp();
        std::vector<std::string> args = {"SAVEGAME.DBS"};
        args.insert(args.end(), test.switches.begin(), test.switches.end());
        const RunResult run = run_veldrin(dir(), args);
        const std::string label = ::testing::PrintToString(test.switches);
        EXPECT_EQ(run.status, 0) << label;
        // No answers are supplied and no question is expected, because all six names of this save
        // are accepted.
        EXPECT_EQ(run.out, kDone) << label;
        // Standard error holds the one summary line of a run that changed the file.
        const Bytes after = edited(save_, kAllSlots, test.edits);
        // Compares bytes instead of testing for edits of 0, because a valid switch that changes
        // nothing must keep quiet as well.
        if (after == save_) {
            EXPECT_EQ(run.err, "") << label;
        } else {
            // The start and end of the summary are fixed; the words between them, which describe
            // the changes, are left open. The count of line ends below keeps it to a single line.
            EXPECT_TRUE(run.err.starts_with("SAVEGAME.DBS: ")) << label << run.err;
            EXPECT_TRUE(
                run.err.ends_with(" changed; before: SAVEGAME.DBS.BAK (veldrin --diff "
                                  "SAVEGAME.DBS.BAK SAVEGAME.DBS)\n"))
                << label << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << label;
        }
        EXPECT_EQ(files(),
                  start_with(changed("SAVEGAME.DBS", save_, edited(save_, kAllSlots, test.edits))))
            << label;
        // SetUp would leave this copy in place, and it would then turn up as an unexpected file in
        // the next case. Where the run made no copy, remove does nothing and reports no error.
        fs::remove(dir() / "SAVEGAME.DBS.BAK");
    }
}

// One run with the text fed to its standard input, the whole output expected and the slots that
// must be edited. An empty set means the save file stays as it is.
struct QuestionCase {
    std::vector<std::string> switches;
    std::string answers;
    std::string output;
    std::set<int> slots;
};

TEST_F(BatchMode, DoubtfulNamesAreAnsweredFromStandardInputAndCountsAreForced) {
    // The first answer is for slot index 1, the second for index 0, so "YN" adds only slot 1 to
    // the last four. Only a capital Y keeps a slot: "yy" counts as two refusals. A count given
    // with # prevents the questions, may stand after the edit, and the last one wins. 65539 less
    // 65536 leaves 3; 0 or a missing number counts as no count, so the questions come back.
    const QuestionCase cases[] = {
        {{"/HEAL"}, "NN", kParty4Questions + kDone, kLastFour},
        {{"/HEAL"}, "yy", kParty4Questions + kDone, kLastFour},
        {{"/HEAL"}, "\r\r", kParty4Questions + kDone, kLastFour},
        {{"/HEAL"}, "", kParty4Questions + kDone, kLastFour},  // end of input is no
        {{"/HEAL"}, "YN", kParty4Questions + kDone, {1, 2, 3, 4, 5}},
        {{"/HEAL"}, "NY", kParty4Questions + kDone, {0, 2, 3, 4, 5}},
        {{"/#=3", "/HEAL"}, "", kDone, {3, 4, 5}},
        {{"/HEAL", "/#=4"}, "", kDone, kLastFour},
        {{"/#=4", "/#=2", "/HEAL"}, "", kDone, {4, 5}},
        {{"/#=65539", "/HEAL"}, "", kDone, {3, 4, 5}},  // kept in 16 bits
        {{"/#=9", "/HEAL"}, "", kDone, kAllSlots},      // no more than six slots
        {{"/#=-1", "/HEAL"}, "", kDone, {}},
        {{"/#=0", "/HEAL"}, "NN", kParty4Questions + kDone, kLastFour},
        {{"/#=", "/HEAL"}, "NN", kParty4Questions + kDone, kLastFour},
        {{"/#", "/HEAL"}, "NN", kParty4Questions + kDone, kLastFour},
    };
    for (const QuestionCase& test : cases) {
        SetUp();
        std::vector<std::string> args = {"PARTY4.DBS"};
        args.insert(args.end(), test.switches.begin(), test.switches.end());
        const RunResult run = run_veldrin(dir(), args, test.answers);
        const std::string label = ::testing::PrintToString(test.switches) + " " + test.answers;
        EXPECT_EQ(run.status, 0) << label;
        EXPECT_EQ(run.out, test.output) << label;
        // For /#=-1 the slot set is empty, so `edited` returns party4_ unaltered and `changed`
        // leaves the .BAK out: the run succeeds without touching the file.
        EXPECT_EQ(files(),
                  start_with(changed("PARTY4.DBS", party4_, edited(party4_, test.slots, kHeal))))
            << label;
        fs::remove(dir() / "PARTY4.DBS.BAK");
    }
}

TEST_F(BatchMode, NamesAreFoundInAnyCase) {
    // Only lower-case names remain on disk, while the command line uses a third spelling. The
    // program has to search the directory without regard to case both for the save and for the
    // scenario file.
    fs::rename(dir() / "SCENARIO.GLD", dir() / "scenario.dbs");
    fs::rename(dir() / "SAVEGAME.DBS", dir() / "savegame.dbs");
    const RunResult run = run_veldrin(dir(), {"SaveGame.Dbs", "/CURE"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, kDone);
    // The backup takes its name from the file as it is spelled on disk, not as it was typed.
    auto expected = start_with({{"savegame.dbs", edited(save_, kAllSlots, kCure)},
                                {"savegame.dbs.BAK", save_},
                                {"scenario.dbs", Bytes(42008, 0)}});
    // If curing altered nothing in this sample, no backup would be due and the expected map would
    // be wrong, so that is ruled out first.
    ASSERT_NE(edited(save_, kAllSlots, kCure), save_);
    // start_with still lists the two names that were renamed away.
    expected.erase("SAVEGAME.DBS");
    expected.erase("SCENARIO.GLD");
    EXPECT_EQ(files(), expected);
}

TEST_F(BatchMode, BackupsAreMadeByChangingRunsOnlyAndTheLastFiveKept) {
    // One step of a sequence in which each run works on the file the previous one left; the
    // directory is not reset in between.
    struct Run {
        std::string name;
        std::vector<std::string> switches;
        unsigned edits;  // what the run adds to the file
    };
    // Six changing runs between look-only ones; switches that add nothing
    // to what the file already holds are look-only too.
    const Run runs[] = {
        {"look only", {"/X"}, 0},         {"first change", {"/SK"}, kSkill},
        {"again, no change", {"/SK"}, 0}, {"second", {"/ATTRIB"}, kAttrib},
        {"third", {"/H"}, kHeal},         {"look only", {"/P"}, 0},
        {"fourth", {"/S"}, kSpells},      {"fifth", {"/RES"}, kResist},
        {"sixth", {"/I"}, kIdentify},
    };
    write_bytes(dir() / "SAVEGAME.DBS.BAK", Bytes(5, 1));  // a copy from before this game's runs
    // A model of the backups on disk: index 0 stands for .BAK, index 1 for .BAK.1, and so on up to
    // .BAK.4.
    std::vector<Bytes> copies = {Bytes(5, 1)};             // newest first
    unsigned edits = 0;
    for (const Run& run : runs) {
        std::vector<std::string> args = {"SAVEGAME.DBS"};
        args.insert(args.end(), run.switches.begin(), run.switches.end());
        // Must be worked out before this run's bits are added below, since the backup holds the
        // file as it was before the run. `edited` applies the sum of edits in its own order, not
        // that of the runs, so this holds only while the edits give the same bytes in either
        // order.
        const Bytes before = edited(save_, kAllSlots, edits);
        const RunResult result = run_veldrin(dir(), args);
        ASSERT_EQ(result.status, 0) << run.name << ": " << result.out;
        edits |= run.edits;
        // A run without edits neither adds a copy nor shifts the older ones.
        if (run.edits) copies.insert(copies.begin(), before);
        // The list starts with the 5-byte copy, so the fifth changing run makes six entries and
        // drops that one. The sixth run then drops the copy of save_.
        if (copies.size() > 5) copies.pop_back();
        std::map<std::string, Bytes> expected =
            start_with({{"SAVEGAME.DBS", edited(save_, kAllSlots, edits)}});
        for (std::size_t age = 0; age < copies.size(); ++age) {
            // Age 0 gives the plain .BAK name; age 2 gives SAVEGAME.DBS.BAK.2.
            expected["SAVEGAME.DBS.BAK" + (age ? "." + std::to_string(age) : "")] = copies[age];
        }
        // Stops at the first mismatch, because every later step builds on this state.
        ASSERT_EQ(files(), expected) << run.name;
    }
}

TEST_F(BatchMode, CaseTwinsKeepCopiesOfTheirOwn) {
    // Two files whose names differ only in case, which needs a file system that tells them apart.
    // An exact spelling must win over a match in another case, and the different contents show
    // which file was edited.
    write_bytes(dir() / "savegame.dbs", party4_);
    // Only this file holds the party of four, so only this run needs answers to the questions
    // about names.
    ASSERT_EQ(run_veldrin(dir(), {"savegame.dbs", "/SK"}, "NN").status, 0);
    ASSERT_EQ(run_veldrin(dir(), {"SAVEGAME.DBS", "/SK"}).status, 0);
    auto expected = start_with(changed("SAVEGAME.DBS", save_, edited(save_, kAllSlots, kSkill)));
    // Lays the second pair of save and backup over the first. The two backups also differ only in
    // the case of their names, and neither may overwrite the other.
    for (auto& [name, bytes] :
         changed("savegame.dbs", party4_, edited(party4_, kLastFour, kSkill))) {
        expected[name] = bytes;
    }
    EXPECT_EQ(files(), expected);
}

TEST_F(BatchMode, ErrorsSayWhatWentWrongExitOneAndChangeNothing) {
    // Describes one failing run. The cases fall into two groups: those with `exact` print a fixed
    // text on standard output and the reason on standard error, the others print on standard error
    // alone and are checked by the pieces in `said`.
    struct Case {
        std::string name;
        // Called after the save and the scenario file are in place but before the directory is
        // recorded, so whatever it creates is part of the state that must survive the run.
        std::function<void(const fs::path&)> prepare;
        std::vector<std::string> args;
        std::vector<std::string> said;  // pieces the message must hold
        std::string exact;              // the whole output, where the wording is fixed
        std::string err;                // standard error: the file and the system's reason
    };
    // In the cases with an exact text, the message on standard output has no line end, while the
    // reason on standard error does. In the cases by link, the name typed says nothing about
    // scenario data, so the program has to recognise the file itself.
    const Case cases[] = {
        {"missing file",
         [](const fs::path&) {},
         {"NOPE.DBS", "/ALL"},
         {},
         "Error opening file NOPE.DBS",
         "veldrin: NOPE.DBS: No such file or directory\n"},
        {"a directory",
         [](const fs::path& d) { fs::create_directory(d / "GAMES"); },
         {"GAMES", "/HEAL"},
         {},
         "Error opening file GAMES",
         "veldrin: GAMES: Is a directory\n"},
        {"too short",
         [](const fs::path& d) { write_bytes(d / "SHORT.DBS", Bytes(3503, 'A')); },
         {"SHORT.DBS", "/ALL"},
         {"SHORT.DBS", "3503"},
         "",
         ""},
        {"empty file",
         [](const fs::path& d) { write_bytes(d / "EMPTY.DBS", {}); },
         {"EMPTY.DBS", "/ALL"},
         {"EMPTY.DBS", " 0 "},
         "",
         ""},
        {"no backup possible",
         [](const fs::path& d) {
             // A folder occupies the name of the backup. It holds a file so that it can be neither
             // replaced nor removed as an empty one, and KEEP must still be there afterwards.
             fs::create_directory(d / "SAVEGAME.DBS.BAK");
             write_bytes(d / "SAVEGAME.DBS.BAK" / "KEEP", Bytes(3, 3));
         },
         {"SAVEGAME.DBS", "/ALL"},
         {"SAVEGAME.DBS.BAK", "not changed"},
         "",
         ""},
        {"an older copy cannot move along",
         [](const fs::path& d) {
             // The existing .BAK would have to move along, but a filled folder blocks .BAK.3. The
             // run must refuse with the .BAK still in its place, not leave the copies half
             // shifted.
             write_bytes(d / "SAVEGAME.DBS.BAK", Bytes(4, 4));
             fs::create_directory(d / "SAVEGAME.DBS.BAK.3");
             write_bytes(d / "SAVEGAME.DBS.BAK.3" / "KEEP", Bytes(3, 3));
         },
         {"SAVEGAME.DBS", "/ALL"},
         {"SAVEGAME.DBS.BAK.3", "not changed"},
         "",
         ""},
        {"the scenario database",
         [](const fs::path&) {},
         {"SCENARIO.DBS", "/ALL"},
         {"SCENARIO.DBS", "scenario database"},
         "",
         ""},
        {"the gold edition's database in another case",
         [this](const fs::path& d) { write_bytes(d / "scenario.gld", save_); },
         {"Scenario.Gld", "/ALL"},
         {"scenario.gld", "scenario database"},
         "",
         ""},
        // Under another name it is the same file all the same.
        {"the scenario database by a hard link",
         [](const fs::path& d) { fs::create_hard_link(d / "SCENARIO.DBS", d / "OTHER.DBS"); },
         {"OTHER.DBS", "/ALL"},
         {"OTHER.DBS", "scenario database"},
         "",
         ""},
        {"the scenario database by a symbolic link",
         [](const fs::path& d) { fs::create_symlink("SCENARIO.DBS", d / "OTHER.DBS"); },
         {"OTHER.DBS", "/ALL"},
         {"OTHER.DBS", "scenario database"},
         "",
         ""},
        {"a FIFO",
         [](const fs::path& d) { ASSERT_EQ(::mkfifo((d / "PIPE.DBS").c_str(), 0600), 0); },
         {"PIPE.DBS", "/ALL"},
         {},
         "Error opening file PIPE.DBS",
         "veldrin: PIPE.DBS: not an ordinary file\n"},
        {"a device",
         [](const fs::path& d) { fs::create_symlink("/dev/zero", d / "ZERO.DBS"); },
         {"ZERO.DBS", "/ALL"},
         {},
         "Error opening file ZERO.DBS",
         "veldrin: ZERO.DBS: not an ordinary file\n"},
    };
    for (const Case& test : cases) {
        // A new directory for each case, as the FIFOs, links and folders made by one case would
        // disturb the next.
        TempDir fresh;
        write_bytes(fresh.path() / "SAVEGAME.DBS", save_);
        // Named .DBS here, unlike in the fixture, because several cases name this file or link to
        // it.
        write_bytes(fresh.path() / "SCENARIO.DBS", Bytes(42008, 0));
        test.prepare(fresh.path());
        std::map<std::string, Bytes> before;
        for (const auto& e : fs::recursive_directory_iterator(fresh.path())) {
            // The filter is needed and not just tidy: reading the FIFO could wait for a writer
            // without end, and /dev/zero never runs out. The keys are full paths, which compare
            // well because both walks cover the same directory.
            if (e.is_regular_file()) before[e.path().string()] = read_bytes(e.path());
        }
        const RunResult run = run_veldrin(fresh.path(), test.args);
        EXPECT_EQ(run.status, 1) << test.name;
        if (!test.exact.empty()) {
            EXPECT_EQ(run.out, test.exact) << test.name;
            // The reason, which the text of standard output has no room for.
            EXPECT_NE(run.err.find(test.args[0] + ": "), std::string::npos) << run.err;
        } else {
            // A message of this program's own: standard output keeps batch mode's texts.
            EXPECT_EQ(run.out, "") << test.name;
        }
        if (!test.err.empty()) {
            EXPECT_EQ(run.err, test.err) << test.name;
        }
        // rfind with position 0 can match only at the very start, so this tests for the prefix.
        EXPECT_EQ(run.err.rfind("veldrin: ", 0), 0u) << test.name << ": " << run.err;
        for (const std::string& piece : test.said) {
            EXPECT_NE(run.err.find(piece), std::string::npos) << test.name << ": " << run.err;
        }
        EXPECT_EQ(run.out.find("CommandLine Mode"), std::string::npos) << test.name;
        std::map<std::string, Bytes> after;
        for (const auto& e : fs::recursive_directory_iterator(fresh.path())) {
            if (e.is_regular_file()) after[e.path().string()] = read_bytes(e.path());
        }
        // Holds for /ALL in nearly every case: a failed run may not edit the save, make a backup
        // or move an older copy.
        EXPECT_EQ(after, before) << test.name;
    }
}

TEST_F(BatchMode, UsageAndVersionAreWholeTexts) {
    EXPECT_EQ(run_veldrin(dir(), {"/?"}).out, kUsage);
    // Anything after /? is passed over and the usage text is still printed. The /ALL beside it has
    // no save file to work on.
    EXPECT_EQ(run_veldrin(dir(), {"/?X", "/ALL"}).out, kUsage);
    // From here on the scenario file is gone. These options must work without asking about it; if
    // they did ask, the answer "n" would end the run with 255.
    fs::remove(dir() / "SCENARIO.GLD");
    for (const char* option : {"-h", "--help"}) {
        const RunResult run = run_veldrin(dir(), {option}, "n");
        EXPECT_EQ(run.status, 0);
        // The usage text as it stands, then the commands beside it.
        EXPECT_EQ(run.out.substr(0, kUsage.size()), kUsage) << option;
        for (const char* command : {"--diff OLD NEW", "--show", "--export SAVE SLOT FILE.json",
                                    "--import SAVE SLOT FILE.json", "--dry-run SAVE",
                                    "veldrin '*.DBS' /P ", "veldrin SAVE '/P*.DBS' /SWITCH"}) {
            // The search starts behind the usage text, so a command counts only if it stands in
            // the part that follows.
            EXPECT_NE(run.out.find(command, kUsage.size()), std::string::npos) << command;
        }
    }
    const RunResult version = run_veldrin(dir(), {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("veldrin ") + VELDRIN_VERSION_TEXT + "\n");
    EXPECT_EQ(version.err, "");
    // Words after an option are dropped, and said to be; the option still works.
    const struct {
        // In the last case the escape character must be reported as the four characters \x1B and
        // not sent to the terminal as it is.
        std::vector<std::string> args;
        std::string err;
    } extra[] = {
        {{"--version", "x"}, "veldrin: ignored 'x': --version takes no arguments\n"},
        {{"--help", "SAVEGAME.DBS", "/ALL"},
         "veldrin: ignored 'SAVEGAME.DBS', '/ALL': --help takes no arguments\n"},
        {{"-h", "\x1b"}, "veldrin: ignored '\\x1B': -h takes no arguments\n"},
    };
    for (const auto& c : extra) {
        const RunResult run = run_veldrin(dir(), c.args);
        EXPECT_EQ(run.status, 0) << c.args[1];
        EXPECT_EQ(run.err, c.err);
        // Eight characters are enough to tell the texts apart: "veldrin " is eight long, and the
        // usage text begins with a line end and "Usage: ".
        EXPECT_EQ(run.out.substr(0, 8),
                  c.args[0] == "--version" ? "veldrin " : kUsage.substr(0, 8));
    }
    // The save named behind --help along with /ALL must not have been edited.
    auto expected = start_with({});
    expected.erase("SCENARIO.GLD");
    EXPECT_EQ(files(), expected);
}

TEST_F(BatchMode, WithoutScenarioDataOnlyYesGoesOn) {
    fs::remove(dir() / "SCENARIO.GLD");
    struct Case {
        std::vector<std::string> args;
        std::string answer;
        int status;
        std::string output;
    };
    // A refusal, Enter and the end of input all end the run with 255 and nothing after the
    // warning. Here a small y is accepted too, unlike in the question about names. The question
    // also comes before the usage text of /?.
    const Case cases[] = {
        {{"SAVEGAME.DBS", "/ALL"}, "n", 255, kScenarioWarning},
        {{"SAVEGAME.DBS", "/ALL"}, "\r", 255, kScenarioWarning},
        {{"SAVEGAME.DBS", "/ALL"}, "", 255, kScenarioWarning},
        {{"/?"}, "N", 255, kScenarioWarning},
        {{"/?"}, "Y", 0, kScenarioWarning + kUsage},
        {{"SAVEGAME.DBS", "/ALL"}, "y", 0, kScenarioWarning + kDone},
    };
    for (const Case& test : cases) {
        const RunResult run = run_veldrin(dir(), test.args, test.answer);
        EXPECT_EQ(run.status, test.status) << test.answer;
        EXPECT_EQ(run.out, test.output) << test.answer;
    }
    // Compared once, after all the runs. The single .BAK holding save_ shows that the refused runs
    // made no copy, since otherwise a .BAK.1 would be there too.
    auto expected = start_with(
        {{"SAVEGAME.DBS", edited(save_, kAllSlots, kEverything)}, {"SAVEGAME.DBS.BAK", save_}});
    expected.erase("SCENARIO.GLD");
    EXPECT_EQ(files(), expected);
}

// The warning is the one it always was; standard error says where the
// database was looked for and, when the save file's own folder holds one, how
// to run veldrin there.
TEST_F(BatchMode, WithoutScenarioDataStandardErrorSaysWhereItLooked) {
    fs::remove(dir() / "SCENARIO.GLD");
    // The folder name starts with a dash and contains a space, so the suggested cd command is
    // right only if the name is quoted as one word.
    fs::create_directories(dir() / "games" / "-two words");
    write_bytes(dir() / "games" / "-two words" / "SAVEGAME.DBS", save_);
    write_bytes(dir() / "games" / "-two words" / "scenario.gld", Bytes(42008, 0));
    fs::create_directory(dir() / "empty");
    write_bytes(dir() / "empty" / "SAVEGAME.DBS", save_);
    // The program reports the resolved path of the current folder, so symbolic links in the
    // temporary path must be resolved here as well.
    const std::string looked =
        "veldrin: looked for SCENARIO.DBS and SCENARIO.GLD in the current "
        "folder, " +
        fs::canonical(dir()).string() + "\n";
    // The suggestion appears only when the save's own folder is a different one and holds a
    // scenario file. It repeats the command with the name as spelled on disk, so savegame.dbs
    // becomes SAVEGAME.DBS, keeps --dry-run in front, and quotes '/#=3' for the shell.
    const struct {
        std::vector<std::string> args;
        std::string beside;  // the second line, if any
    } cases[] = {
        {{"SAVEGAME.DBS", "/ALL"}, ""},
        {{"/?"}, ""},
        {{"empty/SAVEGAME.DBS", "/ALL"}, ""},
        {{"./SAVEGAME.DBS"}, ""},  // the current folder itself
        {{"games/-two words/savegame.dbs", "/HEAL", "/#=3"},
         "veldrin: games/-two words/scenario.gld lies beside the save file: run veldrin there "
         "(cd 'games/-two words' && veldrin SAVEGAME.DBS /HEAL '/#=3')\n"},
        {{"--dry-run", "games/-two words/SAVEGAME.DBS", "/ALL"},
         "veldrin: games/-two words/scenario.gld lies beside the save file: run veldrin there "
         "(cd 'games/-two words' && veldrin --dry-run SAVEGAME.DBS /ALL)\n"},
    };
    // Every run is answered with n, so the files stay as they are and no reset is needed between
    // cases.
    for (const auto& c : cases) {
        const RunResult run = run_veldrin(dir(), c.args, "n");
        EXPECT_EQ(run.status, 255) << c.args[0];
        EXPECT_EQ(run.out, kScenarioWarning) << c.args[0];
        EXPECT_EQ(run.err, looked + c.beside) << c.args[0];
    }
}

TEST_F(BatchMode, ASaveFileLockedByAnotherProcessIsNotChanged) {
    LockHolder lock(dir() / "SAVEGAME.DBS");
    ASSERT_TRUE(lock.locked());
    // Kept while the lock is held, because the message is checked only after the release.
    const pid_t holder = lock.pid();
    const RunResult run = run_veldrin(dir(), {"SAVEGAME.DBS", "/ALL"});
    lock.release();
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("SAVEGAME.DBS is being changed by process " + std::to_string(holder)),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out, "");
    // The refused run must not leave a backup behind either.
    EXPECT_EQ(files(), start_with({}));

    // Once the other program has let go, the run goes ahead.
    EXPECT_EQ(run_veldrin(dir(), {"SAVEGAME.DBS", "/ALL"}).status, 0);
}

TEST_F(BatchMode, TheListingSkipsTheScenarioDatabase) {
    // Both editions' databases are now present, each also under a second name, and the pattern *.*
    // matches all of them. Only the two saves may be listed.
    write_bytes(dir() / "scenario.dbs", Bytes(42008, 0));
    // Under other names too: the same file by a link of either kind.
    fs::create_hard_link(dir() / "scenario.dbs", dir() / "COPY.DBS");
    fs::create_symlink("SCENARIO.GLD", dir() / "GOLD.DBS");
    const RunResult run = run_veldrin(dir(), {"*.*", "/P"}, "NN");
    EXPECT_EQ(run.status, 0);
    // The listing begins with an empty line, and the questions about a file come before its line
    // because the answers decide which position record is read.
    EXPECT_EQ(run.out, "\n" + kParty4Questions +
                           "File=PARTY4.DBS    Map#=11 Sub=0  X=25 Y=3  \n"
                           "File=SAVEGAME.DBS  Map#=3  Sub=2  X=12 Y=7  \n" +
                           kDone);
    // Leaves only the databases and their links. They count as no match at all, so the run ends
    // without the closing line of batch mode.
    fs::remove(dir() / "PARTY4.DBS");
    fs::remove(dir() / "SAVEGAME.DBS");
    EXPECT_EQ(run_veldrin(dir(), {"*.*", "/P"}).out, "Filespec not found\n")
        << "the scenario database alone is no saved game to list";
}

TEST_F(BatchMode, AScenarioDatabaseThatIsAFifoOrDeviceIsNotOpened) {
    fs::remove(dir() / "SCENARIO.GLD");
    // Both kinds must be treated as if no scenario file were there: the warning appears and Y goes
    // on. Opening the FIFO could block for want of a writer, and /dev/zero would supply bytes
    // without end.
    for (const bool fifo : {true, false}) {
        if (fifo) {
            ASSERT_EQ(::mkfifo((dir() / "SCENARIO.DBS").c_str(), 0600), 0);
        } else {
            fs::create_symlink("/dev/zero", dir() / "SCENARIO.DBS");
        }
        const RunResult run = run_veldrin(dir(), {"/?"}, "Y");
        EXPECT_EQ(run.status, 0) << fifo;
        EXPECT_EQ(run.out, kScenarioWarning + kUsage) << fifo;
        // The next round creates its own file under the same name, which would fail if this one
        // remained.
        fs::remove(dir() / "SCENARIO.DBS");
    }
}

TEST_F(BatchMode, AnUnknownOptionIsAnErrorWithAHint) {
    fs::remove(dir() / "SCENARIO.GLD");  // asked for nothing: no scenario question either
    // Options with dashes are matched by case, unlike the switches, so --HELP is unknown. A usage
    // error gives status 2, apart from the 1 of a file that cannot be used.
    for (const char* option : {"--anything-unknown", "--HELP", "-x"}) {
        const RunResult run = run_veldrin(dir(), {option, "/ALL"});
        EXPECT_EQ(run.status, 2) << option;
        EXPECT_EQ(run.out, "") << option;
        EXPECT_NE(run.err.find(option), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    auto expected = start_with({});
    expected.erase("SCENARIO.GLD");
    EXPECT_EQ(files(), expected);
}

// A copy of the full party's save with its position set.
Bytes with_position(Bytes file, int map, int sub_map, int x, int y) {
    // The place of the position record depends on the size of the party, given here as 6, so this
    // suits only saves with all slots in use. The span points into the local copy of the file,
    // which is then returned.
    ByteSpan record(file.data() + file.size() - position_distance_from_end(6), kPositionRecordSize);
    // The numbers are stored in 16 bits and the listing reads them as signed: 65535 comes out as
    // -1 and 65531 as -5.
    set_u16(record, pos::kMap, static_cast<std::uint16_t>(map));
    set_u16(record, pos::kSubMap, static_cast<std::uint16_t>(sub_map));
    set_u16(record, pos::kX, static_cast<std::uint16_t>(x));
    set_u16(record, pos::kY, static_cast<std::uint16_t>(y));
    return file;
}

TEST_F(BatchMode, ListingPrintsOneLinePerFileInNameOrderAndChangesNothing) {
    // With a pattern in place of the save file there is nothing to edit. The answers serve
    // PARTY4.DBS, which is the first in name order.
    const RunResult run = run_veldrin(dir(), {"*.DBS", "/P"}, "NN");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "\n" + kParty4Questions +
                           "File=PARTY4.DBS    Map#=11 Sub=0  X=25 Y=3  \n"
                           "File=SAVEGAME.DBS  Map#=3  Sub=2  X=12 Y=7  \n" +
                           kDone);
    EXPECT_EQ(files(), start_with({}));
}

TEST_F(BatchMode, ListingColumnsSignedNumbersAndDirectories) {
    fs::create_directory(dir() / "maps");
    // The values try the column widths. Numbers are padded to two places but never cut, so 123 and
    // 1000 push the rest of the line to the right.
    write_bytes(dir() / "maps" / "ABCDEFGH.DBS", with_position(save_, 65535, 123, 5, 42));
    write_bytes(dir() / "maps" / "b.dbs", with_position(save_, 7, 10, 1000, 65531));
    write_bytes(dir() / "maps" / "NOTES.TXT", Bytes(10, 'x'));
    // File names are shown without their folder and padded so that the columns line up: b.dbs gets
    // as much room as ABCDEFGH.DBS.
    const std::string lines =
        "\n"
        "File=ABCDEFGH.DBS  Map#=-1 Sub=123 X=5  Y=42 \n"
        "File=b.dbs         Map#=7  Sub=10 X=1000 Y=-5 \n";
    // Taken from the disk, since start_with knows nothing of the maps folder.
    const auto before = files();

    // A wildcard as the save file names files to list, not one to change.
    RunResult run = run_veldrin(dir(), {"maps/*.dbs", "/P", "/ALL"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, lines + kDone);
    // /ALL stood on the command line and must have had no effect on the listed files or on the two
    // saves.
    EXPECT_EQ(files(), before);

    // The specification after the P; the save file is changed afterwards.
    run = run_veldrin(dir(), {"SAVEGAME.DBS", "/Pmaps/*.DBS", "/CURE"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, lines + kDone);
    auto expected = before;
    // Only the save named first is edited; the files listed by /P are merely read.
    expected["SAVEGAME.DBS"] = edited(save_, kAllSlots, kCure);
    expected["SAVEGAME.DBS.BAK"] = save_;
    EXPECT_EQ(files(), expected);
}

TEST_F(BatchMode, ListingStopsAtAFileTooShortToBeASave) {
    fs::create_directory(dir() / "maps");
    write_bytes(dir() / "maps" / "ABCDEFGH.DBS", with_position(save_, 65535, 123, 5, 42));
    write_bytes(dir() / "maps" / "NOTES.TXT", Bytes(10, 'x'));
    const auto before = files();
    // The pattern *.* also takes in the 10-byte NOTES.TXT, which comes second in name order.
    const RunResult run = run_veldrin(dir(), {"SAVEGAME.DBS", "/Pmaps/*.*", "/ALL"});
    EXPECT_EQ(run.status, 1);
    const std::string first = "\nFile=ABCDEFGH.DBS  Map#=-1 Sub=123 X=5  Y=42 \n";
    // The line already printed stays, and standard output ends there without the closing line.
    EXPECT_EQ(run.out, first) << "the message is not the listing's";
    const std::string message = run.err;
    EXPECT_NE(message.find("maps/NOTES.TXT"), std::string::npos) << message;
    EXPECT_NE(message.find(" 10 "), std::string::npos) << message;
    // The listing comes before the edits, so its failure also keeps /ALL from being carried out on
    // a save that is itself in order.
    EXPECT_EQ(files(), before);
}

TEST_F(BatchMode, ListingWithoutMatchesEndsTheRun) {
    const RunResult run = run_veldrin(dir(), {"SAVEGAME.DBS", "/P*.XYZ", "/ALL"});
    EXPECT_EQ(run.status, 0);
    // Finding nothing is no error by status, but the run ends there: /ALL is not carried out and
    // the closing line is missing.
    EXPECT_EQ(run.out, "Filespec not found\n");
    EXPECT_EQ(files(), start_with({}));
}

TEST_F(BatchMode, TheAnswersGivenToTheListingDecideItsRecordAndAreNotAskedAgain) {
    // Keeping the two doubtful slots makes a party of six: the record 5288 bytes from the end.
    const ByteView at6(party4_.data() + party4_.size() - position_distance_from_end(6), 18);
    char line[128];
    // Uses the format of the listing, with the numbers read from the sample at the place for a
    // party of six. The party of four has its record elsewhere, so the line shows which count the
    // listing used.
    std::snprintf(line, sizeof line, "File=PARTY4.DBS    Map#=%-2d Sub=%-2d X=%-2d Y=%-2d \n",
                  get_i16(at6, pos::kMap), get_i16(at6, pos::kSubMap), get_i16(at6, pos::kX),
                  get_i16(at6, pos::kY));
    // Two answers are given although both the listing and the edit depend on them. The questions
    // may appear only once, and the edit must then reach all six slots.
    RunResult run = run_veldrin(dir(), {"PARTY4.DBS", "/P", "/SK"}, "YY");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "\n" + kParty4Questions + line + kDone);
    EXPECT_EQ(files(), start_with({{"PARTY4.DBS", edited(party4_, kAllSlots, kSkill)},
                                   {"PARTY4.DBS.BAK", party4_}}));

    fs::remove(dir() / "PARTY4.DBS.BAK");
    SetUp();
    // With both slots refused, the same file shows the record for a party of four, and the edit
    // reaches only the last four slots.
    run = run_veldrin(dir(), {"PARTY4.DBS", "/P*.DBS", "/HEAL"}, "NN");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "\n" + kParty4Questions +
                           "File=PARTY4.DBS    Map#=11 Sub=0  X=25 Y=3  \n"
                           "File=SAVEGAME.DBS  Map#=3  Sub=2  X=12 Y=7  \n" +
                           kDone);
    EXPECT_EQ(files(),
              start_with(changed("PARTY4.DBS", party4_, edited(party4_, kLastFour, kHeal))));
}

TEST_F(BatchMode, AListingThatKeptNoSlotLeavesTheSaveFileToANewCheck) {
    // No slot of this save holds a name: every slot is asked about, last slot first.
    Bytes nameless = save_;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        // A record starts with its name, so zeroing the first kNameLength bytes leaves an empty
        // name and the rest of the character untouched.
        std::fill_n(nameless.end() - static_cast<std::ptrdiff_t>(slot_distance_from_end(slot)),
                    rec::kNameLength, 0);
    }
    // After six refusals the party counts as having no members, and the listing takes the record
    // for a count of 0.
    const ByteView at0(nameless.data() + nameless.size() - position_distance_from_end(0), 18);
    char line[128];
    std::snprintf(line, sizeof line, "File=NONAME.DBS    Map#=%-2d Sub=%-2d X=%-2d Y=%-2d \n",
                  get_i16(at0, pos::kMap), get_i16(at0, pos::kSubMap), get_i16(at0, pos::kX),
                  get_i16(at0, pos::kY));
    std::string six_questions;
    for (int i = 0; i < kSlotCount; ++i) six_questions += question("");
    // Twelve answers serve two rounds of six, the first for the listing and the second for the
    // edit. In the second case the new round begins with Y, and since the last slot is asked about
    // first, only slot 5 is kept. In the third case the later count of 2 spares the second round
    // and gives slots 4 and 5.
    const QuestionCase cases[] = {
        // The listing keeps none, so the names are checked again for the run.
        {{"/P", "/HEAL"},
         "NNNNNNYYYYYY",
         "\n" + six_questions + line + six_questions + kDone,
         kAllSlots},
        // The listing replaced the count given before it.
        {{"/#=3", "/P", "/HEAL"},
         "NNNNNNYNNNNN",
         "\n" + six_questions + line + six_questions + kDone,
         {5}},
        // A count given after the listing is used as it stands.
        {{"/P", "/#=2", "/HEAL"}, "NNNNNN", "\n" + six_questions + line + kDone, {4, 5}},
    };
    for (const QuestionCase& test : cases) {
        SetUp();
        write_bytes(dir() / "NONAME.DBS", nameless);
        std::vector<std::string> args = {"NONAME.DBS"};
        args.insert(args.end(), test.switches.begin(), test.switches.end());
        const RunResult run = run_veldrin(dir(), args, test.answers);
        const std::string label = ::testing::PrintToString(test.switches);
        EXPECT_EQ(run.status, 0) << label;
        EXPECT_EQ(run.out, test.output) << label;
        EXPECT_EQ(files(),
                  start_with(changed("NONAME.DBS", nameless, edited(nameless, test.slots, kHeal))))
            << label;
        // SetUp does not know this file, so it is removed here together with its backup.
        fs::remove(dir() / "NONAME.DBS");
        fs::remove(dir() / "NONAME.DBS.BAK");
    }
}

TEST_F(BatchMode, AnotherFilesListingLeavesTheSaveFilesCountAlone) {
    // The file name follows the /P directly. The listing is of another file, so the count of 3
    // given before it still holds and slots 3, 4 and 5 are edited, whereas a listing of the save
    // itself would have replaced it.
    const RunResult run =
        run_veldrin(dir(), {"SAVEGAME.DBS", "/#=3", "/PPARTY4.DBS", "/HEAL"}, "NN");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "\n" + kParty4Questions + "File=PARTY4.DBS    Map#=11 Sub=0  X=25 Y=3  \n" + kDone);
    EXPECT_EQ(files(), start_with({{"SAVEGAME.DBS", edited(save_, {3, 4, 5}, kHeal)},
                                   {"SAVEGAME.DBS.BAK", save_}}));
}

}  // namespace
}  // namespace vd
