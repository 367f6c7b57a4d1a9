// The real veldrin in a real terminal (tmux), on a copy of the sample game:
// keys sent as a user types them, the pane read back, the files compared
// byte by byte afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model/character_record.h"
#include "model/save_history.h"
#include "tests/e2e/harness/tmux_session.h"
#include "tests/support/game_stand_in.h"
#include "tests/support/record_offsets.h"
#include "tests/support/temp_files.h"

namespace {

namespace fs = std::filesystem;
using vd::test_support::Bytes;

Bytes read_file(const fs::path& path) {
    return vd::test_support::read_bytes(path);
}

class EditorSessionTest : public ::testing::Test {
  protected:
    // The size check is fatal because slot_start subtracts from original.size() in unsigned
    // arithmetic: with a file shorter than the party the result would wrap to a huge offset. A
    // fatal failure here keeps the test body from running.
    void SetUp() override {
        for (const char* name : {"SAVEGAME.DBS", "SCENARIO.DBS"}) {
            fs::copy_file(fs::path(VELDRIN_SAMPLE_DIR) / name, dir / name);
        }
        // Taken before an editor starts, so it is the reference for every later comparison. Tests
        // build their expected bytes from copies of it and leave it unchanged.
        original = read_file(dir / "SAVEGAME.DBS");
        ASSERT_GE(original.size(), vd::kPartyBytes);
    }

    // Starts the editor and opens the sample save at the prompt.
    // The shell reports the exit status and the terminal modes after the
    // editor, and stays, so that the pane can be inspected as the user finds it.
    std::unique_ptr<e2e::TmuxSession> open_sample() {
        // The parts are joined with semicolons so that the report follows whatever status the
        // editor ends with. The status must be echoed first, since each later command replaces $?,
        // and REPORT-END comes last so that waiting for it means the stty output is complete.
        const std::string command =
            std::string(VELDRIN_BINARY) + "; echo status=$?; stty -a; echo REPORT-END; sleep 60";
        auto session = std::make_unique<e2e::TmuxSession>(command, dir.string());
        // EXPECT is used because the ASSERT macros return without a value and would not compile in
        // a function that returns the session. A failure here is recorded and the caller goes on,
        // to stop at its own first ASSERT.
        EXPECT_TRUE(session->wait_for_text("What is the save file? (enter alone exits)"))
            << session->capture();
        session->send_text("savegame.dbs");
        session->send_keys({"Enter"});
        EXPECT_TRUE(session->wait_for_text("FILENAME:  SAVEGAME.DBS")) << session->capture();
        return session;
    }

    // Slot 2's statistics opened and its STRENGTH typed as 18, not yet left:
    // the visit the game's saves meet. False (with the screen said) when a
    // screen did not come.
    [[nodiscard]] static bool edit_strength_of_slot_2(e2e::TmuxSession& s) {
        s.send_keys({"2"});
        if (!s.wait_for_text("    STRENGTH: ")) {
            ADD_FAILURE() << s.capture();
            return false;
        }
        s.send_keys({"Enter", "C-y"});
        s.send_text("18");
        s.send_keys({"Enter"});
        if (!s.wait_for_text("    STRENGTH: 18 ")) {
            ADD_FAILURE() << s.capture();
            return false;
        }
        return true;
    }

    // Slots count from 0 here but from 1 on the screen: slot_start(1) is the character opened with
    // the key 2. The offset is measured back from the end of the file, so whatever precedes the
    // party needs no handling. It relies on the size check in SetUp.
    std::size_t slot_start(int slot) const {
        return original.size() - vd::slot_distance_from_end(slot);
    }

