// veldrin --set and --get as processes on copies of the sample game: every
// kind of field by its key, the bytes each assignment changes and no other,
// the copy and the summary of an import, and every refusal leaving every
// file of the folder as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>

#include "common/bytes.h"
#include "model/character_record.h"
#include "tests/e2e/batch_mode/veldrin_process.h"
#include "tests/support/record_offsets.h"

namespace vd::test_support {
namespace {

using Json = nlohmann::json;

// The fixture for the tests of both options. Each test gets its own directory with a full party, a
// party of four and the scenario database. save_ keeps the bytes of SAVEGAME.DBS as they were: the
// tests build the expected file from a copy of it, and slot1() and position() work out offsets
// from its length, so it must stay unchanged during a test.
class SetGet : public ::testing::Test {
  protected:
    void SetUp() override {
        save_ = read_bytes(fs::path(VELDRIN_SAMPLE_DIR) / "SAVEGAME.DBS");
        write_bytes(dir() / "SAVEGAME.DBS", save_);
        fs::copy_file(fs::path(VELDRIN_SAMPLE_DIR) / "PARTY4.DBS", dir() / "PARTY4.DBS");
        fs::copy_file(fs::path(VELDRIN_SAMPLE_DIR) / "SCENARIO.DBS", dir() / "SCENARIO.DBS");
    }

    const fs::path& dir() const { return temp_.path(); }
    std::map<std::string, Bytes> files() const { return files_in(dir()); }
    RunResult run(const std::vector<std::string>& args, const std::string& input = "") {
        return run_veldrin(dir(), args, input);
    }
    // Where slot 1's record and the position record of a party of six lie.
    std::size_t slot1() const { return save_.size() - slot_distance_from_end(0); }
    // Holds for SAVEGAME.DBS only: the distance depends on the size of the party, so another file
    // needs its own length and count.
    std::size_t position() const { return save_.size() - position_distance_from_end(6); }

