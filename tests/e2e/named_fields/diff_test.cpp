// veldrin --diff over each kind of field and each pair of inputs (save file,
// character file, export), the slot of a doubtful name that was kept, the
// JSON and brief forms, and the exit statuses of every command by field name.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>

#include "common/bytes.h"
#include "model/character_record.h"
#include "tests/e2e/batch_mode/veldrin_process.h"
#include "tests/support/record_offsets.h"

namespace vd::test_support {
namespace {

using Json = nlohmann::json;

// Googletest builds a new fixture for each test, so each has its own directory and files written
// in one test cannot reach another. save_ stays as read and serves as the base: tests alter a
// copy, write it under another name and compare it with OLD.DBS.
class DiffInputs : public ::testing::Test {
  protected:
    void SetUp() override {
        save_ = read_bytes(fs::path(VELDRIN_SAMPLE_DIR) / "SAVEGAME.DBS");
        write_bytes(dir() / "OLD.DBS", save_);
        write_bytes(dir() / "PARTY4.DBS", read_bytes(fs::path(VELDRIN_SAMPLE_DIR) / "PARTY4.DBS"));
        fs::copy_file(fs::path(VELDRIN_SAMPLE_DIR) / "SCENARIO.DBS", dir() / "SCENARIO.DBS");
    }
    const fs::path& dir() const { return temp_.path(); }
    std::size_t slot_at(const Bytes& file, int slot) const {
        // Slots count from 0 here and from 1 on the command line and in the output, so
        // slot_at(save_, 2) is what the program calls slot 3. The offset depends on the file's
        // size, so pass the file that will be indexed.
        return file.size() - slot_distance_from_end(slot);
    }
    RunResult run(const std::vector<std::string>& args, const std::string& input = "") {
        return run_veldrin(dir(), args, input);
    }
    // Slot 3 of a save file as a character file.
    void character_file(const Bytes& save, const std::string& name) {
        const auto at = static_cast<std::ptrdiff_t>(slot_at(save, 2));
        // A character file is the bare record, kRecordSize bytes with nothing added, so it carries
        // no slot number.
        write_bytes(dir() / name, Bytes(save.begin() + at, save.begin() + at + kRecordSize));
    }
    // The whole file as JSON, by --show --json.
    void whole_export(const std::string& save, const std::string& name) {
        const RunResult r = run({"--show", "--json", save});
        // A failed ASSERT leaves this helper but not the test that called it, which goes on
        // without the JSON file.
        ASSERT_EQ(r.status, 0) << r.err;
        write_bytes(dir() / name, Bytes(r.out.begin(), r.out.end()));
    }