    // The order of these members matters: dir is a reference obtained from temp, so temp has to be
    // constructed first. Sessions are local to the test bodies and are therefore destroyed before
    // the folder object.
    vd::test_support::TempDir temp{"vd-editor-e2e"};
    const fs::path& dir = temp.path();
    Bytes original;
};

TEST_F(EditorSessionTest, TheRoadOfOneEdit) {
    auto s = open_sample();
    EXPECT_EQ(s->cell(3, 1).bg, e2e::terminal_colour(3)) << "the title bar is cyan";
    s->send_keys({"2"});
    ASSERT_TRUE(s->wait_for_text("NAME: ISELDA")) << s->capture();
    ASSERT_TRUE(s->wait_for_text("    STRENGTH: "));
    EXPECT_EQ(s->cell(1, 3).bg, e2e::terminal_colour(3)) << "STRENGTH is highlighted";
    // C-y empties the field before the digits are typed, so the result is 18 whatever value stood
    // there. At the file prompt the same key clears a typed name.
    s->send_keys({"Enter", "C-y"});
    s->send_text("18");
    s->send_keys({"Enter"});
    // The blank after 18 is part of the match, so a longer number that merely begins with 18, such
    // as 180, does not satisfy it.
    ASSERT_TRUE(s->wait_for_text("    STRENGTH: 18 ")) << s->capture();
    // No save key is pressed in this test: leaving the statistics screen is what writes the file.
    // The second Escape, sent from the main screen, ends the program.
    s->send_keys({"Escape"});
    ASSERT_TRUE(s->wait_for_text("FILENAME:  SAVEGAME.DBS")) << s->capture();
    s->send_keys({"Escape"});
    ASSERT_TRUE(s->wait_for_text("REPORT-END")) << s->capture();
    const std::string after = s->capture();
    EXPECT_NE(after.find("status=0"), std::string::npos) << after;

    // The expected file is the original with a single byte replaced, so a stray write anywhere
    // else in the save fails the comparison as surely as a wrong strength does.
    Bytes expected = original;
    expected[slot_start(1) + vd::rec::kAttributes] = 18;
    EXPECT_EQ(read_file(dir / "SAVEGAME.DBS"), expected);
    EXPECT_EQ(read_file(dir / "SAVEGAME.DBS.BAK"), original);

    // The terminal is given back: main screen, cursor shown, nothing of ours left.
    EXPECT_EQ(s->format("#{alternate_on}"), "0");
    EXPECT_EQ(s->format("#{cursor_flag}"), "1");
    EXPECT_EQ(after.find("Quellmarch"), std::string::npos) << after;
    // The modes are compared as whole words because stty prints a mode that is off with a leading
    // minus. A plain search for icanon would also succeed on -icanon, whereas the set then holds
    // only the word "-icanon" and the count is 0.
    std::set<std::string> words;
    std::istringstream split(after);
    for (std::string word; split >> word;) words.insert(word);
    for (const char* mode : {"icanon", "echo", "isig", "icrnl", "opost"}) {
        EXPECT_TRUE(words.count(mode)) << "terminal mode not restored: " << mode;
    }
}

// tmux in xterm with NumLock off sends the keypad's Enter as LF: it is Enter,
// on a screen and in the value editor. A terminal that sends Enter as CR LF
// in one write gives one Enter, not two.
TEST_F(EditorSessionTest, LineFeedIsEnterAndCrLfIsOneEnter) {
    auto s = open_sample();
    s->send_keys({"2"});
    ASSERT_TRUE(s->wait_for_text("    STRENGTH: ")) << s->capture();
    s->send_bytes("\n");
    s->send_keys({"C-y"});
    s->send_text("17");
    s->send_bytes("\n");
    ASSERT_TRUE(s->wait_for_text("    STRENGTH: 17 ")) << s->capture();
    s->send_keys({"Escape"});
    ASSERT_TRUE(s->wait_for_text("FILENAME:  SAVEGAME.DBS")) << s->capture();
    Bytes expected = original;
    expected[slot_start(1) + vd::rec::kAttributes] = 17;
    EXPECT_EQ(read_file(dir / "SAVEGAME.DBS"), expected) << "the edit ended and was stored";

    // Enter on the main screen asks the maximise question; had the LF of the
    // pair been a second Enter, it would have answered it, and the y after
    // it would maximise nothing.
    s->send_bytes("\r\n");
    ASSERT_TRUE(s->wait_for_text("(Y/N)?")) << s->capture();
    s->send_text("y");
    ASSERT_TRUE(s->wait_for_gone("(Y/N)?")) << s->capture();
    s->send_keys({"Escape"});
    ASSERT_TRUE(s->wait_for_text("status=0")) << s->capture();
    const Bytes after = read_file(dir / "SAVEGAME.DBS");
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(after[slot_start(1) + vd::rec::kAttributes + i], 18) << "attribute " << i;
    }
}

