/*
 * Checks the position editor at two levels. PositionScreenTest runs vd::position_screen on a
 * record in memory and looks at the drawing, cursor movement, editing and help. EditPositionTest
 * runs vd::edit_position on a generated save file, where the record is located by its distance
 * from the end of the file, read, edited and written back. There a test makes the file, opens
 * session_ with a chosen party size and mode, runs the editor, closes the session and only then
 * compares the file's bytes.
 */
#include "editor/position_editor.h"

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "editor/screens.h"
#include "platform/console.h"
#include "sub_screen_fixture.h"
#include "tests/support/record_offsets.h"
#include "tests/support/temp_files.h"

namespace {

using namespace subtest;
namespace fs = std::filesystem;

using Bytes = std::vector<std::uint8_t>;

// Reads a little-endian word, so the bytes 01 02 give 513. The index is not checked: offset + 1
// must lie inside bytes.
unsigned word_at(const Bytes& bytes, std::size_t offset) {
    return bytes[offset] | (bytes[offset + 1] << 8);
}

int highlighted_field() {
    std::vector<Cell> cells;
    // The nine field labels start in column 1 of rows 3 to 11. They are pushed in that order, so
    // the index found is the field number.
    for (int row = 3; row <= 11; ++row) cells.push_back({1, row});
    return highlighted(cells);
}

// Builds the keys that go down from field 0 to the given field, open its editor and type the text.
// The Esc that leaves the screen is not included; callers append it with keys_then.
std::vector<int> typed_into_field(int field, const std::string& text) {
    std::vector<int> keys = repeat(key::kDown, field);
    keys.push_back(key::kEnter);
    for (int k : typed(text)) keys.push_back(k);
    return keys;
}

class PositionScreenTest : public SubScreenTest {
  protected:
    void SetUp() override {
        SubScreenTest::SetUp();
        // Each word gets a value that tells its own offset, 100 + i, so the word at offset 2 shows
        // as 102 and the one at 16 as 116. A field wired to the wrong offset is thus visible on
        // the screen.
        for (std::size_t i = 0; i < vd::kPositionRecordSize; i += 2) set_word(i, 100 + i);
        vd::build_position_fields();
    }
    // Little-endian words into the in-memory record.
    void set_word(std::size_t offset, unsigned value) {
        // The cast keeps the low byte, and the shift below brings down the next eight bits.
        // Anything above 16 bits is dropped.
        position_[offset] = static_cast<std::uint8_t>(value);
        position_[offset + 1] = static_cast<std::uint8_t>(value >> 8);
    }

