// The editor from the save-file prompt to its end on a headless console, over
// a save file in a fresh directory: what the user sees at each key, and the
// file's bytes afterwards.
#include "editor/main_screen.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "model/character_record.h"
#include "model/save_history.h"
#include "model/save_session.h"
#include "model/scenario_database.h"
#include "platform/headless_display.h"
#include "platform/keys.h"
#include "platform/program_exit.h"
#include "tests/support/screen_recorder.h"
#include "tests/support/temp_files.h"
#include "toolkit/save_buffer.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using vd::test_support::attr;
using vd::test_support::Picture;
using namespace vd;

constexpr std::size_t kPrefix = 1900;  // position record and game data before the party
// The array index is the slot number from 0, while the screens and keys count from 1, so KORVEN at
// index 2 is what a user picks with '3'. The names have at most seven characters, which leaves at
// least one zero in the eight-byte name field.
const char* const kNames[kSlotCount] = {"", "ISELDA", "KORVEN", "MIRABEL", "O'DARRO", "THESSA"};

Bytes read_file(const fs::path& path) {
    return vd::test_support::read_bytes(path);
}

void write_file(const fs::path& path, const Bytes& bytes) {
    vd::test_support::write_bytes(path, bytes);
}

// A party of five in slots 2 to 6; slot 1 holds no name and is asked about.
Bytes make_save() {
    Bytes bytes(kPrefix + kPartyBytes);
    // The factor 13 is odd, so the pattern (1, 14, 27, ...) runs through all 256 byte values
    // before it repeats. Neighbouring bytes therefore differ, and a record written a few bytes off
    // its place shows up in the whole-file comparisons.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + 1);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const std::size_t start = kPrefix + kRecordSize * slot;
        // The name field is zeroed before the name is copied in. Otherwise the pattern bytes would
        // follow the name and be taken for more of it, and slot 0 would not be empty.
        std::fill_n(bytes.begin() + start, 8, 0);
        std::copy(kNames[slot], kNames[slot] + std::strlen(kNames[slot]), bytes.begin() + start);
    }
    return bytes;
}

// Takes the slot from 0: slot_start(0) is 1900, the first byte after the prefix. Offsets such as
// slot_start(2) + 368 then address one byte inside a record, here STRENGTH of the character the
// user calls 3.
std::size_t slot_start(int slot) {
    return kPrefix + kRecordSize * slot;
}

Bytes slot_bytes(const Bytes& file, int slot) {
    return Bytes(file.begin() + slot_start(slot), file.begin() + slot_start(slot) + kRecordSize);
}

// Keys as a test writes them: key codes and runs of typed text.
struct Piece {
    std::vector<int> codes;
    Piece(int code) : codes{code} {}  // NOLINT: implicit on purpose
    Piece(const char* text) {         // NOLINT
        // Going through unsigned char keeps characters above 0x7F positive, as key codes from 128
        // to 255. Where char is signed they would otherwise arrive as negative numbers.
        for (const char* p = text; *p; ++p) codes.push_back(static_cast<unsigned char>(*p));
    }
};

// A test queues its whole script with keys(), since run() returns only when the editor has ended,
// and then examines the pictures and the file. The recorder takes one picture at each wait for a
// key, so picture(0) is the prompt and picture(n) shows the effect of the n-th key. Tests that
// loop over cases call SetUp() and TearDown() themselves; the temporary directory stays the same
// for all passes, so files other than game.dbs carry over from one pass to the next.
class MainScreenTest : public ::testing::Test {
  protected:
    // The directory is changed first because game.dbs is written by its relative name. The bytes
    // stay in original, the reference that the tests patch to build what they expect to find.
    void SetUp() override {
        old_dir = fs::current_path();
        fs::current_path(dir);
        original = make_save();
        write_file("game.dbs", original);
        reset_state();
        display = &vd::test_support::attach_recorder();
    }
    void TearDown() override {
        reset_state();
        fs::current_path(old_dir);
    }
    // Starts over with a fresh session and no scenario database but leaves the directory alone.
    // Loops that prepare their files once, before the first pass, call this instead of SetUp().
    void reset_state() {
        session = SaveSession{};
        scenario.close();
    }

    // Only queues the codes; nothing reads them before run(). Several calls in a row therefore
    // make one script, and a piece with empty text adds no key at all.
    void keys(std::initializer_list<Piece> pieces) {
        for (const Piece& p : pieces) {
            for (int c : p.codes) display->push_key(c);
        }
    }
    // Opens game.dbs at the prompt and answers N for the nameless slot 1.
    void open_game() { keys({key::kEnter, 'N'}); }

    // Runs the editor; the exit status, however it ended.
    int run(const std::string& initial = "game.dbs") {
        // The editor can end in three ways: by returning an ExitStatus, by throwing ProgramExit
        // from deeper down, or by asking for a key when the script is used up. The first two give
        // a status and a text for stderr, which are reported alike, so a test need not know which
        // way was taken.
        try {
            // The name is what the prompt's field holds when it first appears, so a single Enter
            // accepts it. An empty string gives an empty field into which the test types.
            session.save_file_name = initial;
            platform::ExitStatus end = run_editor(session, &scenario);
            exit_text = end.stderr_text;
            return end.status;
        } catch (const platform::ProgramExit& e) {
            exit_text = e.stderr_text;
            return e.status;
        } catch (const platform::ScriptExhausted&) {
            // ADD_FAILURE does not leave the function, so a status is still needed. It is -100 so
            // that a caller comparing with 0 or 1 fails as well, and the dump shows which screen
            // was waiting.
            ADD_FAILURE() << "the editor wanted more keys; screen:\n" << platform::screen_dump();
            return -100;
        }
    }

    Bytes game() const { return read_file(dir / "game.dbs"); }

