// The field-list editor seen from the keyboard and the screen: each case types
// keys into a field and looks at the bytes stored and the cells shown.
#include "editor/field_editor.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/field_screen.h"
#include "editor/screen_settings.h"
#include "model/character_record.h"
#include "model/editor_state.h"
#include "model/record_layout.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "platform/program_exit.h"
#include "tests/support/screen_recorder.h"

namespace {

using platform::CursorShape;
using vd::test_support::attr;
using namespace vd;

// Keys as a test writes them: key codes and runs of typed text.
struct Piece {
    // Special keys and characters share this one list, in the order the editor reads them.
    std::vector<int> codes;
    Piece(int code) : codes{code} {}  // NOLINT: implicit on purpose
    Piece(const char* text) {         // NOLINT
        // The cast through unsigned char keeps a character above 127 from turning into a negative
        // key code where char is signed.
        for (const char* p = text; *p; ++p) codes.push_back(static_cast<unsigned char>(*p));
    }
};
// Flattens the pieces into one code per key press: {kCtrlY, "42", kEnter} gives four codes. The
// implicit constructors of Piece let codes and text stand side by side in the list.
std::vector<int> keys(std::initializer_list<Piece> pieces) {
    std::vector<int> all;
    for (const Piece& p : pieces) all.insert(all.end(), p.codes.begin(), p.codes.end());
    return all;
}

// Fills the bytes of a record that the field under test does not own, so a write past the field
// shows as a changed byte.
constexpr std::uint8_t kGuard = 0xA5;
// Column of the label's first character. The default label "HP: " takes four cells, so the value
// starts at kColumn + 4.
constexpr int kColumn = 10;
constexpr int kRow = 5;

// Fields of each width the layout has, and of each kind of name table.
const layout::FieldRef kByte = layout::character_field("strength");
const layout::FieldRef kWord = layout::character_field("hp");
const layout::FieldRef kLong = layout::character_field("gold");
const layout::FieldRef kRace = layout::character_field("race");
const layout::FieldRef kClass = layout::character_field("class");
const layout::FieldRef kItem = layout::entry_member(layout::inventory_member("item"), 3);

// A record of guard bytes with one field holding a value.
struct Field {
    // The descriptor and the record go together to the functions under test; the descriptor says
    // where in the record the value lies and where on the screen it is drawn.
    FieldDescriptor d{};
    CharacterRecord record{};