// After the session one line on standard error says what changed, and the
// diff it names lists exactly the fields that were edited; a look-only
// session says nothing.
TEST_F(EditorSessionTest, AfterASessionOneLineSaysWhatChanged) {
    // One pass of the editor: whether it edits, and the exact text, newline included, that
    // standard error must then hold.
    struct Run {
        bool edit;
        std::string said;
    };
    // Both runs share one folder, so the order matters: the look-only run must come first, on an
    // untouched save, and the editing run last, because the diff after the loop reads the save and
    // the backup it leaves. The two fields counted are STRENGTH and one spell.
    const Run runs[] = {
        {false, ""},
        {true,
         "SAVEGAME.DBS: slot 2 ISELDA 2 fields changed; before: SAVEGAME.DBS.BAK (veldrin --diff "
         "SAVEGAME.DBS.BAK SAVEGAME.DBS)\n"},
    };
    for (const Run& run : runs) {
        // Standard error goes to a file so that it can be compared exactly, apart from what the
        // pane shows. The shell empties summary.txt at the start of each run, so nothing from the
        // earlier run can be read by mistake.
        const std::string command = std::string(VELDRIN_BINARY) +
                                    " 2>summary.txt; echo status=$?; echo REPORT-END; sleep 60";
        e2e::TmuxSession s(command, dir.string());
        ASSERT_TRUE(s.wait_for_text("What is the save file? (enter alone exits)")) << s.capture();
        s.send_text("savegame.dbs");
        s.send_keys({"Enter"});
        ASSERT_TRUE(s.wait_for_text("FILENAME:  SAVEGAME.DBS")) << s.capture();
        EXPECT_TRUE(s.wait_for_text(
            "veldrin --diff SAVEGAME.DBS.BAK SAVEGAME.DBS names every field you changed."))
            << s.capture();
        s.send_keys({"2"});
        ASSERT_TRUE(s.wait_for_text("NAME: ISELDA")) << s.capture();
        if (run.edit) {
            s.send_keys({"Enter", "C-y"});
            s.send_text("18");
            s.send_keys({"Enter"});
            ASSERT_TRUE(s.wait_for_text("    STRENGTH: 18 ")) << s.capture();
            // On the statistics screen C-s opens the spells, while on the main screen it saves a
            // character. Enter then toggles the spell under the cursor, Energy Blast, and Escape
            // goes back to the statistics.
            s.send_keys({"C-s"});
            ASSERT_TRUE(s.wait_for_text("Energy Blast")) << s.capture();
            s.send_keys({"Enter", "Escape"});
            ASSERT_TRUE(s.wait_for_text("    STRENGTH: 18 ")) << s.capture();
        }
        s.send_keys({"Escape"});
        ASSERT_TRUE(s.wait_for_text("FILENAME:  SAVEGAME.DBS")) << s.capture();
        s.send_keys({"Escape"});
        ASSERT_TRUE(s.wait_for_text("REPORT-END")) << s.capture();
        EXPECT_NE(s.capture().find("status=0"), std::string::npos) << s.capture();
        const Bytes said = read_file(dir / "summary.txt");
        EXPECT_EQ(std::string(said.begin(), said.end()), run.said);
    }
    // Enter toggled the spell, so the word the diff must use depends on the sample: if the lowest
    // bit of the first spell byte was set, the character has now forgotten Energy Blast, otherwise
    // learned it.
    const bool knew = (original[slot_start(1) + vd::rec::kSpellsKnown] & 1) != 0;
    // The command changes into the folder first so that the names given to --diff are the same
    // relative ones that the summary line prints.
    const std::string diff = "cd '" + dir.string() + "' && " + VELDRIN_BINARY +
                             " --diff SAVEGAME.DBS.BAK SAVEGAME.DBS > diff.txt";
    const int status = std::system(diff.c_str());
    // std::system returns a wait status, not an exit code, so it has to be checked and unpacked
    // before comparing. Exit status 1 is the answer for files that differ; equal files give 0.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const Bytes lines = read_file(dir / "diff.txt");
    EXPECT_EQ(std::string(lines.begin(), lines.end()),
              "slot 2 ISELDA: STRENGTH " +
                  std::to_string(original[slot_start(1) + vd::rec::kAttributes]) +
                  " -> 18\nslot 2 ISELDA: " + (knew ? "forgot" : "learned") + " Energy Blast\n");
}

TEST_F(EditorSessionTest, SaveAndLoadACharacterFile) {
    auto s = open_sample();
    s->send_keys({"C-s"});
    ASSERT_TRUE(s->wait_for_text("What character do you wish to save(1-6)?")) << s->capture();
    s->send_text("3");
    s->send_keys({"Enter"});
    ASSERT_TRUE(s->wait_for_text("Filename?"));
    // The wrong letter and the backspace check editing at the prompt: herx becomes her, and o.chr
    // completes hero.chr. The whole name is awaited before Enter is sent.
    s->send_text("herx");
    s->send_keys({"BSpace"});
    s->send_text("o.chr");
    ASSERT_TRUE(s->wait_for_text("Filename? hero.chr")) << s->capture();
    s->send_keys({"Enter"});
    ASSERT_TRUE(s->wait_for_text("FILENAME:  SAVEGAME.DBS")) << s->capture();
    // The screen's character 3 is index 2. Comparing the whole of hero.chr with these 584 bytes
    // shows that a character file is the bare record, with no header or trailer.
    const Bytes slot3(original.begin() + slot_start(2), original.begin() + slot_start(2) + 584);
    EXPECT_EQ(read_file(dir / "hero.chr"), slot3);

    s->send_keys({"C-l"});
    ASSERT_TRUE(s->wait_for_text("Load the Character into(1-6)?")) << s->capture();
    s->send_text("5");
    s->send_keys({"Enter"});
    ASSERT_TRUE(s->wait_for_text("Filename?"));
    // Typed in capitals although the file was saved as hero.chr, so this also checks that loading
    // finds a name whatever its case.
    s->send_text("HERO.CHR");
    s->send_keys({"Enter"});
    ASSERT_TRUE(s->wait_for_text("FILENAME:  SAVEGAME.DBS")) << s->capture();
    EXPECT_NE(s->capture().find("5) KORVEN"), std::string::npos)
        << "the list shows who is there now";
    s->send_keys({"Escape"});
    ASSERT_TRUE(s->wait_for_text("status=0")) << s->capture();

    // Only the target slot may change: character 5, index 4, receives the record of character 3,
    // and the rest of the save must stay as it was.
    Bytes expected = original;
    std::copy(slot3.begin(), slot3.end(), expected.begin() + slot_start(4));
    EXPECT_EQ(read_file(dir / "SAVEGAME.DBS"), expected);
}

