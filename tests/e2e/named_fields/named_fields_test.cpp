// veldrin's commands by field name, run as processes on copies of the sample
// game: --diff, --show, --export, --import, --dry-run and the summary line of
// a batch run. Every file of the directory is compared after each run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "common/bytes.h"
#include "model/character_record.h"
#include "tests/e2e/batch_mode/veldrin_process.h"
#include "tests/support/record_offsets.h"

namespace vd::test_support {
namespace {

using Json = nlohmann::json;

// Runs veldrin as a process in a temporary directory holding copies of three sample files, then
// checks the exit status, both output streams and the bytes left on disk. SetUp keeps the bytes of
// two samples in save_ and party4_, and the tests take old values from these rather than from
// files a run may have rewritten. A test usually copies those bytes, changes a few at offsets from
// slot_at, writes the result under a new name and runs a command on it. Slots count from 0 in
// slot_at and record but from 1 on the command line and in the output. Each test gets a fixture
// and directory of its own, so the order of tests does not matter.
class NamedFields : public ::testing::Test {
  protected:
    void SetUp() override {
        save_ = read_bytes(fs::path(VELDRIN_SAMPLE_DIR) / "SAVEGAME.DBS");
        party4_ = read_bytes(fs::path(VELDRIN_SAMPLE_DIR) / "PARTY4.DBS");
        // slot_at subtracts from this size, and an unsigned subtraction on a short file would wrap
        // to a huge offset. A fatal failure in SetUp keeps the test body from running at all.
        ASSERT_GT(save_.size(), 20000u);
        write_bytes(dir() / "SAVEGAME.DBS", save_);
        write_bytes(dir() / "PARTY4.DBS", party4_);
        fs::copy_file(fs::path(VELDRIN_SAMPLE_DIR) / "SCENARIO.DBS", dir() / "SCENARIO.DBS");
    }

    const fs::path& dir() const { return temp_.path(); }

    // Comparing two of these maps catches a file that was added or removed as well as one whose
    // bytes changed, so a stray backup fails a test too.
    std::map<std::string, Bytes> files() const { return files_in(dir()); }

    // Records are found from the end of the file, not its start. slot_at(1) is the slot the
    // commands call 2, ISELDA in the sample.
    std::size_t slot_at(int slot) const { return save_.size() - slot_distance_from_end(slot); }
    // The offset comes from the size of save_, so `file` must have the same length as
    // SAVEGAME.DBS. Bytes of a file of another length would be read at the wrong place.
    CharacterRecord record(const Bytes& file, int slot) const {
        CharacterRecord r;
        std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(slot_at(slot)), r.size(), r.begin());
        return r;
    }

    // `input` holds the answers to questions a run asks, such as "YN"; most runs ask none and
    // leave it empty.
    RunResult run(const std::vector<std::string>& args, const std::string& input = "") {
        return run_veldrin(dir(), args, input);
    }

