// veldrin --check run as a process on copies of the sample game: the sample
// is sound, and stays sound after every batch switch; a crafted save names
// each planted fault, as lines and as JSON; trouble is status 2. No run
// changes or adds a file.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "common/bytes.h"
#include "model/character_record.h"
#include "tests/e2e/batch_mode/veldrin_process.h"
#include "tests/e2e/harness/tmux_session.h"
#include "tests/support/record_offsets.h"

namespace vd::test_support {
namespace {

using Json = nlohmann::json;

// The text is what a document's dump writes: its keys in their order, an
// indent of two, ASCII only.
void expect_written_as_dumped(const std::string& text) {
    // The parse goes through ordered_json because plain nlohmann::json sorts its keys: dumping
    // that again would fail for output whose keys are not in alphabetical order. The closing
    // newline belongs to the expected text.
    EXPECT_EQ(text, nlohmann::ordered_json::parse(text).dump(2, ' ', true) + "\n");
}

// Every test gets a directory of its own with fresh copies of the three sample files, so a test
// may overwrite or delete them without touching the next one. save_ keeps the save's bytes as they
// were at the start and serves as the template for crafted files and as the measure for slot
// offsets.
class Check : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"SAVEGAME.DBS", "PARTY4.DBS", "SCENARIO.DBS"}) {
            fs::copy_file(fs::path(VELDRIN_SAMPLE_DIR) / name, dir() / name);
        }
        save_ = read_bytes(dir() / "SAVEGAME.DBS");
    }
    const fs::path& dir() const { return temp_.path(); }
    std::map<std::string, Bytes> files() const { return files_in(dir()); }
    // Slots count from 0 here but from 1 on the command line and in the messages: slot_at(1) is
    // the record reported as "slot 2". The offset is taken back from the end of save_, so it fits
    // only files of the same length.
    std::size_t slot_at(int slot) const { return save_.size() - slot_distance_from_end(slot); }
    RunResult run(const std::vector<std::string>& args, const std::string& input = "") {
        return run_veldrin(dir(), args, input);
    }
    // --check that must find nothing: status 0, nothing on standard output.
    void expect_sound(const std::vector<std::string>& args) {
        // The two snapshots hold names and bytes, so an added file fails the comparison as well as
        // a changed one. The stream files that run_veldrin puts in the same directory are removed
        // before it returns and do not show up here.
        const auto before = files();
        std::vector<std::string> all = {"--check"};
        all.insert(all.end(), args.begin(), args.end());
        const RunResult r = run(all);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.out, "");
        // The verdict goes to standard error, because standard output is kept for findings and
        // must stay empty when there are none.
        EXPECT_NE(r.err.find(": sound"), std::string::npos) << r.err;
        EXPECT_EQ(files(), before);
    }

    TempDir temp_;
    Bytes save_;
};

TEST_F(Check, TheSampleGameIsSoundInEveryForm) {
    expect_sound({"SAVEGAME.DBS"});
    expect_sound({"PARTY4.DBS"});
    for (int slot = 1; slot <= 6; ++slot) expect_sound({"SAVEGAME.DBS", std::to_string(slot)});
    // A character file of slot 3 and slot 2 exported as JSON.
    write_bytes(dir() / "KORVEN.CHR",
                Bytes(save_.begin() + static_cast<std::ptrdiff_t>(slot_at(2)),
                      save_.begin() + static_cast<std::ptrdiff_t>(slot_at(2) + kRecordSize)));
    expect_sound({"KORVEN.CHR"});
    // The export adds a file, which is fine here: expect_sound takes its first snapshot only when
    // it is called, after iselda.json exists.
    ASSERT_EQ(run({"--export", "SAVEGAME.DBS", "2", "iselda.json"}).status, 0);
    expect_sound({"iselda.json"});
    // Without a scenario database the item numbers are held to the built-in catalogue.
    fs::remove(dir() / "SCENARIO.DBS");
    expect_sound({"SAVEGAME.DBS"});
}

