// getstring and edit_field on the headless console, key by key.
#include "toolkit/line_input.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/headless_display.h"
#include "platform/keys.h"
#include "platform/program_exit.h"
#include "toolkit/objalloc.h"
#include "toolkit/save_buffer.h"
#include "toolkit/window_settings.h"

namespace {

using platform::attr_at;
using platform::char_at;
using platform::row_text;
using platform::VideoMemory;

// 42 characters long, so with the box at column 5 it fills columns 8 to 49 of the top border; the
// column numbers in the tests below depend on that.
const char* const kEditorPrompt = "What is the save file? (enter alone exits)";

// What the screen looked like each time the program waited for a key.
struct Snapshot {
    std::array<std::uint8_t, VideoMemory::kPageBytes> page;
    int cursor_column;  // 1-based
    int cursor_row;
    platform::CursorShape shape;
};

// Copies the screen before each key is handed out, so snapshots[n] shows the effect of the first n
// keys and snapshots[0] the field before any key. The copy is needed because getstring puts the
// old screen back when it returns and takes its box away.
class SnapshotDisplay : public platform::HeadlessDisplay {
  public:
    int wait_key() override {
        const VideoMemory& vm = platform::video();
        Snapshot s;
        std::memcpy(s.page.data(), &vm.bytes[0], s.page.size());
        s.cursor_column = vm.cursor_column + 1;
        s.cursor_row = vm.cursor_row + 1;
        s.shape = vm.cursor_shape;
        snapshots.push_back(s);
        return HeadlessDisplay::wait_key();
    }
    std::vector<Snapshot> snapshots;
};

// A cell is two bytes, the character and then its attribute, in rows of 80. Column 6, row 10 is
// cell 9 * 80 + 5 = 725, so its character is byte 1450 and its attribute byte 1451.
char snap_char(const Snapshot& s, int column, int row) {
    return static_cast<char>(s.page[((row - 1) * 80 + column - 1) * 2]);
}
std::uint8_t snap_attr(const Snapshot& s, int column, int row) {
    return s.page[((row - 1) * 80 + column - 1) * 2 + 1];
}
std::string snap_text(const Snapshot& s, int row, int first, int last) {
    std::string t;
    for (int c = first; c <= last; ++c) t += snap_char(s, c, row);
    return t;
}

std::vector<std::uint8_t> page0() {
    const std::uint8_t* p = platform::video().page(0);
    return {p, p + VideoMemory::kPageBytes};
}

class LineInput : public testing::Test {
  protected:
    void SetUp() override {
        platform::video().clear();
        con::reset();
        // Ownership goes to the console with the move, and display_ is just a way to reach the
        // object. Running SetUp again attaches another display, and references into the old one's
        // snapshots must not be used after that.
        auto d = std::make_unique<SnapshotDisplay>();
        display_ = d.get();
        con::attach_display(std::move(d));
        // The letters repeat after 26 cells and the colours after 7. Neither divides 80, so a
        // patch put back one column or one row off does not match the screen that was saved.
        for (int i = 0; i < 2000; ++i) {
            platform::video().page(0)[i * 2] = static_cast<std::uint8_t>('a' + i % 26);
            platform::video().page(0)[i * 2 + 1] = static_cast<std::uint8_t>(0x20 + i % 7);
        }
        tk::default_window_settings(&settings_);
    }
    void TearDown() override {
        // Failing allocations and the allocator are global state; a test that turned them on must
        // not hand them to the next one.
        tk::fail_heap_allocations(0);
        if (tk::objalloc_active() == 0) tk::objalloc_shutdown();
        con::detach_display();
    }

    void keys(std::initializer_list<int> codes) { display_->push_keys(codes); }
    void text(const std::string& t) { display_->push_text(t); }

    // The box has its top left corner at column 5, row 9, with background 1 and foreground 14,
    // which together make attribute 0x1E. The buffer must have 60 bytes, for at most 59 characters
    // and the ending zero.
    bool editor_call(char* buffer) {
        return tk::getstring(kEditorPrompt, buffer, 60, 5, 9, 1, 14, &settings_);
    }