    TempDir temp_;
    // Set once in SetUp and only read or copied after that; it stands for the file as it was
    // before any run.
    Bytes save_;
    Bytes party4_;
};

std::string text_of(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// Every kind of field, one case each: what is changed in a copy of the
// sample save, and the line --diff says for it.
TEST_F(NamedFields, DiffNamesEachKindOfField) {
    // `change` edits the whole file in memory. It is handed the offsets of slot 2 and of the
    // position block, while the offset of slot 1 is captured as record1.
    struct Case {
        const char* kind;
        std::function<void(Bytes&, std::size_t slot2, std::size_t position)> change;
        std::string said;
    };
    const std::size_t record1 = slot_at(0);
    // Old values in the expected lines come from this record wherever the output shows a plain
    // number, so just the names and a few values are written out by hand.
    const CharacterRecord r1 = record(save_, 0);
    const std::string s1 = "slot 1 BRANDOCK: ";
    const auto u16 = [](const CharacterRecord& r, std::size_t at) { return get_u16(r, at); };
    const Case cases[] = {
        {"attribute",
         [&](Bytes& f, std::size_t, std::size_t) { f[record1 + rec::kAttributes] = 18; },
         s1 + "STRENGTH " + std::to_string(r1[rec::kAttributes]) + " -> 18"},
        {"32-bit signed",
         [&](Bytes& f, std::size_t, std::size_t) {
             // All bits set is 4294967295 unsigned and -1 signed. Expecting -1 proves that gold is
             // read as a signed number.
             set_u32(ByteSpan(f).subspan(record1), rec::kGold, 0xFFFFFFFF);
         },
         s1 + "Gold " + std::to_string(get_i32(r1, rec::kGold)) + " -> -1"},
        {"16-bit unsigned",
         [&](Bytes& f, std::size_t, std::size_t) {
             // The counterpart of the gold case: 65535 has to come out as it is, where a signed
             // 16-bit read would give -1.
             set_u16(ByteSpan(f).subspan(record1), rec::kMaxHitPoints, 65535);
         },
         s1 + "MAX HP " + std::to_string(u16(r1, rec::kMaxHitPoints)) + " -> 65535"},
        {"skill", [&](Bytes& f, std::size_t, std::size_t) { f[record1 + rec::kSkills + 33] = 100; },
         s1 + "Kirijitsu " + std::to_string(r1[rec::kSkills + 33]) + " -> 100"},
        {"spell points",
         [&](Bytes& f, std::size_t, std::size_t) {
             // 512 is 0x0200, so one of its bytes is 0 and the other 2. A reader that took a
             // single byte would print 0 or 2 instead.
             set_u16(ByteSpan(f).subspan(record1), rec::max_spell_points(5), 512);
         },
         s1 + "MAX Divine " + std::to_string(u16(r1, rec::max_spell_points(5))) + " -> 512"},
        {"spell",
         [&](Bytes& f, std::size_t, std::size_t) {
             // Flipping the bit makes a difference whatever the sample holds. The expected verb is
             // then chosen from the old bit: set before means forgot, clear before means learned.
             f[record1 + rec::kSpellsKnown] ^= 0x08;  // spell 3
         },
         s1 + ((r1[rec::kSpellsKnown] & 0x08) ? "forgot" : "learned") + " Fireball"},
        {"race", [&](Bytes& f, std::size_t, std::size_t) { f[record1 + rec::kRace] = 7; },
         s1 + "Race " + std::to_string(r1[rec::kRace]) + " (Human) -> 7 (Dracon)"},
        {"class past the table",
         [&](Bytes& f, std::size_t, std::size_t) { f[record1 + rec::kClass] = 200; },
         s1 + "Class 0 (Fighter) -> 200 (?)"},
        {"resistance",
         [&](Bytes& f, std::size_t, std::size_t) { f[record1 + rec::kCurrentResistances] = 128; },
         s1 + "current Fire resistance " + std::to_string(r1[rec::kCurrentResistances]) +
             " -> 128"},
        {"ailment",
         [&](Bytes& f, std::size_t, std::size_t) { f[record1 + rec::kAilments + 4] = 3; },
         s1 + "ailment poison " + std::to_string(r1[rec::kAilments + 4]) + " -> 3"},
        {"inventory item",
         [&](Bytes& f, std::size_t, std::size_t) {
             // Entries count from 0 here and from 1 in the output, so entry 19 is item 20. Just
             // the item number is written; the entry's other bytes stay equal and add no line.
             set_u16(ByteSpan(f).subspan(record1), rec::inventory_entry(19), 1);
         },
         s1 + "item 20 " + std::to_string(u16(r1, rec::inventory_entry(19))) +
             " -> 1 (DAGGER 1-4)"},
        {"inventory charges",
         [&](Bytes& f, std::size_t, std::size_t) {
             f[record1 + rec::inventory_entry(0) + inv::kCharges] = 99;
         },
         s1 + "item 1 charges " + std::to_string(r1[rec::inventory_entry(0) + inv::kCharges]) +
             " -> 99"},
        {"name", [&](Bytes& f, std::size_t slot2, std::size_t) { f[slot2 + 1] = 'Z'; },
         "slot 2 ISELDA: name ISELDA -> IZELDA"},
        {"position",
         [&](Bytes& f, std::size_t, std::size_t position) {
             set_u16(ByteSpan(f).subspan(position), pos::kX, 40);
         },
         "position: X 12 -> 40"},
        {"unnamed byte in a record",
         [&](Bytes& f, std::size_t, std::size_t) { f[record1 + 8] ^= 0xFF; },
         "1 unnamed byte differs"},
        // ISELDA's name ends at its seventh byte: the eighth is in no field's value.
        {"a byte of the name's field past its end",
         [&](Bytes& f, std::size_t slot2, std::size_t) { f[slot2 + rec::kName + 7] ^= 0x41; },
         "1 unnamed byte differs"},
        {"unnamed bytes before the party",
         [&](Bytes& f, std::size_t, std::size_t) {
             // Bytes that belong to no field get no line each: both changes are reported in one
             // line with their count, and the wording turns plural.
             f[100] ^= 1;
             f[200] ^= 1;
         },
         "2 unnamed bytes differ"},
    };
    // One offset serves all cases because they change bytes in place and keep the file's length.
    const std::size_t position = save_.size() - position_distance_from_end(6);
    for (const Case& c : cases) {
        // Each case starts again from the untouched sample. That is what lets the whole output be
        // compared with a single line, so an extra line fails as surely as a missing one.
        Bytes changed = save_;
        c.change(changed, slot_at(1), position);
        write_bytes(dir() / "NEW.DBS", changed);
        const RunResult r = run({"--diff", "SAVEGAME.DBS", "NEW.DBS"});
        // Status 1 means that the files differ and is not an error, which is why standard error
        // has to be empty as well.
        EXPECT_EQ(r.status, 1) << c.kind << r.err;
        EXPECT_EQ(r.out, c.said + "\n") << c.kind;
        EXPECT_EQ(r.err, "") << c.kind;
        EXPECT_EQ(read_bytes(dir() / "NEW.DBS"), changed) << c.kind;
    }
}

// Equality is tried both ways: two files with the same bytes, and one path given as both sides.
TEST_F(NamedFields, DiffOfEqualFilesSaysNothing) {
    write_bytes(dir() / "COPY.DBS", save_);
    const RunResult r = run({"--diff", "SAVEGAME.DBS", "COPY.DBS"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(run({"--diff", "PARTY4.DBS", "PARTY4.DBS"}).status, 0);
}

// A character file carries no slot number, so --diff looks for the slot of the save that holds the
// same name. The karma edit leaves the name alone, and slot 2 is still found. Between two
// character files there is no slot to print, and the label is just the name.
TEST_F(NamedFields, DiffOfASaveAgainstACharacterFile) {
    CharacterRecord iselda = record(save_, 1);
    write_bytes(dir() / "ISELDA.CHR", Bytes(iselda.begin(), iselda.end()));
    iselda[rec::kAttributes + 7] = 18;  // KARMA
    write_bytes(dir() / "KARMA.CHR", Bytes(iselda.begin(), iselda.end()));

    RunResult r = run({"--diff", "SAVEGAME.DBS", "ISELDA.CHR"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    r = run({"--diff", "SAVEGAME.DBS", "KARMA.CHR"});
    EXPECT_EQ(r.status, 1);
    const std::string karma =
        "KARMA " + std::to_string(record(save_, 1)[rec::kAttributes + 7]) + " -> 18\n";
    EXPECT_EQ(r.out, "slot 2 ISELDA: " + karma);
    r = run({"--diff", "ISELDA.CHR", "KARMA.CHR"});
    EXPECT_EQ(r.out, "ISELDA: " + karma);
    // Another slot, named: every field that differs from that character.
    r = run({"--diff", "KARMA.CHR", "SAVEGAME.DBS", "3"});
    EXPECT_EQ(r.status, 1);
    // The label takes its name from the save's slot even though the character file is the old
    // side. The line is searched for, not compared whole, because two different characters differ
    // in other fields too.
    EXPECT_NE(r.out.find("slot 3 KORVEN: name ISELDA -> KORVEN\n"), std::string::npos) << r.out;
    // No slot holds the name: the user is told to name one.
    iselda[1] = 'Q';
    // Changing the second byte turns ISELDA into IQELDA, a name that is in no slot of the sample.
    write_bytes(dir() / "OTHER.CHR", Bytes(iselda.begin(), iselda.end()));
    r = run({"--diff", "SAVEGAME.DBS", "OTHER.CHR"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("name the slot"), std::string::npos) << r.err;
}

// --diff uses status 1 for files that differ, so trouble needs a status of its own for a script to
// tell them apart. Standard output stays empty, so an error cannot be mistaken for a result.
TEST_F(NamedFields, TroubleIsStatusTwoAndNamesTheFile) {
    write_bytes(dir() / "SHORT.DBS", Bytes(1000, 0));
    fs::create_directory(dir() / "FOLDER");
    // Opening a pipe for reading waits until something opens it for writing, and nothing does
    // here. The command has to refuse it by its file type before opening it that way, or the test
    // would hang.
    ASSERT_EQ(::mkfifo((dir() / "PIPE.DBS").c_str(), 0600), 0);
    const std::map<std::string, Bytes> before = files();
    struct Case {
        std::vector<std::string> args;
        std::string said;
    };
    // The scenario database is named in lower case although the file on disk is in upper case, and
    // it must still be recognised. Slot 7 is one past the last of the six slots.
    const Case cases[] = {
        {{"--diff", "SAVEGAME.DBS", "NONE.DBS"}, "NONE.DBS"},
        {{"--diff", "SHORT.DBS", "SAVEGAME.DBS"}, "SHORT.DBS is 1000 bytes long"},
        {{"--diff", "SAVEGAME.DBS", "scenario.dbs"}, "scenario database"},
        {{"--diff", "SAVEGAME.DBS", "FOLDER"}, "not an ordinary file"},
        {{"--diff", "PIPE.DBS", "SAVEGAME.DBS"}, "PIPE.DBS is not an ordinary file"},
        {{"--diff", "SAVEGAME.DBS"}, "usage: veldrin --diff [--json] [-q] OLD NEW [SLOT]"},
        {{"--diff", "SAVEGAME.DBS", "PARTY4.DBS", "7"}, "no slot 7"},
    };
    for (const Case& c : cases) {
        const RunResult r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.said;
        EXPECT_EQ(r.out, "") << c.said;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << c.said << ": " << r.err;
    }
    EXPECT_EQ(files(), before);
}

TEST_F(NamedFields, ShowJsonParsesBackToTheFile) {
    const RunResult r = run({"--show", "--json", "SAVEGAME.DBS"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json doc = Json::parse(r.out);
    EXPECT_EQ(doc["format"], "veldrin/1");
    // Fatal, because `doc` is const and the loop below indexes this array; indexing a const JSON
    // array past its end is undefined behaviour.
    ASSERT_EQ(doc["characters"].size(), 6u);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const Json& s = doc["characters"][slot];
        // This local hides the namespace `rec` for plain uses, but a name before :: is looked up
        // among namespaces and types only. So rec[rec::kAttributes] indexes the record with the
        // namespace's constant.
        const CharacterRecord rec = record(save_, slot);
        EXPECT_EQ(s["slot"], slot + 1);
        EXPECT_EQ(s["holds_character"], true);
        const std::string hex = s["record"];
        // A byte is written as two hex digits, so the 584 bytes of a record make 1168. The check
        // comes first because substr throws when it starts past the end of the string.
        ASSERT_EQ(hex.size(), 2 * kRecordSize);
        // Digits 2*i and 2*i+1 hold byte i: "0f" at the start means that byte 0 is 15. The fatal
        // check stops at the first wrong byte instead of reporting hundreds.
        for (std::size_t i = 0; i < kRecordSize; ++i) {
            ASSERT_EQ(std::stoi(hex.substr(2 * i, 2), nullptr, 16), rec[i]) << slot << " " << i;
        }
        EXPECT_EQ(s["strength"], rec[rec::kAttributes]);
        EXPECT_EQ(s["exp_points"], get_i32(rec, rec::kExperience));
        EXPECT_EQ(s["items"][0]["item"], get_i16(rec, rec::inventory_entry(0)));
        EXPECT_EQ(s["items"][0]["charges"], rec[rec::inventory_entry(0) + inv::kCharges]);
        EXPECT_TRUE(s["race"].is_number()) << "a number in every slot";
        // The number is there for any race, while the name is null when the number has none.
        EXPECT_TRUE(s["race_name"].is_string() || s["race_name"].is_null());
        // A known spell is one set bit, so the number of set bits must equal the length of both
        // lists. Bytes 0x09 and 0x01, for example, would make three spells.
        std::size_t known = 0;
        for (int b = 0; b < rec::kSpellBytes; ++b)
            known += std::popcount(rec[rec::kSpellsKnown + b]);
        EXPECT_EQ(s["spells"].size(), known);
        EXPECT_EQ(s["spell_names"].size(), known);
    }
    EXPECT_EQ(doc["position"]["x"], 12);
    // One slot of a save, and a character file: the same shape.
    const Json one = Json::parse(run({"--show", "SAVEGAME.DBS", "2", "--json"}).out);
    // The option stood after the file and slot in this run, and the result has to be the same kind
    // of document.
    EXPECT_EQ(one["characters"].size(), 1u);
    EXPECT_EQ(one["characters"][0]["name"], "ISELDA");
    const CharacterRecord r2 = record(save_, 1);
    write_bytes(dir() / "ISELDA.CHR", Bytes(r2.begin(), r2.end()));
    const Json character = Json::parse(run({"--show", "--json", "ISELDA.CHR"}).out);
    EXPECT_EQ(character["format"], "veldrin/1");
    // A character file belongs to no slot; the key stays in the document and its value is null.
    EXPECT_EQ(character["characters"][0]["slot"], nullptr);
    EXPECT_EQ(character["characters"][0]["record"], one["characters"][0]["record"]);
}

TEST_F(NamedFields, ShowTextNamesTheFields) {
    const RunResult r = run({"--show", "PARTY4.DBS"});
    EXPECT_EQ(r.status, 0);
    // The doubled backslash makes the test look for the four characters \xB4, so a name byte that
    // is not plain text must be printed escaped and not raw.
    for (const char* piece :
         {"PARTY4.DBS: save file, party of 4\n", "slot 1 \\xB4: -- No Char --\n", "slot 3 ",
          "  STRENGTH: ", "  Race: ", "  base Fire resistance: ", "  item 1: ", "  spells known: ",
          "position\n", "  Map#: "}) {
        EXPECT_NE(r.out.find(piece), std::string::npos) << piece;
    }
}

// A round trip through JSON must keep the bytes no field names as well as the named ones. When
// nothing changes, the import writes nothing, makes no backup and prints nothing on standard
// error.
TEST_F(NamedFields, ExportThenImportChangesNoByteOfAnySlot) {
    for (const char* save : {"SAVEGAME.DBS", "PARTY4.DBS"}) {
        for (int slot = 1; slot <= kSlotCount; ++slot) {
            if (std::string(save) == "PARTY4.DBS" && slot <= 2) continue;  // no characters
            const std::string n = std::to_string(slot);
            // C.json is reused for every slot, which works because --export may replace a file
            // that is itself an export.
            RunResult r = run({"--export", save, n, "C.json"});
            ASSERT_EQ(r.status, 0) << save << slot << r.err;
            // Taken after the export so that C.json is already in the map and only the import can
            // cause a difference.
            const std::map<std::string, Bytes> before = files();
            r = run({"--import", save, n, "C.json"});
            EXPECT_EQ(r.status, 0) << save << slot << r.err;
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(files(), before) << save << slot;  // no byte, and no copy either
        }
    }
}

TEST_F(NamedFields, AnImportedEditIsExactlyThatField) {
    ASSERT_EQ(run({"--export", "SAVEGAME.DBS", "4", "M.json"}).status, 0);
    Json doc = Json::parse(text_of(read_bytes(dir() / "M.json")));
    const CharacterRecord before = record(save_, 3);
    Json& c = doc["characters"][0];
    EXPECT_EQ(c["name"], "MIRABEL");
    c["gold"] = 123456;
    // Changing the number alone would be refused, because the exported race_name would no longer
    // fit it. Both are edited together.
    c["race"] = 8;
    c["race_name"] = "felpurr";  // a name beside its number may be given with it
    // The two lists must stay in step: a number added without its name is refused, as the bad JSON
    // cases below show.
    c["spells"].push_back(95);
    c["spell_names"].push_back("Death Wish");
    // This Json type sorts the keys of an object, so the edited text is in alphabetical order
    // whatever order the export used. The import must not depend on key order.
    const std::string edited = doc.dump(1);
    write_bytes(dir() / "M.json", Bytes(edited.begin(), edited.end()));

    const RunResult r = run({"--import", "SAVEGAME.DBS", "4", "M.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes now = read_bytes(dir() / "SAVEGAME.DBS");
    CharacterRecord expected = before;
    set_u32(expected, rec::kGold, 123456);
    expected[rec::kRace] = 8;
    // Spell n is bit n % 8 of byte n / 8. For 95 that is byte 11 and bit 7, hence 0x80.
    expected[rec::kSpellsKnown + 11] |= 0x80;
    // The expected record is the old one with just these edits, so comparing all of it also shows
    // that no other byte of the slot moved.
    EXPECT_EQ(record(now, 3), expected);
    EXPECT_EQ(read_bytes(dir() / "SAVEGAME.DBS.BAK"), save_);
    // Gold and race always count as two fields here. The spell is a third only if its bit was
    // clear before; setting a bit that is already set changes nothing.
    EXPECT_EQ(r.err,
              "SAVEGAME.DBS: slot 4 MIRABEL " +
                  std::to_string(2 + ((before[rec::kSpellsKnown + 11] & 0x80) ? 0 : 1)) +
                  " fields changed; before: SAVEGAME.DBS.BAK (veldrin --diff SAVEGAME.DBS.BAK "
                  "SAVEGAME.DBS)\n");
    const RunResult d = run({"--diff", "SAVEGAME.DBS.BAK", "SAVEGAME.DBS"});
    EXPECT_EQ(d.status, 1);
    EXPECT_NE(d.out.find("slot 4 MIRABEL: Gold " + std::to_string(get_i32(before, rec::kGold)) +
                         " -> 123456\n"),
              std::string::npos)
        << d.out;
    EXPECT_NE(d.out.find("slot 4 MIRABEL: Race "), std::string::npos);
    EXPECT_EQ(std::count(d.out.begin(), d.out.end(), '\n'), 3) << d.out;
}

// The summary of a batch run counts, slot by slot, the lines --diff gives for
// the same two files, whatever the run changed: spells share bytes, the name
// ends at its NUL, the numbers are told by their bytes alone.
TEST_F(NamedFields, TheSummaryCountsWhatTheDiffNames) {
    for (const char* change : {"/ALL", "/SPELLS", "/HEAL", "/IDENTIFY", "/RESIST", "/ONLY=2,5"}) {
        // Each option starts from the untouched sample and without backups, so that
        // SAVEGAME.DBS.BAK below is the copy made by this very run. Removing a file that does not
        // exist is no error.
        write_bytes(dir() / "SAVEGAME.DBS", save_);
        for (const char* name : {"SAVEGAME.DBS.BAK", "SAVEGAME.DBS.BAK.1"}) {
            fs::remove(dir() / name);
        }
        // /ONLY picks slots and makes no change itself, so it is paired with /ALL.
        const std::vector<std::string> args =
            std::string(change).starts_with("/ONLY")
                ? std::vector<std::string>{"SAVEGAME.DBS", change, "/ALL"}
                : std::vector<std::string>{"SAVEGAME.DBS", change};
        const RunResult batch = run(args);
        ASSERT_EQ(batch.status, 0) << change << batch.err;
        const RunResult d = run({"--diff", "SAVEGAME.DBS.BAK", "SAVEGAME.DBS"});
        ASSERT_EQ(d.status, 1) << change << d.err;
        // The map sorts labels as text, which matches slot order because slot numbers have one
        // digit. Two lines starting "slot 1 BRANDOCK: " become "slot 1 BRANDOCK 2 fields" in the
        // expected text.
        std::map<std::string, int> lines;  // by the label before ": "
        std::istringstream in(d.out);
        for (std::string line; std::getline(in, line);) {
            // Lines without ": ", such as the count of unnamed bytes, name no field and are left
            // out of the count.
            if (line.find(": ") != std::string::npos) ++lines[line.substr(0, line.find(": "))];
        }
        std::string expected = "SAVEGAME.DBS: ";
        for (const auto& [label, count] : lines) {
            // The text ends in ": " only until the first label is added, so that ending tells
            // whether a comma is needed.
            expected += (expected.ends_with(": ") ? "" : ", ") + label + " " +
                        std::to_string(count) + (count == 1 ? " field" : " fields");
        }
        expected += " changed; before: SAVEGAME.DBS.BAK";
        // Only the beginning is compared; the suggested --diff command that follows is checked by
        // other tests.
        EXPECT_EQ(batch.err.substr(0, expected.size()), expected) << change << "\n" << d.out;
    }
}

// The whole record is taken over, name included. Slot 1 then equals slot 6, and the same character
// twice in a party is accepted.
TEST_F(NamedFields, ACharacterFileImportsAsItIs) {
    CharacterRecord thessa = record(save_, 5);
    write_bytes(dir() / "T.CHR", Bytes(thessa.begin(), thessa.end()));
    const RunResult r = run({"--import", "SAVEGAME.DBS", "1", "T.CHR"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(record(read_bytes(dir() / "SAVEGAME.DBS"), 0), thessa);
    // A slot that holds no character takes none.
    const RunResult empty = run({"--import", "PARTY4.DBS", "1", "T.CHR"});
    EXPECT_EQ(empty.status, 1);
    EXPECT_NE(empty.err.find("holds no character"), std::string::npos) << empty.err;
    EXPECT_EQ(read_bytes(dir() / "PARTY4.DBS"), party4_);
}

TEST_F(NamedFields, BadJsonIsRefusedWithTheFieldAndNothingIsWritten) {
    ASSERT_EQ(run({"--export", "SAVEGAME.DBS", "2", "GOOD.json"}).status, 0);
    const std::string good_text = text_of(read_bytes(dir() / "GOOD.json"));
    const Json good = Json::parse(good_text);
    // `with` edits the character inside the export and `whole`, below, the object around it. Both
    // work on a fresh copy of the good document, so no case sees another's damage.
    auto with = [&](const std::function<void(Json&)>& change) {
        Json j = good;
        change(j["characters"][0]);
        return j.dump();
    };
    auto whole = [&](const std::function<void(Json&)>& change) {
        Json j = good;
        change(j);
        return j.dump();
    };
    // The export's text with one key's value replaced as text, for what a
    // JSON library would not write.
    auto raw = [&](const std::string& key, const std::string& value) {
        std::string t = good_text;
        const std::size_t at = t.find("\"" + key + "\": ");
        // The added 4 covers two quotes, the colon and the space: for gold, the text "gold": with
        // its space is 8 characters long. The value ends at the first comma or line break, so this
        // suits single values and not lists.
        const std::size_t from = at + key.size() + 4, to = t.find_first_of(",\n", from);
        return t.replace(from, to - from, value);
    };
    struct Case {
        std::string text;
        std::string said;
    };
    // Each text has to appear somewhere in the error. Several values sit just past a limit: 256
    // for one byte, spell 96 after the last spell 95. Others would turn into plausible numbers if
    // cut to the field's size: 4294967296 would become 0 in 32 bits, and 40000 would become -25536
    // in signed 16 bits.
    const Case cases[] = {
        {"", "is 0 bytes long: a character file is 584 bytes, and an export is a JSON object"},
        {"{", "is not valid JSON: the text ends before the JSON does"},
        {"{\"format\": \"veldrin/1\", \"characters\": [", "is not valid JSON"},
        {"[1, 2]", "BAD.json: is an array, not an export: an export is one JSON object"},
        {"{\"format\": \"veldrin/1\", \"characters\": [{\"gold\": 1e400}]}",
         "gold: the number is out of the field's range -2147483648..2147483647"},
        {raw("gold", "123456789012345678901234567890"),
         "gold: the number is out of the field's range -2147483648..2147483647"},
        {raw("name", "\"\xff\xfe\""), "is not valid JSON: a byte that is not UTF-8 text"},
        {raw("strength", "39, \"strength\": 3"), "\"strength\" is given twice"},
        {whole([](Json& j) { j.erase("format"); }), "format: is missing"},
        // As a release before format 1 wrote it: the missing format is what is said.
        {whole([](Json& j) {
             // The character is copied to its new key before the old one is erased. The key
             // "fields" is unknown as well, yet the missing format must be reported first.
             j.erase("format");
             j["fields"] = j["characters"][0];
             j.erase("characters");
         }),
         "format: is missing: this is no export in veldrin's JSON format 1 (\"format\": "
         "\"veldrin/1\"); exports of releases before 1.2.0 are not read"},
        {whole([](Json& j) { j["format"] = "veldrin/2"; }), "format: must be \"veldrin/1\""},
        {whole([](Json& j) { j["colour"] = "red"; }), "\"colour\" is no key of an export"},
        {with([](Json& j) { j.erase("record"); }), "record: is missing"},
        {with([](Json& j) { j["record"] = "00ff"; }), "record: must be 1168 hex digits"},
        {with([](Json& j) { j["record"] = std::string(1168, 'g'); }), "record: character 1"},
        {with([](Json& j) { j["Strenth"] = 18; }),
         "\"Strenth\" is no key of a character (did you mean \"strength\"?)"},
        {with([](Json& j) { j["STRENGTH"] = 18; }), "did you mean \"strength\"?"},
        {with([](Json& j) { j["strength"] = 256; }),
         "strength: 256 is out of the field's range 0..255"},
        {with([](Json& j) { j["hp"] = -1; }), "hp: -1 is out of the field's range 0..65535"},
        {with([](Json& j) { j["gold"] = 4294967296LL; }),
         "gold: 4294967296 is out of the field's range -2147483648..2147483647"},
        {with([](Json& j) { j["items"][2]["item"] = 40000; }),
         "items[2].item: 40000 is out of the field's range -32768..32767"},
        {with([](Json& j) { j["items"][2]["colour"] = 1; }), "is no key of an inventory entry"},
        {with([](Json& j) { j["items"][2]["description"] = "SWORD"; }),
         "items[2].description: does not describe item"},
        {with([](Json& j) { j["items"][2]["item"] = 1; }),
         "the description is only shown beside the number: remove the description, or update "
         "it to the new item's"},
        {with([](Json& j) { j["items"].erase(0); }), "items: must list the 20 inventory entries"},
        {with([](Json& j) { j["karma"] = 7.5; }), "karma: must be a whole number"},
        {with([](Json& j) { j["karma"] = "7"; }), "karma: must be a number"},
        {with([](Json& j) { j["race"] = 3; }), "race_name: \"Elf\" does not name race 3 (Gnome)"},
        {with([](Json& j) { j["race_name"] = "Orc"; }), "race_name: \"Orc\" does not name race 1"},
        {with([](Json& j) { j["race"] = 40; }), "race_name: \"Elf\" does not name race 40"},
        {with([](Json& j) { j["name"] = "ABCDEFGHI"; }), "name: is longer than 8"},
        {with([](Json& j) { j["name"] = ""; }), "name: is empty"},
        {with([](Json& j) { j["name"] = "A=B"; }), "name: \"A=B\" is not taken"},
        {with([](Json& j) { j["name"] = "\x1b[2J"; }), "name: \"\\x1B[2J\" is not taken"},
        {with([](Json& j) { j["spells"].push_back(96); }), "spells: 96 is no spell number"},
        {with([](Json& j) { j["spells"] = {"Fireball"}; }),
         "spells: must be a list of spell numbers"},
        {with([](Json& j) { j["spells"].push_back(95); }), "spell_names: must name the spells"},
        {with([](Json& j) {
             // Both lists get one entry so that their lengths agree, and the refusal comes from
             // the name not fitting the number.
             j["spells"] = {1};
             j["spell_names"] = {"Fireball"};
         }),
         "spell_names: \"Fireball\" does not name spell 1"},
    };
    const std::map<std::string, Bytes> before_all = files();
    for (const Case& c : cases) {
        write_bytes(dir() / "BAD.json", Bytes(c.text.begin(), c.text.end()));
        // Taken after BAD.json is written, so the comparison below covers just what the import
        // did.
        const std::map<std::string, Bytes> before = files();
        const RunResult r = run({"--import", "SAVEGAME.DBS", "2", "BAD.json"});
        EXPECT_EQ(r.status, 1) << c.said;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << c.said << ": " << r.err;
        EXPECT_NE(r.err.find("nothing was written"), std::string::npos) << r.err;
        // The JSON library marks its own messages with this text; the user must get veldrin's
        // wording instead.
        EXPECT_EQ(r.err.find("json.exception"), std::string::npos) << r.err;
        // Names and keys from the input are quoted in errors. Allowing only printable ASCII and
        // line breaks means an escape sequence in a name cannot reach the terminal raw.
        for (const char byte : r.err) {
            EXPECT_TRUE(byte == '\n' || (byte >= 32 && byte < 127)) << "raw byte in " << r.err;
        }
        EXPECT_EQ(files(), before) << c.said;
    }
    EXPECT_EQ(read_bytes(dir() / "SAVEGAME.DBS"), save_);
    EXPECT_FALSE(fs::exists(dir() / "SAVEGAME.DBS.BAK"));
}

// A character file is held to the name check as JSON is, and its size is said.
TEST_F(NamedFields, ACharacterFileIsHeldToTheNameCheckAndItsSize) {
    const CharacterRecord iselda = record(save_, 1);
    // The name field is filled with zeros first. Without that, an empty name would leave ISELDA in
    // place and a shorter one would keep the tail of the old name.
    auto named = [&](const std::string& name) {
        CharacterRecord r = iselda;
        std::fill_n(r.begin(), rec::kNameLength, 0);
        std::copy(name.begin(), name.end(), r.begin());
        return Bytes(r.begin(), r.end());
    };
    struct Case {
        Bytes bytes;
        std::string said;
    };
    // The sizes lie on both sides of 584. The last case is 583 printable letters, which must still
    // be refused for its length as a character file and not as bad JSON.
    const Case cases[] = {
        {named(""), "name: is empty"},
        {named("JO-ANN"), "name: \"JO-ANN\" is not taken for a character's name"},
        {named("\x1b[31m"), "name: \"\\x1B[31m\" is not taken"},
        {Bytes(iselda.begin(), iselda.end() - 1),
         "is 583 bytes long: a character file is 584 bytes"},
        {Bytes(600, 0), "is 600 bytes long: a character file is 584 bytes"},
        {Bytes(583, 'O'), "is 583 bytes long: a character file is 584 bytes"},
    };
    for (const Case& c : cases) {
        write_bytes(dir() / "C.CHR", c.bytes);
        const std::map<std::string, Bytes> before = files();
        const RunResult r = run({"--import", "SAVEGAME.DBS", "2", "C.CHR"});
        EXPECT_EQ(r.status, 1) << c.said;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << c.said << ": " << r.err;
        EXPECT_EQ(files(), before) << c.said;
    }
}

// The targets include the save being exported from, another save and an ordinary text file. What
// counts is the content already there: A.json is created, then replaced, because it holds an
// export.
TEST_F(NamedFields, ExportWritesOverNothingButAnExport) {
    write_bytes(dir() / "NOTES.TXT", Bytes{'h', 'i'});
    for (const char* target : {"SAVEGAME.DBS", "NOTES.TXT", "PARTY4.DBS"}) {
        const std::map<std::string, Bytes> before = files();
        const RunResult r = run({"--export", "SAVEGAME.DBS", "1", target});
        EXPECT_EQ(r.status, 1) << target;
        EXPECT_NE(r.err.find("nothing was written"), std::string::npos) << r.err;
        EXPECT_EQ(files(), before) << target;
    }
    EXPECT_EQ(run({"--export", "SAVEGAME.DBS", "1", "A.json"}).status, 0);
    EXPECT_EQ(run({"--export", "SAVEGAME.DBS", "2", "A.json"}).status, 0);  // an export again
}

// The names that start each summary: the characters whose attributes /A changes.
std::string attribute_summary(const std::vector<CharacterRecord>& party) {
    // Builds the exact line from the records as they were before the run. At least one attribute
    // in the party must differ from 18, since a run that changes nothing prints no summary.
    std::string line = "SAVEGAME.DBS: ";
    bool first = true;
    for (const CharacterRecord& r : party) {
        int changed = 0;
        // The comparison adds 1 for each attribute that is not yet 18. A character already at 18
        // throughout gives 0 and is left out of the line.
        for (int a = 0; a < rec::kAttributeCount; ++a) changed += r[rec::kAttributes + a] != 18;
        if (changed == 0) continue;
        // `r` refers to the element inside the vector, so its distance from data() is its index:
        // the third record gives 2 + 1, slot 3. Looping over copies would break this.
        line += std::string(first ? "" : ", ") + "slot " + std::to_string(&r - party.data() + 1) +
                " " + record_name(r) + " " + std::to_string(changed) +
                (changed == 1 ? " field" : " fields");
        first = false;
    }
    return line +
           " changed; before: SAVEGAME.DBS.BAK (veldrin --diff SAVEGAME.DBS.BAK SAVEGAME.DBS)\n";
}

TEST_F(NamedFields, ABatchRunThatChangesTheFileSaysSoOnStandardError) {
    std::vector<CharacterRecord> party;
    for (int slot = 0; slot < kSlotCount; ++slot) party.push_back(record(save_, slot));
    // The records were collected from save_ before this run. The summary goes to standard error,
    // so standard output is the same whether or not the file changed.
    RunResult r = run({"SAVEGAME.DBS", "/A"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "CommandLine Mode\r\n");
    EXPECT_EQ(r.err, attribute_summary(party));
    // Nothing left to change: nothing said.
    r = run({"SAVEGAME.DBS", "/A"});
    EXPECT_EQ(r.out, "CommandLine Mode\r\n");
    EXPECT_EQ(r.err, "");
}

// A name starting with a dash would be read as an option, so the suggested commands must carry
// "--" before it. The test runs those commands instead of only reading them.
TEST_F(NamedFields, TheCommandsItSuggestsWorkForAFileNamedLikeAnOption) {
    write_bytes(dir() / "-HEAL.DBS", save_);
    const RunResult r = run({"--", "-HEAL.DBS", "/HEAL"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.ends_with("(veldrin --diff -- -HEAL.DBS.BAK -HEAL.DBS)\n")) << r.err;
    // Status 1 shows that the command opened both files and found them different; a misread name
    // would give status 2.
    EXPECT_EQ(run({"--diff", "--", "-HEAL.DBS.BAK", "-HEAL.DBS"}).status, 1);
    const RunResult list = run({"--restore", "--", "-HEAL.DBS"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("veldrin --restore -- -HEAL.DBS N puts copy N back"), std::string::npos)
        << list.out;
    // Copy 0 is the backup the /HEAL run made, so putting it back must restore the original bytes
    // exactly.
    const RunResult back = run({"--restore", "--", "-HEAL.DBS", "0"});
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(read_bytes(dir() / "-HEAL.DBS"), save_);
}

TEST_F(NamedFields, ADryRunWritesNothingAndSaysWhatItWouldChange) {
    const std::map<std::string, Bytes> before = files();
    const RunResult r = run({"--dry-run", "SAVEGAME.DBS", "/A"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(files(), before);
    const CharacterRecord b = record(save_, 0);
    // The dry run prints the same kind of lines as --diff, straight after the batch heading. They
    // go to standard output, where a real run would put its summary on standard error.
    EXPECT_TRUE(r.out.starts_with("CommandLine Mode\r\nslot 1 BRANDOCK: STRENGTH " +
                                  std::to_string(b[rec::kAttributes]) + " -> 18\n"))
        << r.out;
    EXPECT_TRUE(r.out.ends_with("dry run: nothing was written to SAVEGAME.DBS\n")) << r.out;
    // /A touches attributes only, so no spell may be listed.
    EXPECT_EQ(r.out.find("Fireball"), std::string::npos);
    EXPECT_EQ(r.err, "");

    // Questions are asked as in a real run; the answers decide the slots.
    const RunResult q = run({"--dry-run", "PARTY4.DBS", "/CURE"}, "YN");
    EXPECT_EQ(q.status, 0);
    EXPECT_NE(q.out.find("appears to be a BAD name"), std::string::npos);
    EXPECT_EQ(read_bytes(dir() / "PARTY4.DBS"), party4_);
    // A dry run without a change option has nothing to try out and is refused with status 2.
    EXPECT_EQ(run({"--dry-run", "SAVEGAME.DBS"}).status, 2);
}

}  // namespace
}  // namespace vd::test_support