// The prompt upper-cases what is typed; the file is still found through
// directories whose names have another case.
TEST_F(EditorSessionTest, ThePromptOpensAPathWithDirectories) {
    fs::create_directories(dir / "sub");
    fs::create_directories(dir / "games");
    fs::copy_file(dir / "SAVEGAME.DBS", dir / "sub" / "save.dbs");
    fs::copy_file(dir / "SAVEGAME.DBS", dir / "games" / "Save.dbs");
    fs::copy_file(dir / "SAVEGAME.DBS", dir / "games" / "CAF\u00c9.DBS");
    // The file on disk is Save.dbs, so even the absolute path differs from it in case and cannot
    // be opened exactly as typed.
    const std::string absolute = (dir / "games" / "save.dbs").string();
    struct Typed {
        std::string text;
        bool on_command_line;  // else typed at the prompt
        fs::path opened;
    };
    // The name given on the command line does not skip the prompt: the loop sends Enter for that
    // case too, without typing anything, to accept the name already there. The absolute path
    // stands last because its length depends on the temporary folder.
    const Typed cases[] = {
        {"sub/save.dbs", false, dir / "sub" / "save.dbs"},
        {"sub/save.dbs", true, dir / "sub" / "save.dbs"},
        // A typed accented letter reaches the program in the game's code page.
        {"GAMES/caf\u00e9.dbs", false, dir / "games" / "CAF\u00c9.DBS"},
        {absolute, false, dir / "games" / "Save.dbs"},
    };
    for (const Typed& c : cases) {
        SCOPED_TRACE(c.text);
        // GTEST_SKIP returns from the whole test, not just from this pass of the loop. The other
        // cases are short and come earlier, so they have already run when a long absolute path
        // causes the skip.
        if (c.text.size() > 59) GTEST_SKIP() << "the temporary folder's path is too long";
        // Upper-cased as the prompt does it: the letters of ASCII only.
        std::string upper = c.text;
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which the bytes of an accented letter can be. In the default C locale those bytes stay
        // as they are, so GAMES/café.dbs is expected on screen as GAMES/CAFé.DBS, though the file
        // opened is CAFÉ.DBS.
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        const std::string argument = c.on_command_line ? " '" + c.text + "'" : "";
        const std::string command =
            std::string(VELDRIN_BINARY) + argument + "; echo status=$?; sleep 60";
        e2e::TmuxSession s(command, dir.string());
        ASSERT_TRUE(s.wait_for_text("What is the save file? (enter alone exits)")) << s.capture();
        if (!c.on_command_line) s.send_text(c.text);
        s.send_keys({"Enter"});
        ASSERT_TRUE(s.wait_for_text("FILENAME:  " + upper)) << s.capture();
        EXPECT_NE(s.capture().find("2) ISELDA"), std::string::npos) << s.capture();
        s.send_keys({"Escape"});
        ASSERT_TRUE(s.wait_for_text("status=0")) << s.capture();
        EXPECT_EQ(read_file(c.opened), original);
    }
}

// Every file in the directory and its bytes (FIFOs by name only), but the
// history the editor keeps of the save it opens.
std::map<std::string, Bytes> directory_files(const fs::path& dir) {
    std::map<std::string, Bytes> all;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".history")) continue;
        all[name] = entry.is_regular_file() ? read_file(entry.path()) : Bytes{};
    }
    return all;
}