    SnapshotDisplay* display_ = nullptr;
    tk::WindowSettings settings_{};
};

TEST_F(LineInput, EditorCallDrawsItsBoxPromptAndField) {
    char buffer[60] = "";
    text("ab");
    keys({key::kEnter});
    ASSERT_TRUE(editor_call(buffer));
    // Two letters and Enter make three key waits, so the last snapshot, index 2, has both letters
    // in the field and the cursor behind them at column 8.
    ASSERT_EQ(display_->snapshots.size(), 3u);
    const Snapshot& s = display_->snapshots[0];
    EXPECT_EQ(snap_text(s, 9, 5, 7), "\xDA\xC4\xC4");
    EXPECT_EQ(snap_text(s, 9, 8, 49), kEditorPrompt);
    EXPECT_EQ(snap_text(s, 9, 50, 66), std::string(16, '\xC4') + "\xBF");
    EXPECT_EQ(snap_char(s, 5, 10), '\xB3');
    EXPECT_EQ(snap_text(s, 10, 6, 65), std::string(60, ' '));
    EXPECT_EQ(snap_char(s, 66, 10), '\xB3');
    EXPECT_EQ(snap_text(s, 11, 5, 66), "\xC0" + std::string(60, '\xC4') + "\xD9");
    for (auto [col, row] : {std::pair{5, 9}, {8, 9}, {6, 10}, {65, 10}, {66, 11}}) {
        EXPECT_EQ(snap_attr(s, col, row), 0x1E) << col << "," << row;
    }
    // Just outside the box the screen is as it was.
    EXPECT_EQ(snap_char(s, 4, 10), char_at(4, 10));
    EXPECT_EQ(snap_char(s, 67, 10), char_at(67, 10));
    EXPECT_EQ(snap_char(s, 5, 8), char_at(5, 8));
    EXPECT_EQ(snap_char(s, 5, 12), char_at(5, 12));
    EXPECT_EQ(s.cursor_column, 6);
    EXPECT_EQ(s.cursor_row, 10);
    EXPECT_EQ(s.shape, platform::CursorShape::normal);

    const Snapshot& typed = display_->snapshots[2];
    EXPECT_EQ(snap_text(typed, 10, 6, 8), "ab ");
    EXPECT_EQ(typed.cursor_column, 8);
    EXPECT_STREQ(buffer, "ab");
}

TEST_F(LineInput, ScreenUnderTheBoxComesBackAndTheWindowIsTheWholeScreen) {
    const auto before = page0();
    con::set_window(1, 1, 80, 25);
    char buffer[60] = "start";
    text("xyz");
    // The text is typed at the start in insert mode, giving xyzstart; Ins then changes to
    // overwriting, so Q replaces the s: xyzQtart. Esc ends the edit and still stores it.
    keys({key::kIns, 'Q', key::kEsc});
    editor_call(buffer);
    EXPECT_EQ(page0(), before);
    EXPECT_EQ(con::window_left(), 1);
    EXPECT_EQ(con::window_top(), 1);
    EXPECT_EQ(con::window_right(), 80);
    EXPECT_EQ(con::window_bottom(), 25);
    EXPECT_EQ(platform::video().cursor_shape, platform::CursorShape::hidden);
    EXPECT_STREQ(buffer, "xyzQtart");
}

TEST_F(LineInput, PromptPlacementDependsOnItsLength) {
    struct Case {
        int prompt_length;
        int box_right;
        int prompt_column;
    };
    // The field needs a box from column 5 to 66. A prompt of 57 starts at column 8 and ends at 64;
    // one of 58 moves left to column 6 and ends at 63; one of 61 is longer than the field, starts
    // at 8 again and widens the box to 5 + 61 + 4 = 70.
    for (const Case& c : {Case{61, 70, 8}, Case{58, 66, 6}, Case{57, 66, 8}}) {
        SetUp();
        const std::string prompt(static_cast<std::size_t>(c.prompt_length), 'P');
        char buffer[60] = "";
        keys({key::kEnter});
        tk::getstring(prompt.c_str(), buffer, 60, 5, 9, 1, 14, &settings_);
        const Snapshot& s = display_->snapshots.back();
        EXPECT_EQ(snap_char(s, c.box_right, 9), '\xBF') << c.prompt_length;
        EXPECT_EQ(snap_char(s, c.box_right, 11), '\xD9') << c.prompt_length;
        EXPECT_EQ(snap_char(s, 5, 9), '\xDA') << c.prompt_length;
        EXPECT_EQ(snap_text(s, 9, c.prompt_column, c.prompt_column + c.prompt_length - 1), prompt);
        EXPECT_EQ(snap_text(s, 10, 6, c.box_right - 1),
                  std::string(static_cast<std::size_t>(c.box_right - 6), ' '))
            << c.prompt_length;
    }
}

// Keys for edit_field: negative values stand for runs of typed text.
struct EditCase {
    // Becomes part of the gtest name, so it must be unique in the table and made of letters,
    // digits and underscores.
    const char* name;
    const char* initial;
    std::vector<int> keys;
    const char* typed_first;  // typed before the keys
    const char* expected;
    int bells = 0;
};

void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.name;
}