    TempDir temp_;
    Bytes save_;
};

// One change of each kind in slot 3, compared in every pair of input kinds.
TEST_F(DiffInputs, EachKindOfFieldInEachPairOfInputs) {
    struct Kind {
        const char* what;
        std::function<void(Bytes&, std::size_t)> change;
        std::string line;  // after "slot 3 KORVEN: "
    };
    // Valid in each altered copy as well, since the changes below keep the file's size.
    const std::size_t korven = slot_at(save_, 2);
    const std::uint8_t strength = save_[korven + rec::kAttributes];
    // Each change touches one field, so one line of output is expected. Those made with ^= differ
    // from whatever the sample holds, while the assigned values need a sample that holds something
    // else. Where the line stops after the field's name, the values are left unchecked. Inventory
    // entries are numbered from 0 in the offsets and from 1 in the text: entry 5 is "item 6",
    // entry 19 is "item 20".
    const Kind kinds[] = {
        {"number", [](Bytes& b, std::size_t at) { b[at + rec::kAttributes] = 99; },
         "STRENGTH " + std::to_string(strength) + " -> 99"},
        {"32-bit number",
         [](Bytes& b, std::size_t at) { set_u32(b, at + rec::kGold, 0xFFFFFFFFu); }, "Gold "},
        {"name table", [](Bytes& b, std::size_t at) { b[at + rec::kClass] = 13; }, "Class "},
        {"spell bit", [](Bytes& b, std::size_t at) { b[at + rec::kSpellsKnown + 11] ^= 0x80; },
         "learned Death Wish"},
        {"item number",
         [](Bytes& b, std::size_t at) { set_u16(b, at + rec::inventory_entry(5), 1); }, "item 6 "},
        {"inventory flags",
         [](Bytes& b, std::size_t at) { b[at + rec::inventory_entry(19) + inv::kFlags] ^= 0x40; },
         "item 20 flags "},
        {"ailment", [](Bytes& b, std::size_t at) { b[at + rec::kAilments + 4] ^= 1; },
         "ailment poison "},
        {"resistance", [](Bytes& b, std::size_t at) { b[at + rec::kCurrentResistances] ^= 1; },
         "current Fire resistance "},
    };
    for (const Kind& k : kinds) {
        Bytes changed = save_;
        k.change(changed, korven);
        // The same file names are reused for each kind, so all the inputs derived from NEW.DBS
        // have to be made again before the pairs are run.
        write_bytes(dir() / "NEW.DBS", changed);
        character_file(save_, "OLD.CHR");
        character_file(changed, "NEW.CHR");
        whole_export("OLD.DBS", "OLD.json");
        whole_export("NEW.DBS", "NEW.json");
        // This export holds slot 3 alone, unlike whole_export, and still knows its slot number.
        ASSERT_EQ(run({"--export", "NEW.DBS", "3", "NEW3.json"}).status, 0);
        // The old input comes first in each pair, which keeps the direction of "old -> new" the
        // same throughout. The last entry has a third element, the slot to compare.
        const std::vector<std::vector<std::string>> pairs = {
            {"OLD.DBS", "NEW.DBS"},   {"OLD.DBS", "NEW.CHR"},      {"OLD.CHR", "NEW.DBS"},
            {"OLD.CHR", "NEW.CHR"},   {"OLD.json", "NEW.DBS"},     {"OLD.DBS", "NEW.json"},
            {"OLD.json", "NEW.json"}, {"OLD.CHR", "NEW3.json"},    {"OLD.DBS", "NEW3.json"},
            {"OLD.json", "NEW.CHR"},  {"OLD.DBS", "NEW.DBS", "3"},
        };
        for (const std::vector<std::string>& pair : pairs) {
            std::vector<std::string> args = {"--diff"};
            args.insert(args.end(), pair.begin(), pair.end());
            const RunResult r = run(args);
            // Names the first two arguments, so a failure of the entry with a slot number reads
            // like one of the first pair.
            const std::string where = std::string(k.what) + ": " + pair[0] + " " + pair[1];
            EXPECT_EQ(r.status, 1) << where << r.err;
            // With two character files neither side knows a slot, so the label is the name alone.
            // One input that knows it is enough: OLD.CHR against NEW3.json still says slot 3.
            const bool single = pair[0].ends_with(".CHR") && pair[1].ends_with(".CHR");
            const std::string label = single ? "KORVEN: " : "slot 3 KORVEN: ";
            EXPECT_NE(r.out.find(label + k.line), std::string::npos) << where << "\n" << r.out;
            // One newline means one reported change, so a field named by mistake beside the right
            // one fails here.
            EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << where << "\n" << r.out;
        }
    }
    // The position: between save files and whole exports.
    Bytes moved = save_;
    // Built from save_, not from the last altered copy, so the position is the sole difference.
    moved[save_.size() - position_distance_from_end(6) + pos::kFacing] = 3;
    write_bytes(dir() / "NEW.DBS", moved);
    whole_export("NEW.DBS", "NEW.json");
    // OLD.json is left from the loop above and still matches, because OLD.DBS is not rewritten.
    for (const char* old : {"OLD.DBS", "OLD.json"}) {
        const RunResult r = run({"--diff", old, "NEW.json"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "position: Facing 1 (East) -> 3 (West)\n") << old;
    }
}

// A slot whose name the check doubts may hold a character the user kept:
// its changes are named, the slot by its number and its name as shown.
TEST_F(DiffInputs, AKeptDoubtfulNameHasItsFieldsNamed) {
    Bytes party4 = read_bytes(dir() / "PARTY4.DBS");
    const std::size_t slot1 = slot_at(party4, 0);
    const std::uint8_t before = party4[slot1 + rec::kAttributes];
    party4[slot1 + rec::kAttributes] = 5;
    write_bytes(dir() / "NEW4.DBS", party4);
    const RunResult r = run({"--diff", "PARTY4.DBS", "NEW4.DBS"});
    EXPECT_EQ(r.status, 1);
    // The name's byte 0xB4 is expected as the four printed characters \xB4, hence the doubled
    // backslash in the literal.
    EXPECT_EQ(r.out, "slot 1 \\xB4: STRENGTH " + std::to_string(before) + " -> 5\n");
}

TEST_F(DiffInputs, JsonAndBriefForms) {
    Bytes changed = save_;
    changed[slot_at(save_, 1) + rec::kAttributes] = 3;
    // The JSON key keeps the index from 0, so this entry is items[3], where the text form would
    // say item 4.
    changed[slot_at(save_, 1) + rec::inventory_entry(3) + inv::kCharges] = 77;
    write_bytes(dir() / "NEW.DBS", changed);
    const RunResult j = run({"--diff", "--json", "OLD.DBS", "NEW.DBS"});
    ASSERT_EQ(j.status, 1) << j.err;
    const Json doc = Json::parse(j.out);
    EXPECT_EQ(doc["format"], "veldrin/1");
    EXPECT_EQ(doc["identical"], false);
    // The size is asserted before indexing, because operator[] on a const Json does not check the
    // range.
    ASSERT_EQ(doc["characters"].size(), 1u);
    EXPECT_EQ(doc["characters"][0]["slot"], 2);
    EXPECT_EQ(doc["characters"][0]["name"], "ISELDA");
    const Json& changes = doc["characters"][0]["changes"];
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0]["key"], "strength");
    EXPECT_EQ(changes[0]["new"], 3);
    EXPECT_EQ(changes[1]["key"], "items[3].charges");
    EXPECT_EQ(changes[1]["new"], 77);
    // Both altered bytes belong to fields listed above, so none is left over to be counted as
    // unnamed.
    EXPECT_EQ(doc["unnamed_bytes"], 0);