    SaveSession session;
    ScenarioDatabase scenario;  // none but where a test opens it

    // The first picture from `from` on that shows `text` somewhere.
    int find_picture(const std::string& text, std::size_t from = 0) const {
        // Passing the result of one search as the start of the next checks the order of events. A
        // -1 from a failed search becomes a huge unsigned start, the loop body is not entered, and
        // the result is -1 again.
        for (std::size_t i = from; i < display->pictures.size(); ++i) {
            if (display->pictures[i].dump().find(text) != std::string::npos)
                return static_cast<int>(i);
        }
        return -1;
    }
    const Picture& picture(int index) const { return display->pictures.at(index); }
    const Picture& last() const { return display->pictures.back(); }

    fs::path old_dir;
    // Must stay declared before dir: members are initialised in the order of their declaration,
    // and dir is copied from temp.path().
    vd::test_support::TempDir temp{"vd-main"};
    fs::path dir = temp.path();
    Bytes original;
    std::string exit_text;
    // Not owned here. It is set again by each attach_recorder() call, and the bell counts in the
    // looping tests rely on every pass having a recorder that starts from nothing.
    vd::test_support::RecordingDisplay* display = nullptr;
};

TEST_F(MainScreenTest, DrawsTheMainScreen) {
    open_game();
    // Ctrl-E is pressed before leaving so that one run shows both states: the first main screen
    // says ON, and the last picture, taken while the editor waits for Esc, says OFF.
    keys({key::kCtrlE, key::kEsc});
    ASSERT_EQ(run(), 0);
    const int main_index = find_picture("FILENAME:");
    ASSERT_GE(main_index, 0);
    const Picture& p = picture(main_index);
    EXPECT_EQ(p.trimmed(1), "  Quellmarch Cheat Program v1.1");
    EXPECT_TRUE(p.all_attr(1, 1, 80, attr(0, 3)));
    EXPECT_EQ(p.trimmed(3), "FILENAME:  GAME.DBS");
    EXPECT_EQ(p.attr_at(1, 3), attr(15, 0));
    EXPECT_EQ(p.trimmed(4), "SAFE EDITING: ON");
    EXPECT_EQ(p.text(6, 1, 13), " Characters: ");
    const char* const list[] = {"1) -- No Char --", "2) ISELDA",  "3) KORVEN",
                                "4) MIRABEL",       "5) O'DARRO", "6) THESSA"};
    for (int k = 0; k < kSlotCount; ++k) {
        // Only as many columns as the expected text has are compared, because the help column
        // shares these rows from column 40 on.
        EXPECT_EQ(p.text(7 + k, 1, static_cast<int>(std::strlen(list[k]))), list[k]);
        EXPECT_EQ(p.attr_at(1, 7 + k), attr(15, 0));
    }
    const struct {
        int row;
        const char* text;
    } help[] = {{5, "F1 - Change Position"},
                {7, "^M - Max Characters"},
                {10, "     All Spells, All Spellpts=512"},
                {14, "^E - Toggle Safe Editing"},
                {16, "^S - Save Character"},
                {17, "^L - Load Character"},
                {19, "ESC - QUIT"}};
    for (const auto& h : help) {
        EXPECT_EQ(p.text(h.row, 40, 80).substr(0, std::strlen(h.text)), h.text);
        EXPECT_EQ(p.attr_at(40, h.row), attr(14, 0));
    }
    EXPECT_EQ(p.trimmed(6), " Characters:") << "row 6 of the help column is empty";
    for (int row = 21; row <= 25; ++row) {
        EXPECT_FALSE(p.trimmed(row).empty()) << "notice line " << row;
        EXPECT_TRUE(p.all_attr(row, 1, 80, attr(7, 0)));
    }
    EXPECT_NE(p.dump().find("game.dbs.BAK"), std::string::npos) << "the notice names the backup";
    EXPECT_NE(p.text(22).find("position editor (F1)"), std::string::npos)
        << "the notice names every command that writes: F1 writes when it is left";
    EXPECT_TRUE(p.trimmed(24).starts_with("veldrin --diff "))
        << "the notice names the command that tells what changed: " << p.trimmed(24);
    EXPECT_EQ(p.attr_at(60, 20), attr(14, 0)) << "the rest is cleared yellow on black";
    EXPECT_EQ(last().trimmed(4), "SAFE EDITING: OFF");
}

TEST_F(MainScreenTest, DoubtfulNameIsAskedOnTheScreenAndOnlyYKeepsIt) {
    // Only the capital Y keeps the nameless slot; 'y' counts as No here, unlike in the question
    // before a maximise, where both are accepted.
    for (int answer : std::vector<int>{'Y', 'y', key::kEnter}) {
        SetUp();
        keys({key::kEnter, answer, key::kEsc});
        ASSERT_EQ(run(), 0);
        // The first wait is the prompt, Enter opens the file, and the second wait is already the
        // question about the name.
        const Picture& question = picture(1);
        EXPECT_EQ(question.trimmed(1), " There is an apparent problem with one of the character");
        EXPECT_EQ(question.trimmed(2), "names.");
        EXPECT_EQ(question.trimmed(4), "\"  \" appears to be a BAD name.");
        EXPECT_EQ(question.trimmed(5), "Keep This as a character (Y/N/Enter = No)");
        // A kept slot shows its number and blanks, as its name is empty. A slot that was not kept
        // is listed as having no character.
        EXPECT_EQ(last().text(7, 1, 16), answer == 'Y' ? "1)              " : "1) -- No Char --");
        TearDown();
    }
}