    TempDir temp_;
    Bytes save_;
};

// One assignment of each kind of field: the bytes it must leave, the line it
// says, and what --get then prints for the key (and for a second key).
TEST_F(SetGet, EveryKindOfFieldByItsKey) {
    // expect makes the wanted file out of a copy of save_, given the offsets of slot 1's record
    // and of the position. Since the whole file is compared, a stray byte written anywhere fails
    // the case. got is the complete output of --get, one line for each key in get.
    struct Case {
        std::string assignment;
        std::function<void(Bytes&, std::size_t record, std::size_t position)> expect;
        std::string said;  // after "slot 1 BRANDOCK: " (or the position's label)
        std::vector<std::string> get;
        std::string got;
    };
    const std::size_t r = slot1();
    // Gold is read as a signed number, and the old value comes from the sample file, so the
    // expected text follows the file.
    const std::string gold = std::to_string(get_i32(ByteView(save_).subspan(r), rec::kGold));
    // Keys count items from 0 and messages count them from 1, so items[3] is reported as item 4.
    const std::size_t item3 = rec::inventory_entry(3);
    // Names are matched without regard to case: race_name=dwarf stores 2, and --get then prints
    // Dwarf. Spells are single bits: spells[3] is bit 3 of the first byte, 0x08, and spells[4] is
    // read back beside it to show that the neighbouring bit kept its value. The position cases are
    // reported under "position", though the command names slot 1.
    const Case cases[] = {
        {"strength=18",
         [](Bytes& f, std::size_t at, std::size_t) { f[at + rec::kAttributes] = 18; },
         "slot 1 BRANDOCK: STRENGTH 7 -> 18",
         {"strength"},
         "18\n"},
        {"gold=-5",
         [](Bytes& f, std::size_t at, std::size_t) {
             // -5 as a 32-bit two's complement number: 4294967296 - 5 = 0xFFFFFFFB.
             set_u32(ByteSpan(f).subspan(at), rec::kGold, 0xFFFFFFFB);
         },
         "slot 1 BRANDOCK: Gold " + gold + " -> -5",
         {"gold"},
         "-5\n"},
        {"items[0].flags=129",
         [](Bytes& f, std::size_t at, std::size_t) {
             // 129 is above 127, so reading it back as 129 shows that the byte is treated as
             // unsigned.
             f[at + rec::inventory_entry(0) + inv::kFlags] = 129;
         },
         "slot 1 BRANDOCK: item 1 flags " +
             std::to_string(save_[r + rec::inventory_entry(0) + inv::kFlags]) + " -> 129",
         {"items[0].flags"},
         "129\n"},
        {"race_name=dwarf",
         [](Bytes& f, std::size_t at, std::size_t) { f[at + rec::kRace] = 2; },
         "slot 1 BRANDOCK: Race 0 (Human) -> 2 (Dwarf)",
         {"race", "race_name"},
         "2\nDwarf\n"},
        {"class=13",
         [](Bytes& f, std::size_t at, std::size_t) { f[at + rec::kClass] = 13; },
         "slot 1 BRANDOCK: Class 0 (Fighter) -> 13 (Ninja)",
         {"class_name"},
         "Ninja\n"},
        {"spells[3]=1",
         [](Bytes& f, std::size_t at, std::size_t) { f[at + rec::kSpellsKnown] |= 0x08; },
         "slot 1 BRANDOCK: learned Fireball",
         {"spells[3]", "spells[4]"},
         "1\n" + std::to_string((save_[r + rec::kSpellsKnown] >> 4) & 1) + "\n"},
        {"items[3].item=1",
         [&](Bytes& f, std::size_t at, std::size_t) {
             // Only the item number changes; the other bytes of the entry, its charges and flags
             // among them, have to stay as they were.
             set_u16(ByteSpan(f).subspan(at), item3 + inv::kItem, 1);
         },
         "slot 1 BRANDOCK: item 4 " +
             std::to_string(get_u16(ByteView(save_).subspan(r), item3 + inv::kItem)) +
             " -> 1 (DAGGER 1-4)",
         {"items[3].item", "items[3].description"},
         "1\nDAGGER 1-4\n"},
        {"items[3].charges=5",
         [&](Bytes& f, std::size_t at, std::size_t) { f[at + item3 + inv::kCharges] = 5; },
         "slot 1 BRANDOCK: item 4 charges 0 -> 5",
         {"items[3].charges"},
         "5\n"},
        {"position.x=4",
         [](Bytes& f, std::size_t, std::size_t p) { set_u16(ByteSpan(f).subspan(p), pos::kX, 4); },
         "position: X 12 -> 4",
         {"position.x"},
         "4\n"},
        {"position.facing_name=West",
         [](Bytes& f, std::size_t, std::size_t p) {
             // Facings count from 0 in the order North, East, South, West, so West is stored as 3.
             set_u16(ByteSpan(f).subspan(p), pos::kFacing, 3);
         },
         "position: Facing 1 (East) -> 3 (West)",
         {"position.facing", "position.facing_name"},
         "3\nWest\n"},
        {"name=BOB",
         [](Bytes& f, std::size_t at, std::size_t) {
             // A zero byte ends the name and what follows it is left alone: BRANDOCK becomes B, O,
             // B, 0 and then the old D, O, C, K. Clearing the rest of the field would fail the
             // comparison.
             f[at + 0] = 'B', f[at + 1] = 'O', f[at + 2] = 'B', f[at + 3] = 0;
         },
         "slot 1 BRANDOCK: name BRANDOCK -> BOB",
         {"name"},
         "BOB\n"},
    };
    for (const Case& c : cases) {
        write_bytes(dir() / "SAVEGAME.DBS", save_);
        // The copy of the round before goes too, so the one checked below was made by this run. In
        // the first round there is none, which remove accepts.
        fs::remove(dir() / "SAVEGAME.DBS.BAK");
        Bytes expected = save_;
        c.expect(expected, slot1(), position());
        const RunResult set = run({"--set", "SAVEGAME.DBS", "1", c.assignment});
        EXPECT_EQ(set.status, 0) << c.assignment << ": " << set.err;
        EXPECT_EQ(set.out, c.said + "\n") << c.assignment;
        EXPECT_NE(set.err.find("before: SAVEGAME.DBS.BAK"), std::string::npos) << set.err;
        EXPECT_EQ(read_bytes(dir() / "SAVEGAME.DBS"), expected) << c.assignment;
        EXPECT_EQ(read_bytes(dir() / "SAVEGAME.DBS.BAK"), save_) << c.assignment;
        // The keys are read in a second process, so the values come from the file as written.
        std::vector<std::string> get = {"--get", "SAVEGAME.DBS", "1"};
        get.insert(get.end(), c.get.begin(), c.get.end());
        const RunResult got = run(get);
        EXPECT_EQ(got.status, 0) << c.assignment << ": " << got.err;
        EXPECT_EQ(got.out, c.got) << c.assignment;
        // Setting it again changes nothing and makes no new copy.
        const std::map<std::string, Bytes> after = files();
        const RunResult again = run({"--set", "SAVEGAME.DBS", "1", c.assignment});
        // "Nothing to change" is said of the slot even for a position key. The label carries the
        // name now in the file, so after name=BOB it reads BOB, while the first run still said
        // BRANDOCK.
        EXPECT_EQ(again.out,
                  c.said.substr(0, c.said.find(':')) == "position"
                      ? "slot 1 BRANDOCK: nothing to change\n"
                      : "slot 1 " + std::string(c.assignment == "name=BOB" ? "BOB" : "BRANDOCK") +
                            ": nothing to change\n")
            << c.assignment;
        EXPECT_EQ(files(), after) << c.assignment;
    }
}

// Many keys are checked first and written in one run: the file as the
// assignments one by one would leave it, one copy of the file as it was; a
// dry run says the same and writes nothing.
TEST_F(SetGet, AssignmentsTogetherAreOneChangeAndADryRunWritesNothing) {
    // The words are deliberately not in the order of the report: race_name is given last but
    // reported second, after STRENGTH. The report has an order of its own.
    const std::vector<std::string> words = {"strength=18", "items[3].charges=5", "position.x=4",
                                            "race_name=Dwarf"};
    Bytes expected = save_;
    expected[slot1() + rec::kAttributes] = 18;
    expected[slot1() + rec::inventory_entry(3) + inv::kCharges] = 5;
    expected[slot1() + rec::kRace] = 2;
    set_u16(ByteSpan(expected).subspan(position()), pos::kX, 4);
    const std::string said =
        "slot 1 BRANDOCK: STRENGTH 7 -> 18\nslot 1 BRANDOCK: Race 0 (Human) -> 2 (Dwarf)\n"
        "slot 1 BRANDOCK: item 4 charges 0 -> 5\nposition: X 12 -> 4\n";

    const std::map<std::string, Bytes> before = files();
    std::vector<std::string> args = {"--set", "--dry-run", "SAVEGAME.DBS", "1"};
    args.insert(args.end(), words.begin(), words.end());
    RunResult r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, said + "dry run: nothing was written to SAVEGAME.DBS\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(files(), before);

    // Takes out --dry-run, the second word, so that the real run has exactly the same assignments
    // as the rehearsal.
    args.erase(args.begin() + 1);
    r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, said);
    // Four assignments, counted apart: three fields of the slot and one of the position.
    EXPECT_EQ(r.err,
              "SAVEGAME.DBS: slot 1 BRANDOCK 3 fields, position 1 field changed; before: "
              "SAVEGAME.DBS.BAK (veldrin --diff SAVEGAME.DBS.BAK SAVEGAME.DBS)\n");
    EXPECT_EQ(read_bytes(dir() / "SAVEGAME.DBS"), expected);
    EXPECT_EQ(read_bytes(dir() / "SAVEGAME.DBS.BAK"), save_);
    // Had each assignment been written by itself, the copies would have moved along and this file
    // would exist.
    EXPECT_FALSE(fs::exists(dir() / "SAVEGAME.DBS.BAK.1"));