// Tries the save and load commands on files that are not character files, all in one session. The
// snapshot is taken once the test's files exist and before the editor starts; the comparison after
// it ends therefore catches a changed or deleted file and also a backup or other file left behind.
TEST_F(EditorSessionTest, SaveAndLoadRefuseWhatIsNoCharacterFile) {
    fs::copy_file(dir / "SAVEGAME.DBS", dir / "OTHER.DBS");
    vd::test_support::write_bytes(dir / "NOTES.TXT", Bytes(10, 'n'));
    ASSERT_EQ(::mkfifo((dir / "PIPE.CHR").c_str(), 0600), 0);
    const auto before = directory_files(dir);
    const std::string other_size = std::to_string(original.size());
    // The words of a refusal are looked for one at a time, so the test does not depend on their
    // order or on where the message breaks across lines.
    struct Case {
        const char* command;
        const char* typed;
        std::vector<std::string> shown;  // words of the refusal
    };
    // The sizes come from the files made above: NOTES.TXT has 10 bytes and OTHER.DBS as many as
    // the save. No backup exists at this point, so savegame.dbs.bak has to be refused by its name
    // alone.
    const Case cases[] = {
        {"C-s", "other.dbs", {"OTHER.DBS", other_size, "saved."}},
        {"C-s", "notes.txt", {"NOTES.TXT", "10", "saved."}},
        {"C-s", "pipe.chr", {"PIPE.CHR", "ordinary", "saved."}},
        {"C-s", "scenario.dbs", {"SCENARIO.DBS", "own", "saved."}},
        {"C-s", "savegame.dbs.bak", {"own", "saved."}},
        {"C-l", "other.dbs", {"OTHER.DBS", other_size, "changed."}},
        {"C-l", "notes.txt", {"NOTES.TXT", "10", "changed."}},
        {"C-l", "pipe.chr", {"PIPE.CHR", "ordinary", "changed."}},
        {"C-l", "scenario.dbs", {"SCENARIO.DBS", "changed."}},
    };
    auto s = open_sample();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.typed);
        s->send_keys({c.command});
        // Both commands end their question with these characters, so the one loop can serve saving
        // and loading.
        ASSERT_TRUE(s->wait_for_text("(1-6)?")) << s->capture();
        s->send_text("2");
        s->send_keys({"Enter"});
        ASSERT_TRUE(s->wait_for_text("Filename?")) << s->capture();
        s->send_text(c.typed);
        s->send_keys({"Enter"});
        for (const std::string& word : c.shown) {
            EXPECT_TRUE(s->wait_for_text(word)) << word << "\n" << s->capture();
        }
        // A key press dismisses the refusal. The main screen must be back before the next case, or
        // its command key could be taken as that key press.
        s->send_keys({"x"});
        ASSERT_TRUE(s->wait_for_text("FILENAME:  SAVEGAME.DBS")) << s->capture();
    }
    EXPECT_NE(s->capture().find("2) ISELDA"), std::string::npos);
    s->send_keys({"Escape"});
    ASSERT_TRUE(s->wait_for_text("status=0")) << s->capture();
    EXPECT_EQ(directory_files(dir), before);
}

TEST_F(EditorSessionTest, ASecondVeldrinOnTheSameFileSaysWhoHasItAndOpensNothing) {
    // This session stays open through the checks on the second one, since it is the running editor
    // that keeps the file occupied.
    auto first = open_sample();
    const std::string command = std::string(VELDRIN_BINARY) + "; echo second=$?; sleep 60";
    e2e::TmuxSession second(command, dir.string());
    ASSERT_TRUE(second.wait_for_text("What is the save file?")) << second.capture();
    second.send_text("savegame.dbs");
    second.send_keys({"Enter"});
    ASSERT_TRUE(second.wait_for_text("(veldrin)")) << second.capture();
    EXPECT_NE(second.capture().find("process"), std::string::npos) << second.capture();
    second.send_keys({"x"});
    ASSERT_TRUE(second.wait_for_text("What is the save file?")) << second.capture();
    EXPECT_EQ(second.capture().find("FILENAME:"), std::string::npos);
    // The refused name may still stand at the prompt, so C-y clears it first; Enter on an empty
    // prompt then ends the program with status 0.
    second.send_keys({"C-y", "Enter"});
    ASSERT_TRUE(second.wait_for_text("second=0")) << second.capture();

    // The first one is not disturbed, and once it has ended the file opens.
    first->send_keys({"Escape"});
    // Waiting for the status proves that the first editor has ended, although its pane lives on in
    // sleep. Opening the third session sooner could meet the same refusal.
    ASSERT_TRUE(first->wait_for_text("status=0")) << first->capture();
    EXPECT_EQ(read_file(dir / "SAVEGAME.DBS"), original);
    auto third = open_sample();
    third->send_keys({"Escape"});
    ASSERT_TRUE(third->wait_for_text("status=0")) << third->capture();
}