TEST_F(MainScreenTest, PromptShowsTheGivenNameAndOpensItInAnotherCase) {
    open_game();
    keys({key::kEsc});
    ASSERT_EQ(run("game.dbs"), 0);
    const Picture& prompt = picture(0);
    // The bytes are box-drawing characters of code page 437: DA is the upper left corner and C4
    // the horizontal line. The D9 checked in the message box of the next test is the lower right
    // corner.
    EXPECT_EQ(prompt.text(9, 5, 66).substr(0, 3), std::string("\xDA\xC4\xC4"));
    EXPECT_EQ(prompt.text(9, 8, 49), "What is the save file? (enter alone exits)");
    EXPECT_EQ(prompt.text(10, 6, 13), "game.dbs");
    EXPECT_EQ(prompt.attr_at(6, 10), attr(14, 1));
    // The prompt upper-cases the name while the file on the disk remains game.dbs. The open has to
    // find it under the other spelling, even where the file system tells the two apart.
    EXPECT_EQ(session.save_file_name, "GAME.DBS");
    EXPECT_FALSE(fs::exists(dir / "game.dbs.BAK"))
        << "a session that changes nothing makes no copy";
    EXPECT_EQ(game(), original);
}

TEST_F(MainScreenTest, MissingFileIsReportedAndTheScreenPutBack) {
    // The 'x' dismisses the message, Ctrl-Y empties the field that still holds the refused name,
    // and Enter on the empty field leaves the program.
    keys({"nope.dbs", key::kEnter, 'x', key::kCtrlY, key::kEnter});
    EXPECT_EQ(run(""), 0);
    const int message = find_picture("File does not exist");
    // Eight typed characters and Enter make nine keys, so with the prompt as picture 0 the message
    // is picture 9. The next picture, after the 'x', is the prompt put back.
    ASSERT_EQ(message, 9);
    const Picture& m = picture(message);
    EXPECT_EQ(m.text(12, 31, 49), "File does not exist");
    EXPECT_EQ(m.char_at(30, 11), '\xDA');
    EXPECT_EQ(m.char_at(51, 13), '\xD9');
    EXPECT_EQ(m.attr_at(31, 12), attr(14, 0));
    EXPECT_GE(display->bells(), 1);
    const Picture& again = picture(message + 1);
    EXPECT_EQ(again.text(10, 6, 13), "NOPE.DBS") << "the name as typed, upper-cased";
    for (int row = 1; row <= 25; ++row) {
        // Row 10 holds the input field, which was empty in the first picture and now shows the
        // refused name. All other rows must match in text and in attributes, so that the message
        // box leaves no trace.
        if (row == 10) continue;
        EXPECT_EQ(again.text(row), picture(0).text(row)) << "row " << row;
        for (int c = 1; c <= 80; ++c) ASSERT_EQ(again.attr_at(c, row), picture(0).attr_at(c, row));
    }
    // The empty field ends the program on a cleared screen.
    EXPECT_EQ(platform::screen_dump(), std::string(24, '\n'));
    EXPECT_EQ(platform::attr_at(1, 1), attr(7, 0));
    EXPECT_EQ(platform::video().cursor_row, 1);
    EXPECT_EQ(platform::video().cursor_column, 0);
    // A failed open must not create the file it was looking for.
    EXPECT_FALSE(fs::exists(dir / "NOPE.DBS"));
}

TEST_F(MainScreenTest, RefusedFilesAreNotOpenedAndLeftAsTheyWere) {
    struct Case {
        const char* why;
        std::function<void(const fs::path&)> prepare;
        const char* shown;
    };
    // The directory case stands last because the passes share one directory: the next SetUp()
    // could not write game.dbs where a directory of that name is left.
    const Case cases[] = {
        {"too short", [](const fs::path& d) { write_file(d / "game.dbs", Bytes(3000, 7)); },
         "too short"},
        {"a directory",
         [](const fs::path& d) {
             fs::remove(d / "game.dbs");
             fs::create_directory(d / "game.dbs");
         },
         "not an ordinary file"},
    };
    for (const Case& c : cases) {
        SetUp();
        c.prepare(dir);
        // Read after prepare(), which may itself replace the file, so that the comparison at the
        // end covers only what the editor did. A directory has no bytes to compare.
        const auto before = fs::is_regular_file(dir / "game.dbs") ? game() : Bytes{};
        keys({key::kEnter, 'x', key::kCtrlY, key::kEnter});
        EXPECT_EQ(run(), 0) << c.why;
        EXPECT_GE(find_picture(c.shown), 0) << c.why << "\n" << platform::screen_dump();
        EXPECT_FALSE(session.is_open());
        if (fs::is_regular_file(dir / "game.dbs")) {
            EXPECT_EQ(game(), before) << c.why;
        }
        TearDown();
    }
}

TEST_F(MainScreenTest, MaximiseAsksAndAcceptsOnlyYes) {
    for (int answer : std::vector<int>{'Y', 'y', 'n', key::kEnter, key::kEsc}) {
        SetUp();
        open_game();
        keys({key::kEnter, answer, key::kEsc});
        ASSERT_EQ(run(), 0);
        // The last picture is the main screen waiting for the final Esc, and the one before it is
        // the question. The script has five keys, which makes five pictures, and the question is
        // picture 3.
        const Picture& question = picture(static_cast<int>(display->pictures.size()) - 2);
        EXPECT_EQ(question.trimmed(18), " Are you Sure you want to MAX your");
        EXPECT_EQ(question.text(19, 1, 17), "Characters (Y/N)?");
        Bytes expected = original;
        if (answer == 'Y' || answer == 'y') {
            // Starts at 1 because slot 0 holds no character and must come through untouched. The
            // expected records are built with the model's own edit functions, so the test covers
            // which slots get which edits and that nothing else in the file moves, not the values
            // the edits set.
            for (int slot = 1; slot < kSlotCount; ++slot) {
                CharacterRecord r;
                std::copy_n(original.begin() + slot_start(slot), kRecordSize, r.begin());
                edit_all_spells(r);
                edit_full_spell_points(r);
                edit_full_health(r);
                edit_cure(r);
                edit_attributes_18(r);
                edit_skills_100(r);
                std::copy(r.begin(), r.end(), expected.begin() + slot_start(slot));
            }
        }
        EXPECT_EQ(game(), expected) << "answer " << answer;
        TearDown();
    }
}