TEST_F(Check, AfterEveryBatchSwitchTheSampleIsStillSound) {
    // Each row is one batch run on a fresh file. The input answers the questions batch mode asks
    // about doubtful names; "NN" leaves both such slots of PARTY4.DBS empty.
    const struct {
        const char* file;
        std::vector<std::string> switches;
        std::string input;
    } runs[] = {
        {"SAVEGAME.DBS", {"/ALL"}, ""},
        {"SAVEGAME.DBS", {"/ATTRIB"}, ""},
        {"SAVEGAME.DBS", {"/CURE"}, ""},
        {"SAVEGAME.DBS", {"/HEAL"}, ""},
        {"SAVEGAME.DBS", {"/IDENTIFY"}, ""},
        {"SAVEGAME.DBS", {"/SKILL"}, ""},
        {"SAVEGAME.DBS", {"/RECHARGE"}, ""},
        {"SAVEGAME.DBS", {"/SPELLS"}, ""},
        {"SAVEGAME.DBS", {"/RESIST"}, ""},
        {"SAVEGAME.DBS", {"/#=3", "/ALL"}, ""},
        {"SAVEGAME.DBS", {"/ALL", "/ONLY=2,5"}, ""},
        {"PARTY4.DBS", {"/ALL"}, "NN"},
    };
    for (const auto& r : runs) {
        std::string what = r.file;
        for (const std::string& s : r.switches) what += " " + s;
        SCOPED_TRACE(what);
        // Starting again from the sample keeps the rows apart, so a fault left by one switch
        // cannot be hidden or caused by an earlier one. SetUp has already put the file there, and
        // copy_file would throw without overwrite_existing.
        fs::copy_file(fs::path(VELDRIN_SAMPLE_DIR) / r.file, dir() / r.file,
                      fs::copy_options::overwrite_existing);
        std::vector<std::string> args = {r.file};
        args.insert(args.end(), r.switches.begin(), r.switches.end());
        const RunResult batch = run(args, r.input);
        // A batch run that failed could leave the sample as it was, and the check below would then
        // pass without having tested the switch.
        ASSERT_EQ(batch.status, 0) << batch.out << batch.err;
        const RunResult check = run({"--check", r.file});
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        EXPECT_EQ(check.out, "");
    }
}

// The main screen's maximise (Enter, then Y) in a real terminal, then --check.
TEST_F(Check, AfterTheMainScreensMaximiseTheSampleIsStillSound) {
    e2e::TmuxSession s(std::string(VELDRIN_BINARY) + " SAVEGAME.DBS", dir().string());
    ASSERT_TRUE(s.wait_for_text("What is the save file?")) << s.capture();
    // The name given on the command line already stands at the prompt, so Enter alone opens it.
    s.send_keys({"Enter"});
    ASSERT_TRUE(s.wait_for_text("F1 - Change Position")) << s.capture();
    s.send_keys({"Enter"});
    ASSERT_TRUE(s.wait_for_text("Are you Sure")) << s.capture();
    s.send_text("Y");
    // Escape may be sent only once the question is gone; until then the key could reach the
    // question instead of the main screen.
    ASSERT_TRUE(s.wait_for_gone("Are you Sure")) << s.capture();
    s.send_keys({"Escape"});
    ASSERT_TRUE(s.wait_for_exit()) << s.capture();
    ASSERT_EQ(s.exit_status(), 0);
    // The untouched sample is sound too, so without this line the check below would also pass if
    // the maximise had done nothing.
    ASSERT_NE(read_bytes(dir() / "SAVEGAME.DBS"), save_) << "the maximise wrote nothing";
    const RunResult check = run({"--check", "SAVEGAME.DBS"});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_EQ(check.out, "");
}