// The game saves while a character is edited: a notice says so at once, and
// Esc asks. Y puts the player's changed fields onto the game's save (the
// game's own changes, to this character too, stay), N keeps the game's save
// exactly; nothing is written without Y.
TEST_F(EditorSessionTest, WhenTheGameSavesMeanwhileYMergesAndNKeepsTheGamesSave) {
    Bytes theirs = original;
    theirs[slot_start(1) + vd::rec::kHitPoints] ^= 0x21;  // the game changed slot 2's HP ...
    theirs[slot_start(2) + vd::rec::kGold] ^= 0x40;       // ... and slot 3's gold
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Y" : "N");
        vd::test_support::write_bytes(dir / "SAVEGAME.DBS", original);
        fs::remove(dir / "SAVEGAME.DBS.BAK");
        auto s = open_sample();
        ASSERT_TRUE(edit_strength_of_slot_2(*s));
        vd::test_support::write_bytes(dir / "SAVEGAME.DBS", theirs);
        ASSERT_TRUE(s->wait_for_text("The game saved SAVEGAME.DBS at ")) << s->capture();
        s->send_keys({"Escape"});
        ASSERT_TRUE(s->wait_for_text("Put your changes onto the game's save? (Y/N)"))
            << s->capture();
        EXPECT_EQ(read_file(dir / "SAVEGAME.DBS"), theirs) << "nothing written before the answer";
        s->send_keys({yes ? "y" : "n"});
        ASSERT_TRUE(s->wait_for_text("FILENAME:  SAVEGAME.DBS")) << s->capture();
        Bytes expected = theirs;
        if (yes) expected[slot_start(1) + vd::rec::kAttributes] = 18;
        for (int waited = 0; waited < 100 && read_file(dir / "SAVEGAME.DBS") != expected;
             ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(read_file(dir / "SAVEGAME.DBS"), expected);
        if (yes) {
            // The merge is a write like any other: Ctrl-Z takes it back to the game's save.
            s->send_keys({"C-z"});
            ASSERT_TRUE(s->wait_for_text("Undone: ")) << s->capture();
            EXPECT_EQ(read_file(dir / "SAVEGAME.DBS"), theirs);
            // Undoing further would write over the game's save: the bell, and words.
            s->send_keys({"C-z"});
            ASSERT_TRUE(s->wait_for_text("The game's save ended this session's undo"))
                << s->capture();
            EXPECT_EQ(read_file(dir / "SAVEGAME.DBS"), theirs);
            // ^Y puts the merge back.
            s->send_keys({"C-y"});
            ASSERT_TRUE(s->wait_for_text("Redone: ")) << s->capture();
            EXPECT_EQ(read_file(dir / "SAVEGAME.DBS"), expected);
        }
        s->send_keys({"Escape"});
        ASSERT_TRUE(s->wait_for_text("status=0")) << s->capture();
        // Both the file as opened and the game's save are kept in the history.
        const std::vector<vd::KeptState> kept = vd::kept_states((dir / "SAVEGAME.DBS").string());
        ASSERT_GE(kept.size(), 2u);
        Bytes newest_kept;
        std::string error;
        const bool found_theirs =
            std::any_of(kept.begin(), kept.end(), [&](const vd::KeptState& k) {
                return vd::read_kept_state(k, &newest_kept, &error) && newest_kept == theirs;
            });
        EXPECT_TRUE(found_theirs) << "the game's save is in the history";
    }
}

// While the main screen waits, the party list follows the game's saves: in
// place, by a rename over the file, and deleted and made again; a file that
// stays deleted is said, and nothing is written until it is back.
TEST_F(EditorSessionTest, TheMainScreenFollowsTheGamesSaves) {
    auto s = open_sample();
    Bytes game = original;
    const char* const names[] = {"ZORAN", "YSOLDE", "XAVIER"};
    int i = 0;
    for (const auto how :
         {vd::test_support::GameSave::kInPlace, vd::test_support::GameSave::kByRename,
          vd::test_support::GameSave::kDeleteAndCreate}) {
        SCOPED_TRACE(vd::test_support::game_save_name(how));
        std::fill_n(game.begin() + static_cast<std::ptrdiff_t>(slot_start(1)), 9, 0);
        const std::string name = names[i++];
        std::copy(name.begin(), name.end(),
                  game.begin() + static_cast<std::ptrdiff_t>(slot_start(1)));
        vd::test_support::game_saves(dir / "SAVEGAME.DBS", game, how);
        ASSERT_TRUE(s->wait_for_text("2) " + name)) << s->capture();
        EXPECT_NE(s->capture().find("The game saved SAVEGAME.DBS at "), std::string::npos)
            << s->capture();
    }
    fs::remove(dir / "SAVEGAME.DBS");
    ASSERT_TRUE(s->wait_for_text("is missing: nothing is written")) << s->capture();
    s->send_keys({"Enter"});  // ^M would write
    ASSERT_TRUE(s->wait_for_text("is missing: nothing is written")) << s->capture();
    EXPECT_FALSE(fs::exists(dir / "SAVEGAME.DBS"));
    vd::test_support::game_saves(dir / "SAVEGAME.DBS", original,
                                 vd::test_support::GameSave::kByRename);
    ASSERT_TRUE(s->wait_for_text("2) ISELDA")) << s->capture();
    s->send_keys({"Escape"});
    ASSERT_TRUE(s->wait_for_text("status=0")) << s->capture();
    EXPECT_EQ(read_file(dir / "SAVEGAME.DBS"), original);
}