class EditKeys : public LineInput, public testing::WithParamInterface<EditCase> {};

TEST_P(EditKeys, GiveTheExpectedText) {
    const EditCase& c = GetParam();
    char buffer[60];
    std::strcpy(buffer, c.initial);
    // The script is typed_first, then keys, then one Enter. In OverwriteFromHome abc is therefore
    // typed in insert mode, before Ins, Home, X and Y turn it into XYc.
    text(c.typed_first);
    for (int k : c.keys) display_->push_key(k);
    display_->push_key(key::kEnter);
    ASSERT_TRUE(editor_call(buffer));
    EXPECT_STREQ(buffer, c.expected);
    EXPECT_EQ(display_->bells(), c.bells);
    EXPECT_EQ(display_->keys_left(), 0u);
}

using namespace key;
// Editing starts at index 0 in insert mode: Del on HELLO removes the H. The cursor may go past the
// text, and the gap becomes spaces: A, Right, Right, B gives "A  B". Spaces at the end are cut
// when the field closes, which is why Right alone adds nothing. In InsertInTheMiddle the cursor is
// at 3 after abc, two Lefts bring it to 1, and X makes aXbc.
INSTANTIATE_TEST_SUITE_P(
    Table, EditKeys,
    testing::Values(
        EditCase{"Typed", "", {}, "ABC", "ABC"},
        EditCase{"RightAppendsSpacesThatAreTrimmed", "", {kRight, kRight}, "AB", "AB"},
        EditCase{"SpacesBetweenAreKept", "", {kRight, kRight, 'B'}, "A", "A  B"},
        EditCase{"CtrlYThenOverwrite", "HELLO", {kCtrlY, kIns, 'X'}, "", "X"},
        EditCase{"DelAtTheEndDoesNothing", "HELLO", {kEnd, kDel}, "", "HELLO"},
        EditCase{"DelAtTheStart", "HELLO", {kDel}, "", "ELLO"},
        EditCase{"DelInTheMiddle", "HELLO", {kRight, kRight, kDel}, "", "HELO"},
        EditCase{"BackspaceAtTheStartDoesNothing", "HELLO", {kBackspace}, "", "HELLO"},
        EditCase{"BackspaceFromTheEnd", "HELLO", {kEnd, kBackspace, kBackspace}, "", "HEL"},
        EditCase{"InsertInTheMiddle", "", {kLeft, kLeft, 'X'}, "abc", "aXbc"},
        EditCase{"OverwriteFromHome", "", {kIns, kHome, 'X', 'Y'}, "abc", "XYc"},
        EditCase{"OverwritePastTheEndGrows", "ab", {kIns, kEnd, 'c', 'd'}, "", "abcd"},
        EditCase{"InsTwiceIsInsertAgain", "ab", {kIns, kIns, kHome, 'X'}, "", "Xab"},
        EditCase{"SpacesOnlyBecomeEmpty", "   ", {}, "", ""},
        EditCase{"TrailingSpacesTypedAreTrimmed", "", {}, "name  ", "name"},
        EditCase{"TabBeepsAndTypesNothing", "", {kTab, 'c'}, "ab", "abc", 1},
        EditCase{"OtherExtendedKeysAreIgnored",
                 "HELLO",
                 {kPgUp, kPgDn, key::kCtrlLeft, key::kCtrlRight, key::kF11, key::alt_letter('a')},
                 "",
                 "HELLO"},
        EditCase{"LeftStopsAtTheStart", "", {kLeft, kLeft, kLeft, kLeft, 'X'}, "ab", "Xab"},
        EditCase{"CtrlCharactersAreTyped", "", {kCtrlE}, "a", "a\x05"}),
    [](const testing::TestParamInfo<EditCase>& info) { return info.param.name; });