TEST_F(Check, ACraftedSaveNamesEachPlantedFault) {
    Bytes crafted = save_;
    // A view into crafted: what set_u16 writes through it lands in the vector, which must
    // therefore not change its size while the view is in use.
    ByteSpan bytes(crafted);
    crafted[slot_at(0) + rec::kAttributes] = 25;               // BRANDOCK's STRENGTH
    // Both HP and its maximum are planted, so the expected 910 and 400 do not depend on the
    // sample's own values.
    set_u16(bytes.subspan(slot_at(1)), rec::kHitPoints, 910);  // ISELDA
    set_u16(bytes.subspan(slot_at(1)), rec::kMaxHitPoints, 400);
    set_u16(bytes.subspan(slot_at(2)), rec::spell_points(2), 7);  // KORVEN: no Air at all
    // Entries count from 0, so entry 2 is "item 3" in the message and items[2] in the JSON key.
    // 600 lies beyond 570, the last item of the sample's scenario database.
    set_u16(bytes.subspan(slot_at(3)), rec::inventory_entry(2) + inv::kItem, 600);  // MIRABEL
    // The name starts at the record's first byte, so this replaces its second character. As the
    // name then fails the check, the finding's line begins with "slot 5:" alone and quotes the
    // name later.
    crafted[slot_at(4) + 1] = '-';          // O'DARRO -> O-DARRO
    crafted[slot_at(5) + rec::kRace] = 20;  // THESSA
    const std::size_t position = crafted.size() - position_distance_from_end(6);
    set_u16(bytes.subspan(position), pos::kFacing, 9);
    // This value must not be reported: the position gives one finding, for Facing, and the total
    // stays at seven.
    set_u16(bytes.subspan(position), pos::kX, 65535);  // the position editor takes any number
    write_bytes(dir() / "CRAFTED.DBS", crafted);
    // Taken after CRAFTED.DBS is written, so the comparison at the end of the test covers just the
    // --check runs.
    const auto before = files();

    const RunResult r = run({"--check", "CRAFTED.DBS"});
    EXPECT_EQ(r.status, 1) << r.err;
    // The whole output is compared, so an extra finding or another order fails too: slots in
    // ascending order, then the position. Status 1 means findings, as against 0 for a sound file
    // and 2 for trouble.
    EXPECT_EQ(r.out,
              "slot 1 BRANDOCK: STRENGTH 25 is above its highest value 19\n"
              "slot 2 ISELDA: HP 910 is above MAX HP 400\n"
              "slot 3 KORVEN: Air 7 is above MAX Air 0\n"
              "slot 4 MIRABEL: item 3 600 has no row in SCENARIO.DBS, which holds items 0 to 570\n"
              "slot 5: the name \"O-DARRO\" fails the name check\n"
              "slot 6 THESSA: Race 20 is above its highest value 10\n"
              "position: Facing 9 is above its highest value 3\n");
    EXPECT_NE(r.err.find("CRAFTED.DBS: 7 findings"), std::string::npos) << r.err;

    // One slot alone.
    const RunResult two = run({"--check", "CRAFTED.DBS", "2"});
    EXPECT_EQ(two.status, 1);
    // Asking for one slot also leaves out the finding on the position.
    EXPECT_EQ(two.out, "slot 2 ISELDA: HP 910 is above MAX HP 400\n");

    // The same as JSON, parsed back.
    const RunResult j = run({"--check", "--json", "CRAFTED.DBS"});
    EXPECT_EQ(j.status, 1);
    expect_written_as_dumped(j.out);
    const Json doc = Json::parse(j.out);
    EXPECT_EQ(doc["file"], "CRAFTED.DBS");
    EXPECT_EQ(doc["sound"], false);
    // An assertion that ends the test, because the lines below index the findings up to 6.
    ASSERT_EQ(doc["findings"].size(), 7u);
    EXPECT_EQ(doc["format"], "veldrin/1");
    EXPECT_EQ(doc["findings"][6]["record"], "position");
    // The position belongs to no slot and no character, so both are null.
    EXPECT_EQ(doc["findings"][6]["slot"], nullptr);
    EXPECT_EQ(doc["findings"][6]["character"], nullptr);
    EXPECT_EQ(doc["findings"][6]["field"], "Facing");
    EXPECT_EQ(doc["findings"][6]["key"], "facing");
    EXPECT_EQ(doc["findings"][6]["value"], 9);
    std::string lines;
    // Joining the messages must give the plain output again, which ties the two forms together: a
    // wording changed in one of them fails here.
    for (const Json& f : doc["findings"]) lines += f["message"].get<std::string>() + "\n";
    EXPECT_EQ(lines, r.out);
    const Json& hp = doc["findings"][1];
    EXPECT_EQ(hp["slot"], 2);
    EXPECT_EQ(hp["character"], "ISELDA");
    EXPECT_EQ(hp["field"], "HP");
    EXPECT_EQ(hp["value"], 910);
    EXPECT_EQ(hp["rule"], "above maximum");
    EXPECT_EQ(hp["record"], "character");
    EXPECT_EQ(hp["key"], "hp");
    // A value above another field's content names that field, its key and its value; a plain range
    // finding, such as the first one, carries the fixed bound as "highest".
    EXPECT_EQ(hp["maximum_field"], "MAX HP");
    EXPECT_EQ(hp["maximum_key"], "max_hp");
    EXPECT_EQ(hp["maximum"], 400);
    EXPECT_EQ(doc["findings"][0]["rule"], "range");
    EXPECT_EQ(doc["findings"][0]["highest"], 19);
    EXPECT_EQ(doc["findings"][3]["rule"], "no item row");
    EXPECT_EQ(doc["findings"][3]["looked_up_in"], "SCENARIO.DBS");
    EXPECT_EQ(doc["findings"][3]["key"], "items[2].item");
    EXPECT_EQ(doc["findings"][4]["rule"], "name check");
    EXPECT_EQ(doc["findings"][4]["key"], "name");
    EXPECT_EQ(doc["findings"][4]["value"], "O-DARRO");
    // Display names such as "MAX HP" may hold spaces, but they appear as values; the keys
    // themselves must not.
    for (const Json& f : doc["findings"]) {
        for (const auto& [key, value] : f.items()) {
            EXPECT_EQ(key.find(' '), std::string::npos) << key;
        }
    }

    const RunResult sound = run({"--check", "--json", "SAVEGAME.DBS"});
    EXPECT_EQ(sound.status, 0);
    EXPECT_EQ(Json::parse(sound.out)["sound"], true);
    // A sound file still has its findings, as an empty array.
    EXPECT_EQ(Json::parse(sound.out)["findings"], Json::array());
    EXPECT_EQ(files(), before) << "--check wrote";
}