    // --diff of the copy and the file names the same changes.
    r = run({"--diff", "SAVEGAME.DBS.BAK", "SAVEGAME.DBS"});
    EXPECT_EQ(r.out, said);
}

// The position belongs to the party: any slot names it, one without a
// character too, and in a smaller party it lies nearer the end.
TEST_F(SetGet, ThePositionOfAPartyOfFour) {
    Bytes party4 = read_bytes(dir() / "PARTY4.DBS");
    const std::size_t at = party4.size() - position_distance_from_end(4);
    // Slot 1 of this file holds no character, and setting its strength is refused in the tests
    // below. A position key is taken all the same.
    const RunResult r = run({"--set", "PARTY4.DBS", "1", "position.map=7", "position.y=9"});
    EXPECT_EQ(r.status, 0) << r.err;
    set_u16(ByteSpan(party4).subspan(at), pos::kMap, 7);
    set_u16(ByteSpan(party4).subspan(at), pos::kY, 9);
    EXPECT_EQ(read_bytes(dir() / "PARTY4.DBS"), party4);
    EXPECT_EQ(run({"--get", "PARTY4.DBS", "6", "position.map", "position.y"}).out, "7\n9\n");
}

// Every refusal names what is wrong, and no file of the folder changes.
TEST_F(SetGet, RefusalsWriteNothing) {
    // HERO.CHR is slot 1's record cut out of the save, so its content is good and only the kind of
    // file is wrong for --set.
    write_bytes(dir() / "HERO.CHR",
                Bytes(save_.begin() + static_cast<std::ptrdiff_t>(slot1()),
                      save_.begin() + static_cast<std::ptrdiff_t>(slot1()) + kRecordSize));
    // The export has to exist before the snapshot below, as it is one of the files that must not
    // change.
    ASSERT_EQ(run({"--export", "SAVEGAME.DBS", "1", "HERO.json"}).status, 0);
    // args leaves out --set, which the loop puts in front. said need only be part of the error
    // output, so a case may give just the telling piece of a long message.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string said;
    };
    const std::string none = "; nothing was written";
    // Limits come from how a field is stored: gold fails one above the largest signed 32-bit
    // number, and item 40000 fails because item numbers are signed 16-bit, though it would fit an
    // unsigned one. race=3 with race_name=Dwarf is a contradiction, as Dwarf is 2; a number and
    // its name may not disagree in one command. The hint for x gives the full key, position.x.
    const Case cases[] = {
        {{"SAVEGAME.DBS", "1", "strength=300"},
         1,
         "strength: 300 is out of the field's range 0..255" + none},
        {{"SAVEGAME.DBS", "1", "gold=2147483648"},
         1,
         "gold: 2147483648 is out of the field's range -2147483648..2147483647"},
        {{"SAVEGAME.DBS", "1", "spells[3]=2"}, 1, "spells[3]: 2 is out of the field's range 0..1"},
        {{"SAVEGAME.DBS", "1", "items[3].item=40000"},
         1,
         "items[3].item: 40000 is out of the field's range -32768..32767"},
        {{"SAVEGAME.DBS", "1", "strength=18.5"}, 1, "strength: \"18.5\" is no number"},
        {{"SAVEGAME.DBS", "1", "strength="}, 1, "strength: no value"},
        {{"SAVEGAME.DBS", "1", "strength"}, 1, "\"strength\" sets nothing: write KEY=VALUE"},
        {{"SAVEGAME.DBS", "1", "strenght=18"},
         1,
         "\"strenght\" is no key of a character or the position (did you mean \"strength\"?)"},
        {{"SAVEGAME.DBS", "1", "x=4"}, 1, "(did you mean \"position.x\"?)"},
        {{"SAVEGAME.DBS", "1", "strength=1", "strength=2"}, 1, "\"strength\" is given twice"},
        {{"SAVEGAME.DBS", "1", "race=3", "race_name=Dwarf"},
         1,
         "race_name: \"Dwarf\" does not name race 3 (Gnome)"},
        {{"SAVEGAME.DBS", "1", "race_name=Orc"}, 1, "race_name: \"Orc\" names no race (Human, Elf"},
        {{"SAVEGAME.DBS", "1", "position.facing_name=Up"},
         1,
         "position.facing_name: \"Up\" names no facing (North, East, South, West)"},
        {{"SAVEGAME.DBS", "1", "items[3].description=AXE"},
         1,
         "the description is only shown beside the item number: set items[3].item"},
        {{"SAVEGAME.DBS", "1", "name="}, 1, "name: is empty, so the slot would count as empty"},
        {{"SAVEGAME.DBS", "1", "name=A~B"}, 1, "name: \"A~B\" is not taken for a character's name"},
        {{"SAVEGAME.DBS", "1", "name=LONGERTHAN8"}, 1, "is longer than 8 characters"},
        {{"SAVEGAME.DBS", "7", "strength=18"}, 2, "no slot 7: a slot is a number from 1 to 6"},
        {{"SAVEGAME.DBS", "1"}, 2, "usage: veldrin --set [--dry-run] SAVE SLOT KEY=VALUE"},
        {{"--json", "SAVEGAME.DBS", "1", "strength=1"}, 2, "usage: veldrin --set"},
        {{"PARTY4.DBS", "1", "strength=18"}, 1, "slot 1 of PARTY4.DBS holds no character" + none},
        {{"HERO.CHR", "1", "strength=18"}, 1, "HERO.CHR is a character file, not a save file"},
        {{"HERO.json", "1", "strength=18"}, 1, "HERO.json is an export, not a save file"},
        {{"NONE.DBS", "1", "strength=18"}, 1, "NONE.DBS"},
        {{"SCENARIO.DBS", "1", "strength=18"}, 1, "scenario database"},
    };
    // One snapshot serves the whole table, since no case may change anything. If one did, the
    // cases after it would fail as well, so look at the first failure.
    const std::map<std::string, Bytes> before = files();
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--set"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = run(args);
        const std::string shown = c.args.back();
        EXPECT_EQ(r.status, c.status) << shown << ": " << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << shown << ": " << r.err;
        // Errors go to the error output alone, so a script that reads the standard output gets
        // nothing from a refused run.
        EXPECT_EQ(r.out, "") << shown;
        EXPECT_EQ(files(), before) << shown;
    }
}