    vd::PositionRecord position_{};
};

TEST_F(PositionScreenTest, DrawsFieldsLegendAndKnownPlaces) {
    set_word(vd::pos::kMap, 14);
    set_word(vd::pos::kSubMap, 5);
    // The largest word shows that values are drawn unsigned; read as signed 16 bits it would
    // appear as -1.
    set_word(vd::pos::kX, 65535);
    set_word(vd::pos::kY, 6);
    set_word(vd::pos::kFacing, 3);
    ASSERT_FALSE(run([this] { vd::position_screen(position_); }, {}));

    EXPECT_EQ(trimmed_text(2, 1, 39), "Current Location:");
    EXPECT_EQ(platform::attr_at(1, 2), 0x0E);  // yellow on black
    EXPECT_EQ(trimmed_text(3, 1, 39), "  Map#: 14");
    EXPECT_EQ(trimmed_text(4, 1, 39), "SubMap: 5");
    EXPECT_EQ(trimmed_text(5, 1, 39), "     X: 65535");
    EXPECT_EQ(trimmed_text(6, 1, 39), "     Y: 6");
    EXPECT_EQ(trimmed_text(7, 1, 39), "Facing: 3");
    EXPECT_EQ(trimmed_text(8, 1, 39), "    ??: 102");   // offset 2
    EXPECT_EQ(trimmed_text(11, 1, 39), "    ??: 116");  // offset 16
    EXPECT_EQ(platform::attr_at(1, 4), kNormalAttr);
    EXPECT_EQ(platform::attr_at(12, 4), 0x0E);  // no fill after the value

    // Columns 40 to 80 are 41 cells: 14 for the heading and 27 that must be blank.
    EXPECT_EQ(platform::row_text(2, 40, 80), "FACING LEGEND:" + std::string(27, ' '));
    EXPECT_EQ(platform::attr_at(80, 4), 0x1E);  // legend window cleared yellow on blue
    EXPECT_EQ(trimmed_text(3, 40, 80), "  0 - North");
    EXPECT_EQ(trimmed_text(6, 40, 80), "  3 - West");
    EXPECT_EQ(platform::attr_at(40, 7), 0x0E);

    EXPECT_EQ(platform::row_text(8, 40, 70), "Known Positions: (Map,Sub,X,Y) ");
    EXPECT_EQ(trimmed_text(9, 40, 80), "14, 5,0,6 New City (Paluke's)");
    EXPECT_EQ(trimmed_text(22, 40, 80), "16, 8,6,3 Nyctalinth");
    EXPECT_EQ(trimmed_text(23, 40, 80), "");
    // The last two places go below the fields, at the left edge.
    EXPECT_EQ(trimmed_text(13, 1, 39), "");
    EXPECT_EQ(trimmed_text(14, 1, 39), "14,14,1,5 Wikum PowerBoat");
    EXPECT_EQ(trimmed_text(15, 1, 39), "13, 5,2,5 Unknown Forest");

    EXPECT_EQ(platform::row_trimmed(24),
              "  ESC-Exit/Save     Enter-Change Stat    Arrows-move   F1-HELP");
    EXPECT_EQ(platform::attr_at(3, 24), kLegendAttr);
    EXPECT_EQ(highlighted_field(), 0);
}

TEST_F(PositionScreenTest, UpAndDownWrapOverTheNineFields) {
    struct Case {
        int start;
        int key;
        int end;
    };
    // The first two cases wrap at the ends of the list, between fields 0 and 8; the other two are
    // plain steps in the middle.
    const Case cases[] = {
        {0, key::kUp, 8},
        {8, key::kDown, 0},
        {3, key::kDown, 4},
        {4, key::kUp, 3},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(run([this] { vd::position_screen(position_); },
                         keys_then(repeat(key::kDown, c.start), {c.key})));
        EXPECT_EQ(highlighted_field(), c.end) << "start " << c.start << " key " << c.key;
    }
}

TEST_F(PositionScreenTest, EditsStoreTheLow16BitsAtTheFieldsOffset) {
    struct Case {
        int field;
        std::string text;
        std::size_t offset;
        unsigned stored;
    };
    // Text is stored modulo 65536: 70000 - 65536 = 4464, -1 becomes 65535 and 65536 becomes 0.
    // Fields 5 to 8 sit at offsets 2, 4, 14 and 16, so the order on the screen is not the order in
    // the record.
    const Case cases[] = {
        {2, "70000", vd::pos::kX, 4464},  // no limit of 8 despite the help text
        {0, "-1", vd::pos::kMap, 65535},
        {1, "12", vd::pos::kSubMap, 12},
        {3, "", vd::pos::kY, 0},
        {4, "7", vd::pos::kFacing, 7},
        {5, "513", 2, 513},
        {6, "1", 4, 1},
        {7, "256", 14, 256},
        {8, "65536", 16, 0},
    };
    for (const Case& c : cases) {
        // position_ lives through the whole loop, so SetUp is called again to restore the 100 + i
        // pattern and drop the edit of the previous case.
        SetUp();
        vd::PositionRecord expected = position_;
        // Both bytes of the word are set and the whole record is compared, so an edit that stores
        // one byte only, or touches another word, fails.
        expected[c.offset] = static_cast<std::uint8_t>(c.stored);
        expected[c.offset + 1] = static_cast<std::uint8_t>(c.stored >> 8);
        ASSERT_TRUE(run([this] { vd::position_screen(position_); },
                        keys_then(typed_into_field(c.field, c.text), {key::kEsc})));
        EXPECT_EQ(position_, expected) << "field " << c.field << " text " << c.text;
    }
}

TEST_F(PositionScreenTest, ALetterOpensTheEditorWithoutBeingTyped) {
    set_word(vd::pos::kMap, 7);
    // The 'q' opens the editor on Map# and is itself discarded; Enter then keeps the old 7.
    ASSERT_TRUE(run([this] { vd::position_screen(position_); }, {'q', key::kEnter, key::kEsc}));
    EXPECT_EQ(word_at(Bytes(position_.begin(), position_.end()), 0), 7u);

    // The old value is still 7 here. The result has to be 5 and not 75, so the first digit typed
    // replaces the old number instead of being added to it.
    ASSERT_TRUE(
        run([this] { vd::position_screen(position_); }, {'q', '5', key::kEnter, key::kEsc}));
    EXPECT_EQ(word_at(Bytes(position_.begin(), position_.end()), 0), 5u);
}

TEST_F(PositionScreenTest, HelpPageThenRedraw) {
    ASSERT_FALSE(run([this] { vd::position_screen(position_); }, {key::kDown, key::kF1}));
    EXPECT_EQ(platform::row_trimmed(1),
              "This screen allows editing of your party's position within the game");
    EXPECT_EQ(platform::row_trimmed(4),
              "which I call \"Map\"'s and Sub regions which I call \"SubMap\"'s.");
    EXPECT_EQ(platform::row_trimmed(8), "above 8 or so");
    EXPECT_EQ(platform::row_trimmed(12), "ESC - Exit this screen");
    EXPECT_EQ(platform::row_trimmed(13),
              "  Ctrl-Z - Undo the last change (again: the one before); Ctrl-Y - redo it");
    EXPECT_EQ(platform::row_trimmed(16),
              "-- Hit any Key to continue --     (Alt+1 .. Alt+0 work as F1 .. F10)");

    const vd::PositionRecord before = position_;
    // F3 only dismisses the help page. The redraw returns to field 1 and the record stays as it
    // was.
    ASSERT_FALSE(run([this] { vd::position_screen(position_); }, {key::kDown, key::kF1, key::kF3}));
    EXPECT_EQ(trimmed_text(2, 1, 39), "Current Location:");
    EXPECT_EQ(highlighted_field(), 1);
    EXPECT_EQ(position_, before);
}

// edit_position against a small save file in a private directory.
class EditPositionTest : public SubScreenTest {
  protected:
    void SetUp() override {
        SubScreenTest::SetUp();
        path_ = (dir_ / "GAME.DBS").string();
    }
    // Closes the session even when a failed ASSERT has ended the test before its own close.
    void TearDown() override { session_.close(); }