TEST_F(MainScreenTest, TheRoadOfOneEditChangesOneByte) {
    open_game();
    // '3' opens KORVEN, Enter edits the first field, Ctrl-Y empties it, 18 and Enter set it. The
    // first Esc leaves the character, which is when the change goes to the file, and the second
    // ends the editor.
    keys({'3', key::kEnter, key::kCtrlY, "18", key::kEnter, key::kEsc, key::kEsc});
    ASSERT_EQ(run(), 0);
    EXPECT_GE(find_picture("NAME: KORVEN"), 0);
    Bytes expected = original;
    expected[slot_start(2) + 368] = 18;
    EXPECT_EQ(game(), expected);
}

TEST_F(MainScreenTest, EmptySlotShowsNothingAndOtherKeysBeep) {
    open_game();
    keys({'1', 'x', key::kF2, key::kEsc});
    ASSERT_EQ(run(), 0);
    const auto& p = display->pictures;
    // Six keys give six pictures: prompt, name question, main screen, then one each after '1', 'x'
    // and F2. The size is checked first because p[3] below is read by index.
    ASSERT_EQ(p.size(), 6u);
    EXPECT_EQ(p[3].text(3, 1, 19), "FILENAME:  GAME.DBS") << "1 went straight back";
    // One bell for 'x' and one for F2. The empty slot 1 is passed over without a sound.
    EXPECT_EQ(display->bells(), 2);
    EXPECT_EQ(game(), original);
}

// Eight-bit Meta (xterm's Alt+1 is U+00B1, ±): the Alt key on the main
// screen, a field screen and its help page; the character in the name typed
// at the prompt and in a value being edited.
TEST_F(MainScreenTest, MetaCharactersAreAltKeysExceptWhereTextIsTyped) {
    using key::meta_character;
    // End goes behind the prefilled name, so that the ± is appended to it, and Backspace takes it
    // off again before Enter opens the file. The Meta codes are the plain character plus 0x80: '1'
    // is 0x31 and gives 0xB1, 'a' is 0x61 and gives 0xE1.
    keys({key::kEnd, meta_character(0xB1), key::kBackspace, key::kEnter, 'N'});
    keys({meta_character(0xB1), key::kEsc, meta_character(0xE1)});  // Alt+1: F1; Alt+A: nothing
    keys({'3', meta_character(0xB3), key::kDown});                  // Alt+3: F3 on STRENGTH
    // In the field being edited the same code is text: the value becomes 1±, two Backspaces empty
    // it, and 9 is what is stored. This is the field after STRENGTH, hence the second changed byte
    // at offset 369.
    keys({key::kEnter, key::kCtrlY, '1', meta_character(0xB1), key::kBackspace, key::kBackspace,
          '9', key::kEnter});
    keys({meta_character(0xB1), ' ', key::kEsc, key::kEsc});
    ASSERT_EQ(run(), 0);

    // The screen shows ± as F1, its place in code page 437, though the key code was B1. Each
    // search below starts at the picture the one before it found, so the steps must also appear in
    // this order.
    const int prompt = find_picture("game.dbs\xF1");
    EXPECT_GE(prompt, 0) << "± typed into the name";
    const int position = find_picture("Facing: ", prompt);
    EXPECT_GT(position, prompt) << "Alt+1 on the main screen is F1";
    const int stats = find_picture("NAME: KORVEN", position);
    ASSERT_GT(stats, position);
    EXPECT_EQ(display->bells(), 1) << "Alt+A beeps as a key with no command";
    const int typed = find_picture("1\xF1", stats);
    EXPECT_GT(typed, stats) << "± typed into the value";
    EXPECT_GT(find_picture("General Help:", typed), typed) << "Alt+1 on a field screen is F1";

    Bytes expected = original;
    expected[slot_start(2) + 368] = 18;
    expected[slot_start(2) + 369] = 9;
    EXPECT_EQ(game(), expected);
}

TEST_F(MainScreenTest, SavedCharacterIsTheSlotsRecord) {
    open_game();
    // The x is typed wrongly on purpose and taken back, so the name that counts is hero.chr.
    keys({key::kCtrlS, "3", key::kEnter, "herx", key::kBackspace, "o.chr", key::kEnter, key::kEsc});
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(read_file(dir / "hero.chr"), slot_bytes(original, 2));
    const int asked = find_picture("What character do you wish to save(1-6)?");
    ASSERT_GE(asked, 0);
    const Picture& p = picture(asked);
    EXPECT_EQ(p.trimmed(2), "What character do you wish to save(1-6)?");
    EXPECT_EQ(p.trimmed(3), "2) ISELDA") << "only the slots with characters";
    EXPECT_EQ(p.trimmed(7), "6) THESSA");
    const int typed = find_picture("Filename? herx");
    ASSERT_GE(typed, 0) << "typed characters are echoed";
    // Each key gives one picture, so the next one shows the line after Backspace. "Filename? " has
    // 10 characters and "her" has 3, which puts the cursor in column 14.
    const Picture& after_backspace = picture(typed + 1);
    EXPECT_EQ(after_backspace.trimmed(after_backspace.cursor_row), "Filename? her");
    EXPECT_EQ(after_backspace.cursor_column, 14);
    EXPECT_GE(find_picture("Filename? hero.chr"), 0);
    EXPECT_EQ(game(), original);
}