// The game renames a new file over the save, or deletes it, while a character
// is edited: nothing is written over the new file without the user's word,
// and nothing is made where the file is gone.
TEST_F(EditorSessionTest, WhenTheGameReplacesOrRemovesTheFileNothingGoesAstray) {
    Bytes theirs = original;
    theirs[slot_start(1) + vd::rec::kGold] ^= 0x40;
    for (const bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "removed" : "renamed over it");
        fs::remove(dir / "SAVEGAME.DBS.BAK");
        vd::test_support::write_bytes(dir / "SAVEGAME.DBS", original);
        auto s = open_sample();
        ASSERT_TRUE(edit_strength_of_slot_2(*s));
        if (removed) {
            fs::remove(dir / "SAVEGAME.DBS");
        } else {
            vd::test_support::game_saves(dir / "SAVEGAME.DBS", theirs,
                                         vd::test_support::GameSave::kByRename);
        }
        s->send_keys({"Escape"});
        if (removed) {
            ASSERT_TRUE(s->wait_for_text("S - save this character to a file of its own"))
                << s->capture();
            s->send_keys({"Escape"});
            ASSERT_TRUE(s->wait_for_text("is missing")) << s->capture();
            s->send_keys({"Escape"});
            ASSERT_TRUE(s->wait_for_text("REPORT-END")) << s->capture();
            EXPECT_FALSE(fs::exists(dir / "SAVEGAME.DBS")) << "a file was made";
            continue;
        }
        ASSERT_TRUE(s->wait_for_text("Put your changes onto the game's save? (Y/N)"))
            << s->capture();
        EXPECT_EQ(read_file(dir / "SAVEGAME.DBS"), theirs);
        s->send_keys({"Y"});
        ASSERT_TRUE(s->wait_for_text("FILENAME:  SAVEGAME.DBS")) << s->capture();
        s->send_keys({"Escape"});
        ASSERT_TRUE(s->wait_for_text("status=0")) << s->capture();
        Bytes expected = theirs;
        expected[slot_start(1) + vd::rec::kAttributes] = 18;
        EXPECT_EQ(read_file(dir / "SAVEGAME.DBS"), expected);
        EXPECT_EQ(read_file(dir / "SAVEGAME.DBS.BAK"), theirs) << "their file is kept";
    }
}

TEST_F(EditorSessionTest, ALookOnlySessionKeepsTheOlderCopies) {
    // Seven bytes are shorter than any save accepted by SetUp, so this content cannot be confused
    // with a backup made by the session. The test visits both a character and the F1 screen, then
    // checks that the backup is unchanged and no numbered copy has appeared.
    const Bytes older(7, 7);
    vd::test_support::write_bytes(dir / "SAVEGAME.DBS.BAK", older);
    auto s = open_sample();
    s->send_keys({"2"});
    ASSERT_TRUE(s->wait_for_text("NAME: ISELDA")) << s->capture();
    s->send_keys({"Escape"});
    ASSERT_TRUE(s->wait_for_text("FILENAME:  SAVEGAME.DBS")) << s->capture();
    s->send_keys({"F1"});
    ASSERT_TRUE(s->wait_for_text("Current Location:")) << s->capture();
    s->send_keys({"Escape"});
    ASSERT_TRUE(s->wait_for_text("FILENAME:  SAVEGAME.DBS")) << s->capture();
    s->send_keys({"Escape"});
    ASSERT_TRUE(s->wait_for_text("status=0")) << s->capture();
    EXPECT_EQ(read_file(dir / "SAVEGAME.DBS"), original);
    EXPECT_EQ(read_file(dir / "SAVEGAME.DBS.BAK"), older);
    EXPECT_FALSE(fs::exists(dir / "SAVEGAME.DBS.BAK.1"));
}

// A batch switch typed without its slash: the editor opens as before, and
// once the terminal is back a line says what it dropped and what was meant.
TEST_F(EditorSessionTest, ASwitchWithoutItsSlashIsSaidToBeIgnored) {
    e2e::TmuxSession s(
        std::string(VELDRIN_BINARY) + " SAVEGAME.DBS HEAL /ALL; echo status=$?; sleep 60",
        dir.string());
    ASSERT_TRUE(s.wait_for_text("What is the save file?")) << s.capture();
    EXPECT_EQ(s.capture().find("ignored"), std::string::npos) << "said only after the session";
    s.send_keys({"Enter"});
    ASSERT_TRUE(s.wait_for_text("FILENAME:  SAVEGAME.DBS")) << s.capture();
    s.send_keys({"Escape"});
    ASSERT_TRUE(s.wait_for_text("status=0")) << s.capture();
    std::string shown = s.capture();
    std::erase(shown, '\n');  // the line is wider than the pane
    EXPECT_NE(shown.find("veldrin: ignored 'HEAL', '/ALL': the editor takes one save file, "
                         "and a batch switch begins with \"/\" (veldrin SAVEGAME.DBS /HEAL "
                         "/ALL)"),
              std::string::npos)
        << s.capture();
    EXPECT_EQ(read_file(dir / "SAVEGAME.DBS"), original);
}

TEST_F(EditorSessionTest, EnterAloneAtThePromptEndsCleanly) {
    // The editor is the pane's command itself, with no shell report after it, so wait_for_exit and
    // exit_status concern the editor directly.
    e2e::TmuxSession s(VELDRIN_BINARY, dir.string());
    ASSERT_TRUE(s.wait_for_text("What is the save file?")) << s.capture();
    s.send_keys({"Enter"});
    ASSERT_TRUE(s.wait_for_exit()) << s.capture();
    EXPECT_EQ(s.exit_status(), 0);
    EXPECT_EQ(s.format("#{alternate_on}"), "0");
    EXPECT_FALSE(fs::exists(dir / "SAVEGAME.DBS.BAK"));
    EXPECT_EQ(read_file(dir / "SAVEGAME.DBS"), original);
}

}  // namespace