    Bytes make_file(std::size_t length) {
        Bytes bytes(length);
        // The step of 13 makes neighbouring bytes differ, and i / 251 shifts the pattern as it
        // goes on: byte 0 is 0, but byte 256 is 1. A record taken from the wrong place therefore
        // does not pass for the right one.
        for (std::size_t i = 0; i < length; ++i)
            bytes[i] = static_cast<std::uint8_t>(i * 13 + i / 251);
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before a session opens it. Opening it also truncates what an earlier case left,
        // so the length is exact.
        std::ofstream(path_, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), length);
        return bytes;
    }
    // Callers close session_ first, so that the file is read only after the session has finished
    // with it.
    Bytes file_bytes() const {
        std::ifstream in(path_, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // The party size is set by hand after opening, because the file holds only filler bytes. A
    // failed ASSERT_EQ here returns from this helper alone and does not stop the calling test.
    void open(int party_count, const char* mode = "r+b") {
        ASSERT_EQ(session_.open(path_, mode), vd::OpenResult::kOpened) << session_.last_error;
        session_.party_count = static_cast<std::int16_t>(party_count);
    }
    // Something to put back after a message: the main screen as it might stand.
    void draw_background() {
        con::set_window(1, 1, 80, 25);
        con::text_colour(7);
        con::text_background(0);
        con::clear();
        con::goto_xy(1, 3);
        con::print("FILENAME:  GAME.DBS");
    }

    // temp_ has to be declared before dir_: members are initialised in declaration order, and dir_
    // is built from temp_.path().
    vd::test_support::TempDir temp_{"vd-position"};
    fs::path dir_ = temp_.path();
    std::string path_;
    vd::SaveSession session_;
};

TEST_F(EditPositionTest, TheRecordLiesBeforeThePartysRecords) {
    struct Case {
        int party_count;
        std::size_t distance;
    };
    // The distance from the end of the file grows by 584 bytes for each party member: 1784 + 6 *
    // 584 = 5288. With 6000 bytes and a party of six the record starts at offset 712.
    const Case cases[] = {{6, 5288}, {4, 4120}, {1, 2368}, {0, 1784}};
    for (const Case& c : cases) {
        const Bytes before = make_file(6000);
        open(c.party_count);
        // Map# typed as 513, then out.
        ASSERT_TRUE(run([this] { vd::edit_position(session_); },
                        keys_then(typed_into_field(0, "513"), {key::kEsc})));
        ASSERT_TRUE(session_.close());
        Bytes expected = before;
        // 513 is 0x0201, so the low byte 01 comes first and 02 follows. Every other byte of the
        // file must stay the same.
        expected[6000 - c.distance] = 0x01;
        expected[6000 - c.distance + 1] = 0x02;
        EXPECT_EQ(file_bytes(), expected) << "party of " << c.party_count;
    }
}

TEST_F(EditPositionTest, ShowsTheRecordFromTheFile) {
    const Bytes bytes = make_file(6000);
    open(4);
    ASSERT_FALSE(run([this] { vd::edit_position(session_); }, {}));
    // For a party of four the record starts at offset 1880. Map# is its first word, X lies at +6
    // and the last field at +16.
    const std::size_t at = 6000 - 4120;
    EXPECT_EQ(trimmed_text(3, 1, 39), "  Map#: " + std::to_string(word_at(bytes, at)));
    EXPECT_EQ(trimmed_text(5, 1, 39), "     X: " + std::to_string(word_at(bytes, at + 6)));
    EXPECT_EQ(trimmed_text(11, 1, 39), "    ??: " + std::to_string(word_at(bytes, at + 16)));
}

TEST_F(EditPositionTest, F1ThenEscRewritesTheSameEighteenBytes) {
    // With a party of six, 5288 bytes is the shortest file that works: the record starts exactly
    // at offset 0.
    const Bytes before = make_file(5288);
    // The file is dated a year back before the session opens it, so a rewrite with identical bytes
    // still shows in the time stamp.
    const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    fs::last_write_time(path_, long_ago);
    open(6);
    ASSERT_TRUE(run([this] { vd::edit_position(session_); }, {key::kEsc}));
    ASSERT_TRUE(session_.close());
    EXPECT_EQ(file_bytes(), before);
    EXPECT_GT(fs::last_write_time(path_), long_ago);  // written back, not merely left alone
    EXPECT_EQ(display().bells(), 0);
}

TEST_F(EditPositionTest, ARecordBeforeTheStartOfTheFileIsRefused) {
    struct Case {
        std::size_t length;
        int party_count;
    };
    // Each record would start before offset 0: 5287 - 5288 = -1, 4000 - 4120 = -120 and 3504 -
    // 4120 = -616. The first case is a single byte short.
    const Case cases[] = {{5287, 6}, {4000, 4}, {3504, 4}};
    for (const Case& c : cases) {
        const Bytes before = make_file(c.length);
        open(c.party_count);
        // Without keys the message stays on the screen, so its wording can be read. The second run
        // dismisses it with Enter and checks that the background comes back.
        ASSERT_FALSE(run(
            [&] {
                draw_background();
                vd::edit_position(session_);
            },
            {}));
        const std::string shown = platform::screen_dump();
        EXPECT_NE(shown.find("before the start"), std::string::npos) << shown;
        EXPECT_NE(shown.find("position was not changed"), std::string::npos) << shown;
        EXPECT_EQ(display().bells(), 1);

        ASSERT_TRUE(run(
            [&] {
                draw_background();
                vd::edit_position(session_);
            },
            {key::kEnter}));
        EXPECT_EQ(platform::row_trimmed(3), "FILENAME:  GAME.DBS");
        // The dump separates 25 rows with 24 newlines: two before the text in row 3 and 22 after
        // it. Nothing of the message may remain.
        EXPECT_EQ(platform::screen_dump(), "\n\nFILENAME:  GAME.DBS" + std::string(22, '\n'));
        ASSERT_TRUE(session_.close());
        EXPECT_EQ(file_bytes(), before) << c.length;
    }
}

TEST_F(EditPositionTest, AFailedReadWritesNothingBack) {
    const Bytes before = make_file(6000);
    // Opened for appending only: the read fails, and any write would grow the file.
    open(6, "ab");
    ASSERT_FALSE(run([this] { vd::edit_position(session_); }, {}));
    EXPECT_NE(platform::screen_dump().find("Error reading"), std::string::npos);
    ASSERT_TRUE(run([this] { vd::edit_position(session_); }, {key::kEsc}));
    EXPECT_EQ(display().keys_left(), 0u);  // the one key dismissed the message
    ASSERT_TRUE(session_.close());
    EXPECT_EQ(file_bytes(), before);
}

TEST_F(EditPositionTest, AFailedWriteIsReported) {
    const Bytes before = make_file(6000);
    // Read-only mode lets the record be read and edited, so the failure comes only when the new
    // position is written.
    open(6, "rb");
    // Although the script ends in Esc, run gives false: the failure message is waiting for an
    // answer and no keys are left.
    ASSERT_FALSE(run([this] { vd::edit_position(session_); },
                     keys_then(typed_into_field(2, "3"), {key::kEsc})));
    const std::string shown = platform::screen_dump();
    EXPECT_NE(shown.find("new position is not written"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Enter - try again"), std::string::npos) << shown;
    EXPECT_EQ(display().bells(), 1);
    ASSERT_TRUE(session_.close());
    EXPECT_EQ(file_bytes(), before);
}

}  // namespace