TEST_F(MainScreenTest, LoadedCharacterGoesIntoTheSlotAndTheListShowsItsName) {
    Bytes character(kRecordSize);
    for (std::size_t i = 0; i < character.size(); ++i)
        character[i] = static_cast<std::uint8_t>(200 - i);
    // The literal has six letters, the written zero and the compiler's terminating zero, which
    // makes exactly the eight bytes of the name field.
    std::copy_n("NEWBIE\0", 8, character.begin());
    write_file(dir / "NEW.CHR", character);
    open_game();
    keys({key::kCtrlL, "4", key::kEnter, "new.chr", key::kEnter, key::kEsc});
    ASSERT_EQ(run(), 0);
    Bytes expected = original;
    std::copy(character.begin(), character.end(), expected.begin() + slot_start(3));
    EXPECT_EQ(game(), expected);
    // The blanks matter: NEWBIE is one letter shorter than MIRABEL, whose last letter would remain
    // if the list did not clear the rest of the name.
    EXPECT_EQ(last().text(10, 1, 12), "4) NEWBIE   ");
    EXPECT_EQ(read_file(dir / "game.dbs.BAK"), original);
    const int asked = find_picture("Load the Character into(1-6)?");
    ASSERT_GE(asked, 0);
    EXPECT_EQ(picture(asked).trimmed(1), " NOTE: you cannot load a character into an");
    EXPECT_EQ(picture(asked).trimmed(2), "unoccupied slot!!  So don't try");
}

TEST_F(MainScreenTest, ASlotThatCannotBeChosenEndsTheCommandSilently) {
    // Slot 1 has no character, 7, 0 and -2 lie outside 1 to 6, x is no number, and the empty text
    // is a bare Enter. The single Esc that follows has to end the editor, which shows that the
    // command had already returned to the main screen.
    for (const char* typed : {"1", "7", "0", "x", "", "-2"}) {
        for (int command : {key::kCtrlL, key::kCtrlS}) {
            SetUp();
            open_game();
            keys({command, typed, key::kEnter, key::kEsc});
            ASSERT_EQ(run(), 0);
            EXPECT_EQ(find_picture("Filename?"), -1) << typed;
            EXPECT_EQ(last().text(3, 1, 9), "FILENAME:");
            EXPECT_EQ(display->bells(), 0);
            EXPECT_EQ(game(), original);
            TearDown();
        }
    }
}

TEST_F(MainScreenTest, LoadFromAFileThatIsNoCharacterChangesNothing) {
    write_file(dir / "SHORT.CHR", Bytes(100, 9));
    write_file(dir / "LONG.CHR", Bytes(585, 9));
    // A whole save file, itself full of character records, must not be taken for a single
    // character.
    write_file(dir / "PARTY.DBS", original);
    fs::create_directory(dir / "folder");
    // Opening a pipe for reading normally blocks until someone opens it for writing. An editor
    // that opened it before looking at what kind of file it is would hang the test here.
    ASSERT_EQ(::mkfifo((dir / "PIPE.CHR").c_str(), 0600), 0);
    const struct {
        const char* name;
        const char* shown;
    } cases[] = {{"missing.chr", "missing.chr"},
                 {"short.chr", "SHORT.CHR is 100 bytes long"},
                 {"long.chr", "LONG.CHR is 585 bytes long"},
                 {"party.dbs", "not a character file"},
                 {"game.dbs", "not a character file"},
                 {"pipe.chr", "not an ordinary file"},
                 {"folder", "folder"}};
    for (const auto& c : cases) {
        reset_state();
        display = &vd::test_support::attach_recorder();
        open_game();
        keys({key::kCtrlL, "2", key::kEnter, c.name, key::kEnter, 'x', key::kEsc});
        ASSERT_EQ(run(), 0) << c.name;
        EXPECT_GE(find_picture(c.shown), 0) << c.name << "\n" << platform::screen_dump();
        EXPECT_GE(find_picture("was not changed"), 0) << c.name;
        EXPECT_EQ(display->bells(), 1);
        EXPECT_EQ(game(), original) << c.name;
    }
}

TEST_F(MainScreenTest, SaveThatCannotBeWrittenSaysWhyAndHarmsNoFile) {
    const struct {
        const char* name;
        // The two names are typed in another case than the files have on the disk, so the check
        // cannot be a plain comparison of the text. The backup's name is refused although no
        // backup exists yet.
        const char* shown;
    } cases[] = {{"nodir/x.chr", "No such file or directory"},
                 {"GAME.DBS", "game's own files"},
                 {"game.dbs.bak", "game's own files"}};
    for (const auto& c : cases) {
        reset_state();
        display = &vd::test_support::attach_recorder();
        open_game();
        keys({key::kCtrlS, "2", key::kEnter, c.name, key::kEnter, 'x', key::kEsc});
        ASSERT_EQ(run(), 0) << c.name;
        EXPECT_GE(find_picture(c.shown), 0) << c.name << "\n" << platform::screen_dump();
        EXPECT_GE(find_picture("Nothing was saved"), 0) << c.name;
        EXPECT_EQ(game(), original);
        EXPECT_FALSE(fs::exists(dir / "game.dbs.BAK"));
    }
}

TEST_F(MainScreenTest, ACharacterIsNotSavedOverTheScenarioDatabase) {
    const Bytes database(42008, 0x5A);
    write_file("SCENARIO.DBS", database);
    // The test opens the database itself, and run() hands it to the editor, which can then
    // recognise its file when the name is typed in lower case.
    ASSERT_TRUE(scenario.open("SCENARIO.DBS"));
    open_game();
    keys({key::kCtrlS, "2", key::kEnter, "scenario.dbs", key::kEnter, 'x', key::kEsc});
    EXPECT_EQ(run(), 0);
    EXPECT_GE(find_picture("game's own files"), 0) << platform::screen_dump();
    EXPECT_GE(find_picture("Nothing was saved"), 0);
    EXPECT_EQ(read_file(dir / "SCENARIO.DBS"), database);
}