    for (const char* brief : {"-q", "--brief"}) {
        const RunResult differ = run({"--diff", brief, "OLD.DBS", "NEW.DBS"});
        EXPECT_EQ(differ.status, 1);
        EXPECT_EQ(differ.out, "OLD.DBS and NEW.DBS differ\n");
        // Here the option stands between the two files, which must work as well as in front of
        // them.
        const RunResult same = run({"--diff", "OLD.DBS", brief, "OLD.DBS"});
        EXPECT_EQ(same.status, 0);
        EXPECT_EQ(same.out, "");
    }
    const RunResult same = run({"--diff", "--json", "OLD.DBS", "OLD.DBS"});
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(Json::parse(same.out)["identical"], true);
}

// The program's own JSON is never read as a save file.
TEST_F(DiffInputs, AnExportIsReadAsAnExport) {
    ASSERT_EQ(run({"--export", "OLD.DBS", "1", "bob.json"}).status, 0);
    // A one-slot export against the slot it came from: status 0 and empty output show that both
    // were read as the same character.
    const RunResult d = run({"--diff", "bob.json", "OLD.DBS", "1"});
    EXPECT_EQ(d.status, 0) << d.out << d.err;
    EXPECT_EQ(d.out, "");
    const RunResult s = run({"--show", "bob.json"});
    EXPECT_EQ(s.status, 0);
    EXPECT_TRUE(s.out.starts_with("bob.json: export of 1 slot\nslot 1 BRANDOCK\n")) << s.out;
}

// Runs the command through the shell, which the redirections to /dev/full need. The command starts
// after the cd, so its file names are relative to dir. Each call overwrites err.txt.
int shell_status(const fs::path& dir, const std::string& command) {
    const std::string line = "cd '" + dir.string() + "' && " + command + " 2>err.txt";
    const int status = std::system(line.c_str());
    // WEXITSTATUS has a meaning only after a normal exit. Any other end gives -1, which matches
    // none of the expected statuses.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(DiffInputs, ExitStatuses) {
    Bytes changed = save_;
    // Flipping a bit guarantees a difference whatever the sample holds.
    changed[slot_at(save_, 0) + rec::kAttributes] ^= 1;
    write_bytes(dir() / "NEW.DBS", changed);
    ASSERT_EQ(run({"--export", "OLD.DBS", "1", "one.json"}).status, 0);
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // For --diff, 1 means that the inputs differ and 2 means trouble, so a missing file gives 2.
    // For --show and --import a missing file gives 1, and 2 is left for bad arguments such as slot
    // 0, 7 or x. The --import cases are all expected to fail, so OLD.DBS should stay as it is for
    // the cases after them.
    const Case cases[] = {
        {{"--diff", "OLD.DBS", "OLD.DBS"}, 0},
        {{"--diff", "OLD.DBS", "NEW.DBS"}, 1},
        {{"--diff", "OLD.DBS", "NONE.DBS"}, 2},
        {{"--diff", "OLD.DBS", "NEW.DBS", "7"}, 2},
        {{"--diff", "--colour", "OLD.DBS", "NEW.DBS"}, 2},
        {{"--show", "OLD.DBS", "7"}, 2},
        {{"--show", "OLD.DBS", "x"}, 2},
        {{"--show", "NONE.DBS"}, 1},
        {{"--export", "OLD.DBS", "0", "x.json"}, 2},
        {{"--import", "OLD.DBS", "9", "one.json"}, 2},
        {{"--import", "OLD.DBS", "1", "NONE.json"}, 1},
        {{"--import", "one.json", "1", "one.json"}, 1},
        {{"--show", "--", "OLD.DBS", "1"}, 0},
    };
    for (const Case& c : cases) {
        const RunResult r = run(c.args);
        std::string said;
        for (const std::string& a : c.args) said += a + " ";
        EXPECT_EQ(r.status, c.status) << said << r.err;
        // Status 1 from --diff may be a plain difference with nothing on standard error, so a
        // message is required for 2 alone.
        if (c.status == 2) {
            EXPECT_NE(r.err, "") << said;
        }
    }
    // Output that cannot be written is trouble for --diff, a failure for --show.
    const std::string veldrin = VELDRIN_BINARY;
    // Writes to /dev/full fail for lack of space. These two files differ, which would give 1, so 2
    // shows that the failed write takes precedence.
    EXPECT_EQ(shell_status(dir(), veldrin + " --diff OLD.DBS NEW.DBS >/dev/full"), 2);
    // Has to come before the next shell_status call, which replaces err.txt.
    EXPECT_NE(read_text(dir() / "err.txt").find("cannot write standard output"), std::string::npos);
    EXPECT_EQ(shell_status(dir(), veldrin + " --diff --json OLD.DBS NEW.DBS >/dev/full"), 2);
    EXPECT_EQ(shell_status(dir(), veldrin + " --show OLD.DBS >/dev/full"), 1);
}

// "--" ends the options: a save file whose name begins with "-".
TEST_F(DiffInputs, DoubleDashEndsTheOptions) {
    write_bytes(dir() / "-HEAL.DBS", save_);
    // Without the "--" the leading "-" would make the file name look like an option.
    const RunResult r = run({"--", "-HEAL.DBS", "/HEAL"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "CommandLine Mode\r\n");
    const RunResult d = run({"--diff", "--", "-HEAL.DBS", "OLD.DBS"});
    // The run above may have changed -HEAL.DBS, so 0 and 1 are both acceptable. Status 2 would
    // mean that the name was not taken as a file.
    EXPECT_NE(d.status, 2) << d.err;
    const RunResult dry = run({"--dry-run", "--", "-HEAL.DBS", "/HEAL"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_TRUE(dry.out.ends_with("dry run: nothing was written to -HEAL.DBS\n")) << dry.out;
}

}  // namespace
}  // namespace vd::test_support