namespace {

// Ctrl-Z in a real terminal reaches the editor as a key (it does not stop
// it): on the statistics screen it takes the last change back; on the main
// screen, pressed until the bell, it takes the whole session back, so that the
// save file is byte for byte as it was and --diff against its copy is empty.
TEST_F(EditorSessionTest, CtrlZUndoesInTheTerminalBackToTheFileAsItWas) {
    // The last record of the save becomes a character file without the editor's help. Loading it
    // into slot 5 later shows THESSA there.
    const Bytes hero(original.end() - vd::kRecordSize, original.end());
    vd::test_support::write_bytes(dir / "HERO.CHR", hero);
    auto s = open_sample();
    const std::string strength = std::to_string(original[slot_start(1) + vd::rec::kAttributes]);
    s->send_keys({"2"});
    ASSERT_TRUE(s->wait_for_text("    STRENGTH: " + strength + " ")) << s->capture();
    s->send_keys({"F3"});
    ASSERT_TRUE(s->wait_for_text("    STRENGTH: 18 ")) << s->capture();
    s->send_keys({"C-z"});
    ASSERT_TRUE(s->wait_for_text("    STRENGTH: " + strength + " ")) << s->capture();
    EXPECT_EQ(s->cell(1, 3).bg, e2e::terminal_colour(3)) << "STRENGTH highlighted";
    // The change is made again and this time kept on leaving the screen, which gives the main
    // screen its first step to undo. The F3 already taken back adds no step of its own.
    s->send_keys({"F3", "Escape"});
    ASSERT_TRUE(s->wait_for_text("FILENAME:  SAVEGAME.DBS")) << s->capture();
    for (const char* slot : {"3", "4"}) {
        s->send_keys({slot});
        ASSERT_TRUE(s->wait_for_text("--- SKILLS ---")) << s->capture();
        s->send_keys({"Down", "F4", "Escape"});
        ASSERT_TRUE(s->wait_for_text("FILENAME:  SAVEGAME.DBS")) << s->capture();
    }
    // On the main screen Enter asks for confirmation and then changes all six characters; the undo
    // message calls it ^M, the control code of Enter.
    s->send_keys({"Enter", "y"});
    ASSERT_TRUE(s->wait_for_gone("(Y/N)?")) << s->capture();
    s->send_keys({"C-l"});
    ASSERT_TRUE(s->wait_for_text("Load the Character into(1-6)?")) << s->capture();
    s->send_text("5");
    s->send_keys({"Enter"});
    ASSERT_TRUE(s->wait_for_text("Filename?")) << s->capture();
    s->send_text("hero.chr");
    s->send_keys({"Enter"});
    ASSERT_TRUE(s->wait_for_text("5) THESSA")) << s->capture();
    // Shows that the changes have already reached the disk. Without this, the later comparison
    // with the original could pass even if nothing had been written.
    ASSERT_NE(read_file(dir / "SAVEGAME.DBS"), original);

    // Undo runs from the newest step to the oldest: the load, the change to all six, then slots 4,
    // 3 and 2. That is five steps, so the sixth C-z must find nothing.
    for (const char* said : {"Undone: ^L into slot 5 (THESSA)", "Undone: ^M, all six characters",
                             "Undone: the changes to slot 4", "Undone: the changes to slot 3",
                             "Undone: the changes to slot 2 (ISELDA)"}) {
        s->send_keys({"C-z"});
        ASSERT_TRUE(s->wait_for_text(said)) << s->capture();
    }
    s->send_keys({"C-z"});
    ASSERT_TRUE(s->wait_for_text("Nothing to undo")) << s->capture();
    // Checked while the editor is still running, so undo itself must have written the file. The
    // same check after the exit shows that ending the program does not write something else.
    EXPECT_EQ(read_file(dir / "SAVEGAME.DBS"), original);
    s->send_keys({"Escape"});
    ASSERT_TRUE(s->wait_for_text("REPORT-END")) << s->capture();
    EXPECT_NE(s->capture().find("status=0"), std::string::npos) << s->capture();
    EXPECT_EQ(read_file(dir / "SAVEGAME.DBS"), original);
    EXPECT_EQ(read_file(dir / "SAVEGAME.DBS.BAK"), original);

    const std::string diff = std::string(VELDRIN_BINARY) + " --diff " +
                             (dir / "SAVEGAME.DBS.BAK").string() + " " +
                             (dir / "SAVEGAME.DBS").string() + " >" + (dir / "diff.txt").string();
    // A result of 0 from std::system means that the command ran and exited with status 0, the
    // opposite of the 1 expected above for differing files.
    EXPECT_EQ(std::system(diff.c_str()), 0) << "the files are the same";
    EXPECT_TRUE(read_file(dir / "diff.txt").empty()) << "--diff against the first copy is empty";
}

}  // namespace