TEST_F(LineInput, EveryEndingKeyEndsTheEditAndKeepsTheText) {
    const int enders[] = {kEnter, kEsc, kF1, kF2, kF3,  kF4, kF5,
                          kF6,    kF7,  kF8, kF9, kF10, kUp, kDown};
    for (int ender : enders) {
        SetUp();
        char buffer[60] = "";
        text("ABC");
        display_->push_key(ender);
        display_->push_key('Z');  // must stay unread
        EXPECT_EQ(tk::edit_field(buffer, 60, 6, 10), ender);
        EXPECT_STREQ(buffer, "ABC") << ender;
        EXPECT_EQ(display_->keys_left(), 1u) << ender;
    }
}

TEST_F(LineInput, FieldHoldsAtMostWidthMinusOneCharacters) {
    {
        char buffer[60] = "";
        text(std::string(70, 'x'));
        keys({kHome, 'Q', kEnter});  // a full field ignores typing anywhere in insert mode
        ASSERT_TRUE(editor_call(buffer));
        EXPECT_EQ(std::string(buffer), std::string(59, 'x'));
        EXPECT_EQ(display_->bells(), 0);
    }
    {
        SetUp();
        char buffer[60] = "";
        display_->push_key(kIns);
        text(std::string(70, 'o'));
        display_->push_key(kEnter);
        ASSERT_TRUE(editor_call(buffer));
        EXPECT_EQ(std::string(buffer), std::string(59, 'o'));
        const Snapshot& s = display_->snapshots.back();
        // The cursor may stand on index 59, one past the last character that a field of 60 can
        // hold. The field starts at column 6, so that is column 65.
        EXPECT_EQ(s.cursor_column, 6 + 59) << "overwrite stops at index 59";
        EXPECT_EQ(s.shape, platform::CursorShape::solid);
    }
    {
        SetUp();
        char buffer[60] = "";
        for (int i = 0; i < 70; ++i) display_->push_key(kRight);
        display_->push_key('R');
        display_->push_key(kEnter);
        ASSERT_TRUE(editor_call(buffer));
        EXPECT_STREQ(buffer, "") << "Right stops at index 59, where nothing can be typed";
        EXPECT_EQ(display_->snapshots.back().cursor_column, 6 + 59);
    }
    {
        SetUp();
        char buffer[60] = "";
        keys({kEnd, kDel, kDel});
        text(std::string(59, 'd'));
        display_->push_key(kEnter);
        ASSERT_TRUE(editor_call(buffer));
        EXPECT_EQ(std::string(buffer), std::string(59, 'd'));
    }
}

TEST_F(LineInput, FieldIsRedrawnAfterDeletesAndCtrlY) {
    char buffer[60] = "HELLO";
    keys({kDel, kCtrlY, kEnter});
    editor_call(buffer);
    const auto& snaps = display_->snapshots;
    ASSERT_EQ(snaps.size(), 3u);
    EXPECT_EQ(snap_text(snaps[0], 10, 6, 11), "HELLO ");
    // After Del the text is one shorter, so the column where the O stood must be blanked, or the
    // user would see ELLOO.
    EXPECT_EQ(snap_text(snaps[1], 10, 6, 11), "ELLO  ");
    EXPECT_EQ(snap_text(snaps[2], 10, 6, 65), std::string(60, ' '));
    EXPECT_EQ(snap_attr(snaps[2], 65, 10), 0x1E);
}

TEST_F(LineInput, OverlongInitialTextIsCutToTheField) {
    std::array<char, 80> buffer{};
    std::memset(buffer.data(), 'L', 70);
    display_->push_key(kEnter);
    EXPECT_EQ(tk::edit_field(buffer.data(), 60, 6, 10), kEnter);
    EXPECT_EQ(std::string(buffer.data()), std::string(59, 'L'));
}