// A save file another veldrin holds is refused, naming the holder.
TEST_F(SetGet, ALockedSaveFileIsRefused) {
    // Opened for writing because fcntl grants a write lock only on a descriptor that can write.
    const int fd = ::open((dir() / "SAVEGAME.DBS").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // Record locks belong to a process and are not passed on by fork, so the child has to take the
    // lock itself. It must be another process at all because a process does not conflict with its
    // own locks.
    const pid_t holder = ::fork();
    if (holder == 0) {
        // Start and length stay zero, which for fcntl means from the first byte to the end of the
        // file, however long it is.
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        // _exit and not exit, so that the child does not run the exit handlers or flush the output
        // buffers it shares in copy with the test.
        if (::fcntl(fd, F_SETLK, &lock) != 0) ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    ::close(fd);
    // Until the holder has its lock, a run may still get through; wait for it.
    RunResult r;
    // Waits at most 200 times 10 ms, about two seconds.
    for (int i = 0; i < 200; ++i) {
        const int probe_fd = ::open((dir() / "SAVEGAME.DBS").c_str(), O_RDONLY);
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        // F_GETLK takes no lock. It sets the type to F_UNLCK when nothing is in the way, so any
        // other type means that the child has its lock. Closing the descriptor in this process
        // does not touch the child's lock.
        const bool held = ::fcntl(probe_fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
        ::close(probe_fd);
        if (held) break;
        usleep(10000);
    }
    const std::map<std::string, Bytes> before = files();
    r = run({"--set", "SAVEGAME.DBS", "1", "strength=18"});
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("is being changed by process " + std::to_string(holder)),
              std::string::npos)
        << r.err;
    EXPECT_EQ(files(), before);
}

TEST_F(SetGet, GetPrintsPlainAndJson) {
    // Values are printed bare, one to a line and in the order of the keys, so a caller can read
    // them by position.
    RunResult r = run({"--get", "SAVEGAME.DBS", "2", "name", "strength", "race_name",
                       "items[0].description", "position.facing_name", "spells[0]"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "ISELDA\n12\nElf\nVELVETINE/AEGIS AC:-3\nEast\n1\n");
    EXPECT_EQ(r.err, "");

    r = run({"--get", "--json", "SAVEGAME.DBS", "2", "strength", "race_name", "position.x", "name",
             "class"});
    EXPECT_EQ(r.status, 0) << r.err;
    const Json j = Json::parse(r.out);
    EXPECT_EQ(j["format"], "veldrin/1");
    EXPECT_EQ(j["file"], "SAVEGAME.DBS");
    EXPECT_EQ(j["slot"], 2);
    // Numeric fields come as JSON numbers and names as strings. The comparison takes no account of
    // key order, so the order is checked on the text below.
    EXPECT_EQ(j["values"], Json::parse(R"({"strength": 12, "race_name": "Elf", "position.x": 12,
                                           "name": "ISELDA", "class": 3})"));
    // Its keys in the order asked.
    EXPECT_LT(r.out.find("\"race_name\""), r.out.find("\"position.x\""));

    // From an export, as from the save file; a value past its table is null.
    ASSERT_EQ(run({"--set", "SAVEGAME.DBS", "2", "class=200"}).status, 0);
    ASSERT_EQ(run({"--export", "SAVEGAME.DBS", "2", "ISELDA.json"}).status, 0);
    r = run({"--get", "--json", "ISELDA.json", "2", "class", "class_name"});
    EXPECT_EQ(Json::parse(r.out)["values"], Json::parse(R"({"class": 200, "class_name": null})"));
    r = run({"--get", "ISELDA.json", "2", "class_name", "strength"});
    // Plain output has no null: the missing name is an empty line, which keeps strength on the
    // second line.
    EXPECT_EQ(r.out, "\n12\n");
}

// The list of keys is what --get takes: every key of it reads.
TEST_F(SetGet, EveryListedKeyIsTaken) {
    const RunResult list = run({"--get", "--keys"});
    EXPECT_EQ(list.status, 0) << list.err;
    std::vector<std::string> args = {"--get", "SAVEGAME.DBS", "2"};
    std::size_t count = 0;
    // Cuts the list at each newline and adds the keys to one --get command. A last key without a
    // newline after it would not be counted.
    for (std::size_t at = 0, end; (end = list.out.find('\n', at)) != std::string::npos;
         at = end + 1, ++count) {
        args.push_back(list.out.substr(at, end - at));
    }
    // Some keys that must be in the list, among them spells[95] and items[19].armor_class, so that
    // a list cut short is noticed even if all that remains of it can be read.
    for (const char* key : {"name", "strength", "spells[95]", "items[19].armor_class",
                            "items[0].description", "class_name", "position.facing_name"}) {
        EXPECT_NE(std::find(args.begin(), args.end(), key), args.end()) << key;
    }
    const RunResult r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    // One line for each key, empty values included. A value with a newline in it, or a key left
    // out, would upset the count.
    EXPECT_EQ(static_cast<std::size_t>(std::count(r.out.begin(), r.out.end(), '\n')), count);
    // --keys stands alone; with a file beside it the command line is wrong, hence status 2.
    EXPECT_EQ(run({"--get", "--keys", "SAVEGAME.DBS"}).status, 2);
}

TEST_F(SetGet, GetRefusals) {
    // The export holds slot 2 and nothing else, neither another slot nor the party's position; the
    // cases for ISELDA.json below rest on that.
    ASSERT_EQ(run({"--export", "SAVEGAME.DBS", "2", "ISELDA.json"}).status, 0);
    write_bytes(dir() / "HERO.CHR",
                Bytes(save_.begin() + static_cast<std::ptrdiff_t>(slot1()),
                      save_.begin() + static_cast<std::ptrdiff_t>(slot1()) + kRecordSize));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string said;
    };
    // Asking for a slot that the file does not have counts as a wrong command line and gives 2. A
    // slot that exists but is empty, an unknown key, or a position the file does not hold gives 1.
    const Case cases[] = {
        {{"SAVEGAME.DBS", "1", "strenght"}, 1, "(did you mean \"strength\"?)"},
        {{"PARTY4.DBS", "1", "strength"}, 1, "slot 1 of PARTY4.DBS holds no character"},
        {{"ISELDA.json", "2", "position.x"}, 1, "ISELDA.json holds no party position"},
        {{"ISELDA.json", "3", "strength"}, 2, "ISELDA.json holds no slot 3"},
        {{"HERO.CHR", "1", "strength"}, 2, "HERO.CHR holds one character: it has no slots"},
        {{"SAVEGAME.DBS", "0", "strength"}, 2, "no slot 0"},
        {{"SAVEGAME.DBS", "1"}, 2, "usage: veldrin --get [--json] FILE SLOT KEY"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--get"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = run(args);
        EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.args.back() << ": " << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        // No value may be printed before the refusal, so a caller does not take part of an answer
        // for the whole.
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
}  // namespace vd::test_support