    // The whole record is filled with guard bytes before the value goes in; the other way round
    // the fill would wipe the value. Bits of the value beyond the field's width are dropped, so
    // 0x1FF in a one-byte field is stored as 0xFF.
    Field(layout::FieldRef field, std::uint32_t value, const char* label = "HP: ") {
        set_field(&d, label, field, kColumn, kRow);
        record.fill(kGuard);
        for (int i = 0; i < field.bytes(); ++i)
            record[field.offset() + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    // Puts the bytes together again, lowest first, without sign extension. A four-byte -5
    // therefore reads as 0xFFFFFFFB, and expected values must be written as unsigned bit patterns.
    std::uint32_t value() const {
        std::uint32_t v = 0;
        for (int i = 0; i < d.field.bytes(); ++i)
            v |= static_cast<std::uint32_t>(record[d.field.offset() + i]) << (8 * i);
        return v;
    }
    // Looks at the full record, before the field as well as after it, and leaves out just the
    // bytes that the descriptor's field owns.
    bool guard_intact() const {
        for (std::size_t i = 0; i < record.size(); ++i) {
            const bool own =
                i >= d.field.offset() && i < d.field.offset() + std::size_t(d.field.bytes());
            if (!own && record[i] != kGuard) return false;
        }
        return true;
    }
};

class FieldEditorTest : public ::testing::Test {
  protected:
    // Colours, recorder and window are global state that cases here change, so each case sets them
    // anew. The default colours must be in place before the highlight is chosen, because the
    // expected attribute is a fixed number.
    void SetUp() override {
        screen_colours = kDefaultScreenColours;
        display = &vd::test_support::attach_recorder();
        con::set_window(1, 1, 80, 25);
        use_highlight_colours();
    }
    // Queues the keys in advance. This must come before the call under test, which reads them
    // until an ending key, so the list has to hold one.
    void type(const std::vector<int>& codes) {
        for (int c : codes) display->push_key(c);
    }
    // Points at the recorder that attach_recorder returns by reference; the fixture does not own
    // it.
    vd::test_support::RecordingDisplay* display = nullptr;
    const std::uint8_t highlight = attr(14, 3);
};

// One run of the value editor: the number held at first, the keys typed and the bit pattern
// expected afterwards. The name also becomes part of the test's name, so it may hold only letters,
// digits and underscores.
struct EditCase {
    const char* name;
    layout::FieldRef kind;
    std::uint32_t start;
    std::vector<int> keys;
    std::uint32_t stored;
};
// GoogleTest finds this by argument lookup and prints the case's name in a failure instead of the
// raw bytes of the struct.
void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.name;
}

const std::vector<EditCase>& edit_cases() {
    using namespace key;
    // The text holds five characters for a byte or word and eleven for a long, and the number is
    // cut to the field's width only when stored. So "300" in a byte gives 300 - 256 = 44, and
    // "123456789012" in a long is cut to 12345678901, which less 2 * 2^32 is 3755744309. Typing
    // overwrites until Ins is pressed: "3" on 12 gives 32, or 312 after Ins.
    static const std::vector<EditCase> cases = {
        {"overwrite_replaces_from_the_start", kWord, 12, keys({"3", kEnter}), 32},
        {"overwrite_in_the_middle_keeps_the_length", kWord, 1234, keys({"9", kEnter}), 9234},
        {"insert_puts_before_the_cursor", kWord, 12, keys({kIns, "3", kEnter}), 312},
        {"insert_in_the_middle", kWord, 125, keys({kRight, kIns, "3", kEnter}), 1325},
        {"end_then_typing_appends", kWord, 12, keys({kEnd, "7", kEnter}), 127},
        {"home_returns_to_the_start", kWord, 12, keys({kEnd, "5", kHome, "9", kEnter}), 925},
        {"left_then_overwrite", kWord, 123, keys({kEnd, kLeft, "9", kEnter}), 129},
        {"left_at_the_start_stays", kWord, 12, keys({kLeft, "5", kEnter}), 52},
        {"right_stops_at_the_end_of_the_text", kWord, 1, keys({kRight, kRight, "5", kEnter}), 15},
        {"ctrl_y_then_enter_stores_zero", kWord, 123, keys({kCtrlY, kEnter}), 0},
        {"ctrl_y_then_typing", kLong, 0xFFFFFFFB, keys({kCtrlY, "42", kEnter}), 42},
        {"backspace_removes_before_the_cursor", kWord, 123, keys({kEnd, kBackspace, kEnter}), 12},
        {"backspace_at_the_start_does_nothing", kWord, 123, keys({kBackspace, kEnter}), 123},
        {"del_removes_under_the_cursor", kWord, 123, keys({kDel, kEnter}), 23},
        {"del_at_the_end_does_nothing", kWord, 123, keys({kEnd, kDel, kEnter}), 123},
        {"six_digits_overwrite_keep_five_on_a_byte", kByte, 0, keys({kCtrlY, "123456", kEnter}),
         12345 & 0xFF},
        {"six_digits_insert_keep_five_on_a_byte", kByte, 0, keys({kCtrlY, kIns, "123456", kEnter}),
         12345 & 0xFF},
        {"full_text_in_insert_mode_ignores_keys", kWord, 0,
         keys({kCtrlY, kIns, "12345", kHome, "9", kEnter}), 12345},
        {"byte_keeps_the_low_bits", kByte, 7, keys({kCtrlY, "300", kEnter}), 44},
        {"word_65535_is_kept_as_is", kWord, 65535, keys({kEnter}), 65535},
        {"minus_one_in_a_word_is_65535", kWord, 65535, keys({kCtrlY, "-1", kEnter}), 65535},
        {"long_wraps_modulo_2_to_the_32", kLong, 0, keys({kCtrlY, "2147483648", kEnter}),
         0x80000000u},
        {"long_takes_eleven_characters", kLong, 0, keys({kCtrlY, "123456789012", kEnter}),
         3755744309u},
        {"long_starts_as_signed_text", kLong, 0xFFFFFFFB, keys({kEnd, "0", kEnter}),
         static_cast<std::uint32_t>(-50)},
        {"text_that_is_no_number_stores_zero", kWord, 9, keys({kCtrlY, "x5", kEnter}), 0},
        {"digits_up_to_the_first_other_character", kWord, 0, keys({kCtrlY, "12x4", kEnter}), 12},
        {"leading_blank_and_plus_sign", kWord, 0, keys({kCtrlY, " +7", kEnter}), 7},
        {"keys_outside_the_table_are_ignored", kWord, 12,
         keys({kF2, kF9, kPgUp, kPgDn, "3", kEnter}), 32},
        {"tab_changes_nothing", kWord, 12, keys({kTab, kEnter}), 12},
    };
    return cases;
}

class EditKeysTest : public FieldEditorTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditKeysTest, StoresTheTypedValue) {
    const EditCase& c = GetParam();
    Field f(c.kind, c.start);
    type(c.keys);
    EXPECT_EQ(edit_value(f.d, f.record), key::kEnter);
    EXPECT_EQ(f.value(), c.stored);
    EXPECT_TRUE(f.guard_intact()) << "bytes past the field were written";
    // An empty queue shows that the editor read as far as the final Enter and did not end on an
    // earlier key.
    EXPECT_EQ(display->keys_left(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Keys, EditKeysTest, ::testing::ValuesIn(edit_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Esc is among these keys: it stores the typed value too and does not cancel the edit. The caller
// tells the endings apart by the returned code.
TEST_F(FieldEditorTest, EveryEndingKeyStoresLikeEnterAndIsReturned) {
    for (int ending : {key::kEnter, key::kEsc, key::kF1, key::kF10, key::kUp, key::kDown}) {
        Field f(kWord, 12);
        type(keys({key::kCtrlY, "7", ending}));
        EXPECT_EQ(edit_value(f.d, f.record), ending);
        EXPECT_EQ(f.value(), 7u) << "ending key " << ending;
    }
}

TEST_F(FieldEditorTest, ByteEditorWritesOneByteWhateverTheWidth) {
    Field f(kWord, 0x0102);
    type(keys({key::kCtrlY, "300", key::kEnter}));
    edit_byte_value(f.d, f.record);
    EXPECT_EQ(f.value(), 0x012Cu);
    EXPECT_TRUE(f.guard_intact());
}

// A field with a name table is as wide as the layout says: typing into race
// never reaches gender, the byte after it.
TEST_F(FieldEditorTest, TheValueEditorWritesOnlyTheFieldsOwnBytes) {
    for (const layout::FieldRef& field : {kRace, kClass, kByte, kWord, kLong, kItem}) {
        SCOPED_TRACE(layout::field_key(field));
        Field f(field, 0);
        // -300 is 0xFFFFFED4, which does not fit in one byte, so a store that is too wide would
        // put 0xFE or 0xFF over a guard byte.
        type(keys({key::kCtrlY, "-300", key::kEnter}));
        edit_value(f.d, f.record);
        // The expected value is the low part of -300: 0xD4 in one byte, 0xFED4 in two, the full
        // pattern in four. Four bytes need their own branch because shifting a 32-bit 1 by 32 is
        // undefined.
        EXPECT_EQ(f.value(),
                  static_cast<std::uint32_t>(-300) &
                      (field.bytes() == 4 ? 0xFFFFFFFFu : (1u << (8 * field.bytes())) - 1));
        EXPECT_TRUE(f.guard_intact());
    }
}

// The editor starts from a 16-bit number read unsigned, signed item numbers too.
TEST_F(FieldEditorTest, ANegativeItemNumberStartsAs65535) {
    Field f(kItem, 0xFFFF);
    type(keys({key::kEnter}));
    edit_value(f.d, f.record);
    // The recorder takes a picture at each key read, before that key acts, so picture 0 is the
    // screen as the editor first drew it.
    EXPECT_EQ(display->pictures[0].text(kRow, kColumn, kColumn + 8), "HP: 65535");
    EXPECT_EQ(f.value(), 0xFFFFu);
}

TEST_F(FieldEditorTest, StartsWithLabelAndValueAndASolidCursorOnTheFirstDigit) {
    Field f(kWord, 123);
    // Three keys give three pictures: the start, after the first Ins and after the second. What
    // Enter does has no picture and is checked on the live screen below.
    type(keys({key::kIns, key::kIns, key::kEnter}));
    edit_value(f.d, f.record);
    ASSERT_EQ(display->pictures.size(), 3u);
    const vd::test_support::Picture& first = display->pictures[0];
    EXPECT_EQ(first.text(kRow, kColumn, kColumn + 6), "HP: 123");
    EXPECT_TRUE(first.all_attr(kRow, kColumn, kColumn + 6, highlight));
    EXPECT_EQ(first.cursor_column, kColumn + 4);
    EXPECT_EQ(first.cursor_row, kRow);
    EXPECT_EQ(first.cursor_shape, CursorShape::solid);
    EXPECT_EQ(display->pictures[1].cursor_shape, CursorShape::normal) << "insert mode";
    EXPECT_EQ(display->pictures[2].cursor_shape, CursorShape::solid) << "overwrite again";
    // Read from the live state after the return: the editor hides the cursor when it ends.
    EXPECT_EQ(platform::video().cursor_shape, CursorShape::hidden);
}

TEST_F(FieldEditorTest, EchoesFollowTheCursor) {
    Field f(kWord, 123);
    // Picture n shows the screen after n keys: 1 after End, 2 after Backspace, 5 after the typed
    // 9.
    type(keys({key::kEnd, key::kBackspace, key::kHome, key::kIns, "9", key::kEnter}));
    edit_value(f.d, f.record);
    const auto& pictures = display->pictures;
    ASSERT_EQ(pictures.size(), 6u);
    EXPECT_EQ(pictures[1].cursor_column, kColumn + 4 + 3) << "End";
    // Backspace rewrites the text and blanks the rest of the text area.
    EXPECT_EQ(pictures[2].text(kRow, kColumn, kColumn + 4 + 5), "HP: 12    ");
    EXPECT_TRUE(pictures[2].all_attr(kRow, kColumn + 4, kColumn + 4 + 5, highlight));
    EXPECT_EQ(pictures[2].cursor_column, kColumn + 4 + 2);
    EXPECT_EQ(pictures[5].text(kRow, kColumn, kColumn + 6), "HP: 912");
    // In insert mode the cursor moves on past the new digit, so it stands on the 1 of 912.
    EXPECT_EQ(pictures[5].cursor_column, kColumn + 4 + 1);
    EXPECT_EQ(f.value(), 912u);
}

TEST_F(FieldEditorTest, CtrlYBlanksTheWholeCapacity) {
    for (const layout::FieldRef& kind : {kWord, kLong}) {
        // The recorder keeps its pictures between rounds; without this, index 1 would still mean
        // the first field's picture in the second round.
        display->pictures.clear();
        con::goto_xy(1, kRow);
        // A row of x makes the blanked cells countable: the first cell the editor leaves alone
        // still shows an x.
        con::print("%s", std::string(40, 'x').c_str());
        Field f(kind, 5);
        type(keys({key::kCtrlY, key::kEnter}));
        edit_value(f.d, f.record);
        // One cell more than the longest text, which is five characters for a word and eleven for
        // a long.
        const int capacity = kind == kLong ? 12 : 6;
        const int text = kColumn + 4;
        const vd::test_support::Picture& p = display->pictures[1];
        EXPECT_EQ(p.text(kRow, text, text + capacity - 1), std::string(capacity, ' '));
        EXPECT_EQ(p.char_at(text + capacity, kRow), 'x') << layout::field_key(kind);
        EXPECT_EQ(p.cursor_column, text);
    }
}

TEST_F(FieldEditorTest, TabSoundsTheToneOnly) {
    Field f(kWord, 12);
    type(keys({key::kTab, key::kTab, key::kEnter}));
    edit_value(f.d, f.record);
    EXPECT_EQ(display->bells(), 2);
    // The range takes in one cell past the text, to show that the tones put no character there.
    EXPECT_EQ(display->pictures[2].text(kRow, kColumn, kColumn + 6), "HP: 12 ");
}

TEST_F(FieldEditorTest, DrawFieldFormatsByKindWithoutFill) {
    struct Case {
        layout::FieldRef kind;
        std::uint32_t value;
        const char* shown;
    };
    // The number is shown by the field's width and sign: a long is signed, a byte or word
    // unsigned. Race and class appear as plain numbers here, although they have name tables.
    const Case cases[] = {
        {kByte, 0x1FF, "HP: 255"},     {kWord, 0xFFFF, "HP: 65535"},
        {kLong, 0xFFFFFFFB, "HP: -5"}, {kLong, 2000000000, "HP: 2000000000"},
        {kRace, 0x0103, "HP: 3"},      {kClass, 7, "HP: 7"},
    };
    for (const Case& c : cases) {
        con::goto_xy(1, kRow);
        // The # marks show where drawing stops; a padded value would overwrite the one right after
        // the text.
        con::print("%s", std::string(40, '#').c_str());
        Field f(c.kind, c.value);
        draw_field(f.d, f.record);
        const std::string shown = c.shown;
        const int end = kColumn + static_cast<int>(shown.size());
        EXPECT_EQ(platform::row_text(kRow, kColumn, end - 1), shown);
        EXPECT_EQ(platform::char_at(end, kRow), '#') << shown;
        EXPECT_EQ(platform::attr_at(kColumn, kRow), highlight);
    }
}

// The index picks the rule and the field reference only the width, so one byte field can stand for
// many indexes.
struct ValidateCase {
    int index;
    layout::FieldRef kind;
    std::uint32_t stored;
    std::uint32_t after;
};

TEST(ValidateValue, ClampsByTheStatisticsRules) {
    // The rule depends on the index: a byte above 19 becomes 19 at 0 and 7, but above 100 becomes
    // 100 at 27 and 60. Index 8 raises a negative long to 0, while 9 leaves it negative. Words
    // above 32700 become 32700 at 11 and 14, but 512 at 15 and 26. Words compare unsigned, so
    // 32768 counts as too large and not as negative.
    const ValidateCase cases[] = {
        {0, kByte, 25, 19},
        {7, kByte, 20, 19},
        {3, kByte, 19, 19},
        {4, kByte, 4, 4},  // 260 typed, cut to 4
        {8, kLong, static_cast<std::uint32_t>(-5), 0},
        {8, kLong, 5, 5},
        {9, kLong, static_cast<std::uint32_t>(-7), static_cast<std::uint32_t>(-7)},
        {10, kLong, 0x7FFFFFFF, 0x7FFFFFFF},
        {11, kWord, 40000, 32700},
        {14, kWord, 32768, 32700},
        {12, kWord, 32700, 32700},
        {13, kWord, 100, 100},
        {15, kWord, 40000, 512},
        {26, kWord, 32701, 512},
        {20, kWord, 32700, 32700},
        {16, kWord, 0, 0},
        {27, kByte, 101, 100},
        {60, kByte, 255, 100},
        {44, kByte, 100, 100},
    };
    for (const ValidateCase& c : cases) {
        Field f(c.kind, c.stored);
        Validate_Value(c.index, f.d, f.record);
        EXPECT_EQ(f.value(), c.after) << "field " << c.index << " holding " << c.stored;
        EXPECT_TRUE(f.guard_intact());
    }
}

TEST_F(FieldEditorTest, ValidateValueOutsideTheTableEndsTheProgram) {
    // The nearest indexes on either side of the table, which runs from 0 to 60.
    for (int index : {61, -1}) {
        // Text on the screen and a hidden cursor are set up first, so that the clearing and the
        // restored cursor can be seen afterwards.
        con::print("something on the screen");
        con::cursor_shape(CursorShape::hidden);
        Field f(kByte, 25);
        try {
            Validate_Value(index, f.d, f.record);
            // Reached only if nothing was thrown. The failure is not fatal, so the other index is
            // still tried.
            ADD_FAILURE() << "index " << index << " was accepted";
        } catch (const platform::ProgramExit& e) {
            EXPECT_EQ(e.status, 1);
            EXPECT_EQ(e.stderr_text, "Bad value in Validate_Value\n");
        }
        // The dump joins 25 rows with newlines, so an empty screen is 24 newlines and nothing
        // else.
        EXPECT_EQ(platform::screen_dump(), std::string(24, '\n'));
        EXPECT_EQ(platform::video().cursor_shape, CursorShape::normal);
        // The value is left as it was; index 0 would have cut 25 to 19.
        EXPECT_EQ(f.value(), 25u);
    }
}

TEST_F(FieldEditorTest, HelpPageShowsItsLinesInTheCurrentColours) {
    // A small window is set on purpose: the page must still start at row 1 and colour row 25
    // across all 80 columns.
    con::set_window(10, 10, 20, 12);
    display->push_key(key::kF2);  // an extended key is read whole
    display->push_key('x');
    show_help_page({"", " first", "second"});
    ASSERT_EQ(display->pictures.size(), 1u);
    const vd::test_support::Picture& p = display->pictures[0];
    EXPECT_EQ(p.trimmed(1), "");
    EXPECT_EQ(p.trimmed(2), " first");
    EXPECT_EQ(p.trimmed(3), "second");
    EXPECT_EQ(p.trimmed(5), "");
    EXPECT_EQ(p.trimmed(6), "-- Hit any Key to continue --     (Alt+1 .. Alt+0 work as F1 .. F10)");
    EXPECT_TRUE(p.all_attr(25, 1, 80, highlight));
    // The page takes one key press only, so the x is still waiting for whoever reads next.
    EXPECT_EQ(display->keys_left(), 1u);
}

TEST_F(FieldEditorTest, LeavingClearsTheLastLineInTheHighlightColours) {
    // The screen starts in the normal colours, so that row 25 in the highlight and row 24
    // unchanged prove that only the last line was cleared.
    use_normal_colours();
    con::clear();
    con::goto_xy(1, 25);
    con::print("legend");
    con::cursor_shape(CursorShape::hidden);
    leave_field_screen();
    EXPECT_EQ(platform::row_trimmed(25), "");
    // ASSERT stops at the first wrong cell, where EXPECT could report the same fault 80 times.
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(platform::attr_at(c, 25), highlight);
    EXPECT_EQ(platform::attr_at(1, 24), attr(14, 1));
    EXPECT_EQ(platform::video().cursor_shape, CursorShape::normal);
    // The window is left as row 25 alone, so code that draws elsewhere afterwards has to set its
    // own window first.
    EXPECT_EQ(con::window_top(), 25);
    EXPECT_EQ(con::window_bottom(), 25);
}

}  // namespace