TEST_F(LineInput, SaveBufferFailureSaysSoAndReadsNoKey) {
    const auto before = page0();
    char buffer[60] = "keep";
    keys({'x', kEnter});
    // The 1 makes the next heap allocation fail, here the one for the saved screen. Without that
    // copy the box could not be taken away again, so getstring returns false before it draws or
    // reads a key.
    tk::fail_heap_allocations(1);
    EXPECT_FALSE(editor_call(buffer));
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(display_->keys_left(), 2u);
    const std::string message = "Error allocating space in getstring();";
    EXPECT_EQ(row_text(1, 1, static_cast<int>(message.size())), message);
    EXPECT_EQ(char_at(5, 9), static_cast<char>(before[(8 * 80 + 4) * 2])) << "no box drawn";
}

TEST_F(LineInput, SaveBufferFailureFromTheAllocatorNamesIt) {
    // A pool of 64 bytes is too small for the copy of the screen under the box, so the request
    // fails in the allocator and not on the heap, and the message gets its objalloc ending.
    ASSERT_EQ(tk::objalloc_configure(64, 4), 0);
    ASSERT_EQ(tk::objalloc_init(), 0);
    char buffer[60] = "keep";
    keys({kEnter});
    EXPECT_FALSE(editor_call(buffer));
    const std::string message = "Error allocating space in getstring(); using objalloc";
    EXPECT_EQ(row_text(1, 1, static_cast<int>(message.size())), message);
    EXPECT_STREQ(buffer, "keep");
}

TEST_F(LineInput, AllocatorSuppliesTheBuffersWhenActive) {
    ASSERT_EQ(tk::objalloc_configure(4096, 8), 0);
    ASSERT_EQ(tk::objalloc_init(), 0);
    const std::int32_t free_before = tk::objalloc_free_bytes();
    const auto before = page0();
    char buffer[60] = "";
    text("abc");
    keys({kEnter});
    EXPECT_TRUE(editor_call(buffer));
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(page0(), before);
    EXPECT_EQ(tk::objalloc_free_bytes(), free_before) << "the save buffer given back";
}

// 400 bytes hold the editor's 372-byte save but not the 61-byte working copy
// as well: the copy is not the allocator's to give.
TEST_F(LineInput, TheAllocatorSuppliesOnlyTheScreenSave) {
    // The box is 62 columns by 3 rows at 2 bytes a cell, 372 bytes, which leaves 28 of the 400; a
    // working copy of 61 taken from the pool would make the edit fail.
    ASSERT_EQ(tk::objalloc_configure(400, 8), 0);
    ASSERT_EQ(tk::objalloc_init(), 0);
    const auto before = page0();
    char buffer[60] = "";
    text("abc");
    keys({kEnter});
    EXPECT_TRUE(editor_call(buffer));
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(page0(), before);
    EXPECT_EQ(tk::objalloc_free_bytes(), 400);
}

TEST_F(LineInput, WorkingCopyFailureReturnsOnAnyKeyButT) {
    char buffer[60] = "keep";
    keys({'x'});
    // The message is written at the cursor, which therefore starts in the corner. The first 80
    // characters fill row 1, and the rest goes on at column 1 of row 2.
    con::goto_xy(1, 1);
    tk::fail_heap_allocations(1);
    // The value -1 stands apart from the ending keys, so a caller can tell that no editing took
    // place; the x was the answer to the message.
    EXPECT_EQ(tk::edit_field(buffer, 60, 6, 10), -1);
    EXPECT_STREQ(buffer, "keep");
    // The three texts one after the other, at the cursor, wrapping at the edge.
    EXPECT_EQ(row_text(1),
              "ERROR ALLOCATING SPACE FOR EDIT_FIELD()Hit 'T' to terminate program or "
              "any other");
    EXPECT_EQ(row_text(2, 1, 13), "key to return");
    EXPECT_EQ(display_->keys_left(), 0u);
}

TEST_F(LineInput, WorkingCopyFailureEndsTheProgramOnT) {
    for (int answer : {'T', 't'}) {
        SetUp();
        char buffer[60] = "keep";
        display_->push_key(answer);
        tk::fail_heap_allocations(1);
        try {
            tk::edit_field(buffer, 60, 6, 10);
            ADD_FAILURE() << "edit_field returned";
        } catch (const platform::ProgramExit& e) {
            EXPECT_EQ(e.status, 1);
            EXPECT_NE(e.stderr_text.find("ERROR ALLOCATING SPACE FOR EDIT_FIELD()"),
                      std::string::npos);
        }
        EXPECT_STREQ(buffer, "keep");
    }
}

}  // namespace