TEST_F(MainScreenTest, AFileChangedBehindTheEditorsBackIsNotWrittenOver) {
    // Someone else (the game) saves slot 3 while the editor has the file open.
    Bytes theirs = original;
    // The other program's change lies in the same record as the edit but in another byte. Merging
    // therefore has to work below the level of whole slots: merged holds both this byte and the
    // new STRENGTH.
    theirs[slot_start(2) + 20] ^= 0x55;
    Bytes merged = theirs;
    merged[slot_start(2) + 368] = 18;
    const auto edit_strength = [&] {
        keys({'3', key::kEnter, key::kCtrlY, "18", key::kEnter, key::kEsc});
    };
    struct Case {
        const char* name;
        // Waits are counted from 0: the prompt is 0, the question about slot 1 is 1, the main
        // screen is 2, and the opened character is 3.
        std::size_t change_at;  // the key wait at which the other program saves
        std::function<void()> keys_after;
        const char* shown;
        const Bytes* file;  // what the file holds at the end
        const Bytes* copy;  // what game.dbs.BAK holds, or null for none
    };
    // The merged case comes last because it is the one that leaves a game.dbs.BAK, and the
    // directory is shared between passes. Placed earlier, it would make the check for no copy fail
    // in the cases after it.
    const Case cases[] = {
        // While the main screen waits: noticed before the character is shown.
        {"before the edit", 2,
         [&] {
             // '3' runs into the changed file, 'x' dismisses the message, and N answers the name
             // question that comes again with the file read anew.
             keys({'3', 'x', 'N', key::kEsc});
         },
         "changed on the disk", &theirs, nullptr},
        // While the character is edited: asked on leaving; N keeps the game's save ...
        {"dropped", 3,
         [&] {
             edit_strength();
             // A key that is no answer is passed over; after N the file read
             // again asks about slot 1's doubtful name as at the start.
             keys({'r', 'N', 'N', key::kEsc});
         },
         "Put your changes onto the game's save? (Y/N)", &theirs, nullptr},
        // ... and Y puts the changed field onto it, after a copy of the game's save.
        {"merged", 3,
         [&] {
             edit_strength();
             keys({'y', 'N', key::kEsc});
         },
         "Put your changes onto the game's save? (Y/N)", &merged, &theirs},
    };
    for (const Case& c : cases) {
        SetUp();
        open_game();
        c.keys_after();
        display->hooks[c.change_at] = [&] { write_file(dir / "game.dbs", theirs); };
        ASSERT_EQ(run(), 0) << c.name;
        EXPECT_GE(find_picture(c.shown), 0) << c.name << "\n" << platform::screen_dump();
        EXPECT_EQ(game(), *c.file) << c.name;
        if (c.copy) {
            EXPECT_EQ(read_file(dir / "game.dbs.BAK"), *c.copy) << c.name;
        } else {
            EXPECT_FALSE(fs::exists(dir / "game.dbs.BAK")) << c.name;
        }
        if (std::string(c.name) == "before the edit") {
            EXPECT_EQ(find_picture("NAME: KORVEN"), -1)
                << "no screen for a record read before the change";
        }
        TearDown();
    }
}

TEST_F(MainScreenTest, AChangeWhoseBackupCannotBeMadeStaysUnwrittenUntilTriedAgain) {
    // The pass that gives up goes first and leaves the directory in place, where
    // create_directory() accepts it. The other pass ends with a regular file of that name, which
    // would be in the way of a pass after it.
    for (const bool fixed : {false, true}) {
        SetUp();
        // A directory under the backup's name keeps the copy from being made, and without a copy
        // the change must not reach the file.
        fs::create_directory(dir / "game.dbs.BAK");
        open_game();
        keys({'3', key::kEnter, key::kCtrlY, "18", key::kEnter, key::kEsc});
        // Esc gives the change up; the user who made room tries again with Enter.
        keys({fixed ? key::kEnter : key::kEsc, key::kEsc});
        // The hook is set on every wait from the opened character on, because the test does not
        // fix the wait at which the message appears. It acts only when the offer to try again is
        // on the screen, just before the queued Enter is read.
        for (std::size_t wait = 3; wait < 30; ++wait) {
            display->hooks[wait] = [&] {
                if (fixed && platform::screen_dump().find("Enter - try again") != std::string::npos)
                    fs::remove(dir / "game.dbs.BAK");
            };
        }
        ASSERT_EQ(run(), 0);
        EXPECT_GE(find_picture("game.dbs.BAK"), 0);
        EXPECT_GE(find_picture("are not written"), 0) << platform::screen_dump();
        Bytes expected = original;
        if (fixed) expected[slot_start(2) + 368] = 18;
        EXPECT_EQ(game(), expected) << fixed;
        if (fixed) {
            EXPECT_EQ(read_file(dir / "game.dbs.BAK"), original);
        }
        TearDown();
    }
}

TEST_F(MainScreenTest, TheScenarioDatabaseIsNotOpenedAtThePrompt) {
    // The content is a save file that the other tests open without complaint, so a refusal can
    // only come from the name.
    write_file(dir / "scenario.dbs", original);
    keys({"scenario.dbs", key::kEnter, 'x', key::kCtrlY, key::kEnter});
    EXPECT_EQ(run(""), 0);
    EXPECT_GE(find_picture("scenario database"), 0) << platform::screen_dump();
    EXPECT_EQ(read_file(dir / "scenario.dbs"), original);
    EXPECT_FALSE(fs::exists(dir / "scenario.dbs.BAK"));
}