TEST_F(Check, AnExportedCharacterIsHeldToTheSameRules) {
    ASSERT_EQ(run({"--export", "SAVEGAME.DBS", "2", "iselda.json"}).status, 0);
    const Json exported = Json::parse(read_text(dir() / "iselda.json"));
    const struct {
        const char* key;
        Json value;
        std::string line;
    } cases[] = {
        {"strength", 25, "slot 2 ISELDA: STRENGTH 25 is above its highest value 19\n"},
        {"stamina", 81, "slot 2 ISELDA: Stamina 81 is above MAX Stam 80\n"},
        {"name", "JO-ANN", "slot 2: the name \"JO-ANN\" fails the name check\n"},
        // More than the field's bytes hold: no record can carry it.
        {"hp", 70000, "edited.json: hp: 70000 is out of the field's range 0..65535\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Each case edits its own copy of the export, so one bad value is present at a time and
        // the output is exactly one line. The stamina case relies on the sample's MAX Stam of 80.
        Json edited = exported;
        edited["characters"][0][c.key] = c.value;
        const std::string text = edited.dump(2);
        write_bytes(dir() / "edited.json", Bytes(text.begin(), text.end()));
        const RunResult r = run({"--check", "edited.json"});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.out, c.line);
    }
    // The value no record can carry, with its character and its field's bounds.
    // A number above every signed 64-bit one stays that number.
    for (const Json& value : {Json(70000), Json(1e30), Json(18446744073709551615ULL)}) {
        Json edited = exported;
        edited["characters"][0]["hp"] = value;
        const std::string text = edited.dump(2);
        write_bytes(dir() / "edited.json", Bytes(text.begin(), text.end()));
        const RunResult r = run({"--check", "--json", "edited.json"});
        EXPECT_EQ(r.status, 1) << r.err;
        expect_written_as_dumped(r.out);
        const Json f = Json::parse(r.out)["findings"][0];
        EXPECT_EQ(f["slot"], 2);
        EXPECT_EQ(f["character"], "ISELDA");
        EXPECT_EQ(f["field"], "HP");
        EXPECT_EQ(f["key"], "hp");
        // The value must come back as it was given, neither cut to 16 bits nor made signed: 70000
        // would turn into 4464, and 18446744073709551615 into -1.
        EXPECT_EQ(f["value"], value);
        EXPECT_EQ(f["lowest"], 0);
        EXPECT_EQ(f["highest"], 65535);
        EXPECT_NE(f["message"].get<std::string>().find("0..65535"), std::string::npos);
    }
    // The slot an export holds, and one it does not.
    EXPECT_EQ(run({"--check", "iselda.json", "2"}).status, 0);
    const RunResult other = run({"--check", "iselda.json", "3"});
    // A slot the export does not hold is trouble, status 2, and not a finding about the character.
    EXPECT_EQ(other.status, 2);
    EXPECT_NE(other.err.find("holds no slot 3"), std::string::npos) << other.err;
    // A whole save file as JSON is checked slot by slot, its position too.
    const RunResult shown = run({"--show", "--json", "SAVEGAME.DBS"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    Json whole = Json::parse(shown.out);
    // Index 1 is slot 2 in the whole party. The numbers are those planted in the crafted save, so
    // the JSON form must give the same line as the binary one.
    whole["characters"][1]["hp"] = 910;
    whole["characters"][1]["max_hp"] = 400;
    const std::string text = whole.dump(2);
    write_bytes(dir() / "party.json", Bytes(text.begin(), text.end()));
    const RunResult party = run({"--check", "party.json"});
    EXPECT_EQ(party.status, 1) << party.err;
    EXPECT_EQ(party.out, "slot 2 ISELDA: HP 910 is above MAX HP 400\n");
}

TEST_F(Check, TroubleIsStatusTwoAndWritesNothing) {
    write_bytes(dir() / "SHORT.DBS", Bytes(1000, 0));
    // One record long, so it is taken for a character file; the slot argument is what gets
    // refused, whatever the record holds.
    write_bytes(dir() / "HERO.CHR", Bytes(kRecordSize, 'A'));
    write_bytes(dir() / "broken.json", Bytes{'{', '"', 'a'});
    // Taken after the bad files are made, so they count as part of the directory that must stay as
    // it is.
    const auto before = files();
    const struct {
        std::vector<std::string> args;
        const char* said;
    } cases[] = {
        {{"--check"}, "usage: veldrin --check"},
        {{"--check", "A", "1", "2"}, "usage: veldrin --check"},
        {{"--check", "NOPE.DBS"}, "Cannot open NOPE.DBS"},
        {{"--check", "SCENARIO.DBS"}, "scenario database"},
        {{"--check", "SHORT.DBS"}, "1000 bytes long"},
        {{"--check", "broken.json"}, "broken.json: is not valid JSON"},
        {{"--check", "SAVEGAME.DBS", "7"}, "no slot 7"},
        {{"--check", "SAVEGAME.DBS", "0"}, "no slot 0"},
        {{"--check", "HERO.CHR", "1"}, "a character file: it has no slots"},
        {{"--check", "."}, "not an ordinary file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const RunResult r = run(c.args);
        EXPECT_EQ(r.status, 2) << r.out << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        // On trouble standard output stays empty, so a message about the run cannot be taken for a
        // finding.
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(files(), before);
}

}  // namespace
}  // namespace vd::test_support