TEST_F(MainScreenTest, EscEndsOnAClearedScreenWithTheFileClosed) {
    open_game();
    keys({key::kEsc});
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(session.is_open());
    // The dump of a cleared screen is 25 empty rows joined by 24 newlines.
    EXPECT_EQ(platform::screen_dump(), std::string(24, '\n'));
    EXPECT_EQ(platform::attr_at(40, 12), attr(7, 0));
    EXPECT_EQ(platform::video().cursor_shape, platform::CursorShape::normal);
    EXPECT_EQ(game(), original);
}

TEST_F(MainScreenTest, PromptWithoutItsScreenBufferEndsInsteadOfAskingAgain) {
    // No keys are queued: an editor that went on to ask for a name would use up the script, and
    // run() would report -100 instead of 1.
    tk::fail_heap_allocations(1000);
    const int status = run();
    // Switched off before the checks, so that the forced failures do not reach beyond the run of
    // the editor.
    tk::fail_heap_allocations(0);
    EXPECT_EQ(status, 1);
    EXPECT_NE(exit_text.find("file name prompt"), std::string::npos) << exit_text;
    EXPECT_FALSE(session.is_open());
    EXPECT_EQ(game(), original);
}

// --- Ctrl-Z on the main screen ------------------------------------------------

// A character file beside the game, to load.
Bytes hero_file() {
    Bytes character(kRecordSize);
    for (std::size_t i = 0; i < character.size(); ++i)
        character[i] = static_cast<std::uint8_t>(i ^ 0x5A);
    std::copy_n("HERO\0\0\0\0", 8, character.begin());
    return character;
}

TEST_F(MainScreenTest, CtrlZUndoesEachKindOfWriteBackToTheFileAsOpened) {
    struct Case {
        const char* what;
        std::function<void()> write;
        const char* said;
    };
    const Case cases[] = {
        {"a character's screens",
         [this] {
             // Two edits made in one visit to the character's screens count as one write, so a
             // single Ctrl-Z has to take both back.
             keys({'3', key::kF3, key::kDown, key::kF8, key::kEsc});
         },
         "Undone: the changes to slot 3 (KORVEN)"},
        {"a maximise",
         [this] {
             keys({key::kEnter, 'Y'});
         },
         "Undone: ^M, all five characters"},
        {"a load",
         [this] {
             keys({key::kCtrlL, "2", key::kEnter, "hero.chr", key::kEnter});
         },
         "Undone: ^L into slot 2 (HERO)"},
        {"the position editor",
         [this] {
             keys({key::kF1, key::kEnter, key::kCtrlY, "77", key::kEnter, key::kEsc});
         },
         "Undone: F1, the party's position"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        write_file(dir / "hero.chr", hero_file());
        open_game();
        c.write();
        // The first Ctrl-Z must undo the whole write, because the second is expected to find
        // nothing and ring the only bell of the run.
        keys({key::kCtrlZ, key::kCtrlZ, key::kEsc});
        ASSERT_EQ(run(), 0);
        EXPECT_EQ(game(), original) << "byte for byte the file as it was opened";
        EXPECT_EQ(read_file(dir / "game.dbs.BAK"), original);
        const int undone = find_picture(c.said);
        ASSERT_GE(undone, 0) << platform::screen_dump();
        EXPECT_EQ(picture(undone).text(20, 1, static_cast<int>(std::strlen(c.said))), c.said);
        EXPECT_EQ(picture(undone).text(8, 1, 12), "2) ISELDA   ")
            << "the party list shows the result";
        EXPECT_EQ(display->bells(), 1) << "the second Ctrl-Z finds nothing left and rings";
        EXPECT_TRUE(last().trimmed(20).starts_with("Nothing to undo"));
        TearDown();
    }
}

// Ctrl-Y puts back what Ctrl-Z took on the main screen, through the same
// road; what the undo replaced is kept in the file's history as well. A new
// write leaves nothing to redo.
TEST_F(MainScreenTest, CtrlYRedoesTheUndoneWriteAndTheHistoryKeepsWhatTheUndoReplaced) {
    open_game();
    // F3 sets STRENGTH to 18, Ctrl-Z takes it back and Ctrl-Y sets it again. The second Ctrl-Y
    // finds nothing to redo and rings, and the last Ctrl-Z returns to the original. In the next
    // line F4 writes 100, after which Ctrl-Y has nothing to redo and rings for the second time.
    keys({'3', key::kF3, key::kEsc, key::kCtrlZ, key::kCtrlY, key::kCtrlY, key::kCtrlZ});
    keys({'3', key::kF4, key::kEsc, key::kCtrlY, key::kEsc});
    Bytes after_f3 = original;
    after_f3[slot_start(2) + 368] = 18;  // F3 on STRENGTH
    // Guards the test's own data: if the pattern had already put 18 at this place, F3 would change
    // nothing and the checks below would prove nothing.
    ASSERT_NE(after_f3, original);
    ASSERT_EQ(run(), 0);
    EXPECT_GE(find_picture("Redone: the changes to slot 3 (KORVEN)"), 0) << platform::screen_dump();
    EXPECT_GE(find_picture("Nothing to redo"), 0) << "the second Ctrl-Y, and the last";
    EXPECT_EQ(display->bells(), 2);
    Bytes expected = original;
    expected[slot_start(2) + 368] = 100;  // F4 on STRENGTH, after the F3 was undone again
    EXPECT_EQ(game(), expected);
    // The state the undo replaced (the F3) is in the history.
    bool kept = false;
    for (const vd::KeptState& k : vd::kept_states((dir / "game.dbs").string())) {
        Bytes bytes;
        std::string error;
        kept = kept || (vd::read_kept_state(k, &bytes, &error) && bytes == after_f3);
    }
    EXPECT_TRUE(kept);
}

TEST_F(MainScreenTest, RepeatedCtrlZStepsBackThroughTheWholeSessionNewestFirst) {
    write_file(dir / "hero.chr", hero_file());
    open_game();
    keys({'2', key::kF3, key::kEsc, '3', key::kF4, key::kEsc, '6', key::kCtrlS, key::kF2, key::kEsc,
          key::kEsc});
    keys({key::kEnter, 'Y', key::kCtrlL, "4", key::kEnter, "hero.chr", key::kEnter});
    keys({key::kF1, key::kDown, key::kDown, key::kEnter, key::kCtrlY, "5", key::kEnter, key::kEsc});
    // Six writes came before: slots 2, 3 and 6, the maximise, the load and the position. The
    // seventh Ctrl-Z finds nothing left and accounts for the one bell.
    keys({key::kCtrlZ, key::kCtrlZ, key::kCtrlZ, key::kCtrlZ, key::kCtrlZ, key::kCtrlZ, key::kCtrlZ,
          key::kEsc});
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(game(), original);
    EXPECT_EQ(display->bells(), 1);
    EXPECT_GE(find_picture("Undone: F1, the party's position"), 0);
    const int load = find_picture("Undone: ^L into slot 4 (HERO)");
    const int max = find_picture("Undone: ^M, all five characters");
    const int six = find_picture("Undone: the changes to slot 6 (THESSA)");
    const int three = find_picture("Undone: the changes to slot 3 (KORVEN)");
    const int two = find_picture("Undone: the changes to slot 2 (ISELDA)");
    EXPECT_TRUE(load >= 0 && load < max && max < six && six < three && three < two)
        << load << " " << max << " " << six << " " << three << " " << two;
    EXPECT_EQ(picture(load).text(10, 1, 12), "4) MIRABEL  ") << "the loaded name gives way again";
    // One Ctrl-Z earlier the maximise was still in force but the load was already undone, so the
    // old name has to be back at that point too.
    EXPECT_EQ(picture(max - 1).text(10, 1, 12), "4) MIRABEL  ");
    EXPECT_EQ(read_file(dir / "game.dbs.BAK"), original);
    EXPECT_FALSE(fs::exists(dir / "game.dbs.BAK.1")) << "one session, one copy";
}

TEST_F(MainScreenTest, AnUndoIsNotWrittenOverAFileTheGameSavedMeanwhile) {
    Bytes theirs = original;
    theirs[10] ^= 0xFF;  // the game saved: a byte before the party changed
    open_game();
    // After the message the file is read again, and slot 1's name asked about again.
    keys({'3', key::kF3, key::kEsc, key::kCtrlZ, 'x', 'N', key::kCtrlZ, key::kEsc});
    int main_waits = 0;
    for (std::size_t wait = 0; wait < 20; ++wait) {
        display->hooks[wait] = [&] {
            if (platform::screen_dump().find("FILENAME:") == std::string::npos) return;
            // The second time the main screen waits is right before the Ctrl-Z.
            if (++main_waits == 2) write_file(dir / "game.dbs", theirs);
        };
    }
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(game(), theirs) << "nothing written over the game's save";
    const int told = find_picture("Nothing was");
    ASSERT_GE(told, 0) << platform::screen_dump();
    EXPECT_NE(picture(told).dump().find("changed on the disk"), std::string::npos);
    EXPECT_TRUE(last().trimmed(20).starts_with("The game's save ended this session's undo"))
        << "the file read again is where undo starts over";
    // The copy dates from the F3 write. The refused undo wrote nothing and so must not have
    // replaced it with a copy of the game's save.
    EXPECT_EQ(read_file(dir / "game.dbs.BAK"), original);
}

// A file size limit below the last slot makes the undo's write fail: it is
// said, left unwritten on Esc, kept, and written when tried again.
TEST_F(MainScreenTest, AnUndoWhoseWriteFailsIsSaidAndCanBeTriedAgain) {
    struct rlimit old_limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // Exceeding the file size limit raises SIGXFSZ, which by default ends the process. Once it is
    // ignored, the write fails with an error that the editor can report.
    const auto old_signal = std::signal(SIGXFSZ, SIG_IGN);
    open_game();
    keys({'6', key::kF3, key::kEsc, key::kCtrlZ, key::kEsc, key::kCtrlZ, key::kEsc});
    Bytes edited;
    int main_waits = 0;
    for (std::size_t wait = 0; wait < 20; ++wait) {
        display->hooks[wait] = [&] {
            if (platform::screen_dump().find("FILENAME:") == std::string::npos) return;
            ++main_waits;
            // Each wait of the main screen sets the limit anew. The first leaves it as it was, so
            // the F3 can be written; the second lowers it just before the first Ctrl-Z; the next
            // one puts it back in time for the second Ctrl-Z.
            struct rlimit limit = old_limit;
            if (main_waits == 2) {
                edited = game();
                // Only the soft limit is lowered. The hard limit stays, so the process may raise
                // the soft one again without special rights.
                limit.rlim_cur = slot_start(5) - 100;
            }
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        };
    }
    // The status is kept and checked only after the limit and the signal handler are restored. A
    // failing ASSERT returns at once and would leave both in force for the tests that run later in
    // this process.
    const int status = run();
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_signal);
    ASSERT_EQ(status, 0);
    // Shows that the F3 did reach the file before the limit fell, so the final comparison with
    // original proves an undo and not a missing write.
    ASSERT_NE(edited, original);
    const int failed = find_picture("not written");
    ASSERT_GE(failed, 0) << platform::screen_dump();
    EXPECT_NE(picture(failed).dump().find("Enter - try again"), std::string::npos);
    const int undone = find_picture("Undone: the changes to slot 6 (THESSA)");
    EXPECT_GT(undone, failed) << "kept after the failure, written the second time";
    EXPECT_EQ(game(), original);
}

}  // namespace
