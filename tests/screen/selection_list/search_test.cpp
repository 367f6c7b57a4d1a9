// Finding an entry by name in the selection list: letters typed in quick
// succession (on the headless display's scripted clock), and the filter that
// shows only the entries whose name holds a text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/headless_display.h"
#include "platform/keys.h"
#include "tests/support/selection_list_screen.h"
#include "toolkit/screen_primitives.h"
#include "toolkit/selection_list.h"

namespace {

using platform::attr_at;
using platform::row_trimmed;

using namespace vd::test_support::selection_list;

// One scripted key: a code, and how long after the key before it it comes.
struct Key {
    int code;
    int after_ms = 0;
};

// 60 unsorted entries laid out like the item catalogue: a name, then columns
// set apart by two blanks. Fillers are "ALPHA n".
std::vector<std::string> catalogue_like() {
    std::vector<std::string> texts = {" - "};
    for (int i = 1; i < 60; ++i) texts.push_back("ALPHA " + std::to_string(i));
    texts[1] = "WAND              1-2";
    texts[2] = "SWORD             1-8";
    texts[3] = "RUSTY/AXE         1-4";
    texts[10] = "ROBE              AC:-1     KO 5%";
    texts[20] = "HOBNAIL/KNIFE     2-12";
    texts[30] = "KNIFE =/GREY TITHE 2-8";
    texts[45] = "RUSTVEIN/KNIFE    1-4";
    texts[50] = "BRINESTEEL/KNIFE  4-14 (+5)";
    texts[55] = "KOBOLD/CLUB       1-3";
    return texts;
}

class SelectionSearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tk::default_window_settings(&settings);
        texts = catalogue_like();
        entries = make_entries(texts);
    }

    // The list's result, or -99 while it still waits for a key.
    int run(const std::vector<Key>& keys) {
        display = &platform::attach_headless();
        for (const Key& k : keys) {
            display->push_pause(k.after_ms);
            display->push_key(k.code);
        }
        std::memset(result, 'x', sizeof result);
        try {
            return tk::selection_screen(entries.data(), kTitle, result, kStride,
                                        static_cast<int>(texts.size()), &settings);
        } catch (const platform::ScriptExhausted&) {
            return -99;
        }
    }

    static std::string highlighted_text() {
        const int line = highlighted_line();
        return line < 0 ? std::string("(none)") : row_trimmed(line).substr(2);
    }

    std::vector<Key> typed(const std::string& text, int gap_ms = 200) {
        std::vector<Key> keys;
        for (char c : text) keys.push_back({static_cast<unsigned char>(c), gap_ms});
        return keys;
    }

    tk::WindowSettings settings{};
    std::vector<std::string> texts;
    std::vector<char> entries;
    platform::HeadlessDisplay* display = nullptr;
    char result[kStride + 1];
};

TEST_F(SelectionSearchTest, LettersInQuickSuccessionExtendAPrefix) {
    const struct {
        const char* what;
        std::vector<Key> keys;
        const char* highlighted;
        int first_line_entry;
    } cases[] = {
        // One letter alone: the first entry from 1 on at or after it (WAND), as always.
        {"R alone", {{'R'}}, "WAND              1-2", 1},
        {"RU: the first name beginning so", {{'R'}, {'u', 300}}, "RUSTY/AXE         1-4", 3},
        {"RUSTV: a later entry, scrolled into view",
         {{'r'}, {'U', 100}, {'s', 100}, {'t', 100}, {'V', 100}},
         "RUSTVEIN/KNIFE    1-4",
         36},
        // No name begins WW: the second W acts alone and gives what one W gives.
        {"W then w", {{'W'}, {'w', 100}}, "WAND              1-2", 1},
        // Too slow: U starts anew, and no entry from 1 on lies before U but WAND.
        {"R, a pause, U", {{'R'}, {'U', 1500}}, "WAND              1-2", 1},
        {"a key between", {{'R'}, {key::kDown, 100}, {'U', 100}}, "WAND              1-2", 1},
        // RUX matches nothing: X alone goes past every name (the last page, first line).
        {"RUX", {{'R'}, {'U', 100}, {'X', 100}}, "ALPHA 36", 36},
        // ... and X starts a new prefix: XK matches nothing, so K acts alone.
        {"RUX then K", {{'R'}, {'U', 100}, {'X', 100}, {'K', 100}}, "WAND              1-2", 1},
        {"K then O", {{'K'}, {'O', 900}}, "KOBOLD/CLUB       1-3", 36},
        {"H, O", {{'h'}, {'o', 1000}}, "HOBNAIL/KNIFE     2-12", 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(run(c.keys), -99);
        EXPECT_EQ(highlighted_text(), c.highlighted) << platform::screen_dump();
        EXPECT_EQ(row_trimmed(1), "  " + texts[static_cast<std::size_t>(c.first_line_entry)]);
        EXPECT_EQ(display->bells(), 0);
    }
    // What a prefix found is picked like any entry.
    EXPECT_EQ(run({{'R'}, {'U', 100}, {'S', 100}, {'T', 100}, {'V', 100}, {key::kEnter}}), 45);
    EXPECT_STREQ(result, "RUSTVEIN/KNIFE    1-4");
}

TEST_F(SelectionSearchTest, FilterShowsOnlyNamesHoldingTheText) {
    std::vector<Key> keys = {{'/'}};
    for (const Key& k : typed("knife")) keys.push_back(k);
    ASSERT_EQ(run(keys), -99);
    EXPECT_EQ(row_trimmed(25), "  Filter: knife_");
    EXPECT_EQ(attr_at(1, 25), kHintAttr);
    EXPECT_EQ(row_trimmed(1), "  HOBNAIL/KNIFE     2-12");
    EXPECT_EQ(row_trimmed(2), "  KNIFE =/GREY TITHE 2-8");
    EXPECT_EQ(row_trimmed(3), "  RUSTVEIN/KNIFE    1-4");
    EXPECT_EQ(row_trimmed(4), "  BRINESTEEL/KNIFE  4-14 (+5)");
    for (int line = 5; line <= 24; ++line) EXPECT_EQ(row_trimmed(line), "") << line;
    EXPECT_EQ(highlighted_line(), 1);
    EXPECT_EQ(display->bells(), 0);

    // Moves stay within the matches; Enter picks as from the whole list.
    const struct {
        std::vector<int> moves;
        int line;
        int index;
    } moves[] = {
        {{key::kDown, key::kDown}, 3, 45},  {{key::kEnd}, 4, 50},
        {{key::kEnd, key::kHome}, 1, 20},   {{key::kPgDn}, 4, 50},
        {{key::kDown, key::kRight}, 3, 45}, {{key::kDown, key::kDown, key::kUp}, 2, 30},
    };
    for (const auto& m : moves) {
        std::vector<Key> walk = keys;
        for (int code : m.moves) walk.push_back({code});
        ASSERT_EQ(run(walk), -99);
        EXPECT_EQ(highlighted_line(), m.line);
        walk.push_back({key::kEnter});
        EXPECT_EQ(run(walk), m.index);
        EXPECT_EQ(result, texts[static_cast<std::size_t>(m.index)]);
    }
    // Past either end of the matches: the bell, the highlight stays.
    std::vector<Key> beyond = keys;
    beyond.push_back({key::kUp});
    ASSERT_EQ(run(beyond), -99);
    EXPECT_EQ(highlighted_line(), 1);
    EXPECT_EQ(display->bells(), 1);
}

TEST_F(SelectionSearchTest, FilterMatchesTheNameOnlyAndBackspaceWidens) {
    // "ko" is in ROBE's column and in KOBOLD's name: only the name counts.
    std::vector<Key> keys = {{'/'}, {'k'}, {'o'}};
    ASSERT_EQ(run(keys), -99);
    EXPECT_EQ(row_trimmed(1), "  KOBOLD/CLUB       1-3");
    EXPECT_EQ(row_trimmed(2), "");
    // Letters go into the text: no jump, the other keys' meanings stay.
    keys.push_back({key::kBackspace});
    ASSERT_EQ(run(keys), -99);
    EXPECT_EQ(row_trimmed(25), "  Filter: k_");
    EXPECT_EQ(row_trimmed(1), "  HOBNAIL/KNIFE     2-12");
    EXPECT_EQ(row_trimmed(5), "  KOBOLD/CLUB       1-3");
    // An empty text lets every entry through, the first highlighted.
    keys.push_back({key::kBackspace});
    ASSERT_EQ(run(keys), -99);
    EXPECT_EQ(row_trimmed(25), "  Filter: _");
    EXPECT_EQ(row_trimmed(1), "   -");
    EXPECT_EQ(row_trimmed(24), "  ALPHA 23");
    EXPECT_EQ(highlighted_line(), 1);
}

TEST_F(SelectionSearchTest, NoMatchSaysSoRingsAndPicksNothing) {
    std::vector<Key> keys = {{'/'}, {'1'}, {'-'}, {'4'}};  // "1-4" is a column, not a name
    ASSERT_EQ(run(keys), -99);
    EXPECT_EQ(row_trimmed(1), "  No name contains \"1-4\"");
    for (int line = 2; line <= 24; ++line) EXPECT_EQ(row_trimmed(line), "") << line;
    EXPECT_EQ(display->bells(), 2);  // "1" matches ALPHA 1 and the like; "1-" nothing
    keys.push_back({key::kEnter});
    keys.push_back({key::kDown});
    ASSERT_EQ(run(keys), -99);
    EXPECT_EQ(display->bells(), 3);
    keys.push_back({key::kEsc});
    keys.push_back({key::kEsc});
    EXPECT_EQ(run(keys), -1);
    EXPECT_EQ(result[0], '\0');
}

// Text is typed into the filter: a terminal's eight-bit Meta character is the
// character there (in the list itself ± is Alt+1, that is F1).
TEST_F(SelectionSearchTest, AMetaCharacterIsTextInTheFilter) {
    ASSERT_EQ(run({{'/'}, {key::meta_character(0xB1)}}), -99);
    EXPECT_EQ(tk::get_video_page(), 0);
    EXPECT_EQ(platform::row_text(25, 1, 12), "  Filter: \xF1_");
    EXPECT_EQ(row_trimmed(1), "  No name contains \"\xF1\"");
    EXPECT_EQ(display->bells(), 1);
}

TEST_F(SelectionSearchTest, EscTakesTheFilterAwayAndKeepsTheHighlight) {
    // The whole list at top 5, line 7 (entry 12), then a filter, a move, Esc.
    std::vector<Key> keys;
    for (int i = 0; i < 23; ++i) keys.push_back({key::kDown});
    for (int i = 0; i < 5; ++i) keys.push_back({key::kDown});
    for (int i = 0; i < 16; ++i) keys.push_back({key::kUp});
    ASSERT_EQ(run(keys), -99);
    ASSERT_EQ(row_trimmed(1), "  ALPHA 5");
    ASSERT_EQ(highlighted_line(), 8);

    for (const Key& k : typed("/knife")) keys.push_back(k);
    keys.push_back({key::kDown});
    keys.push_back({key::kEsc});
    ASSERT_EQ(run(keys), -99);
    EXPECT_EQ(row_trimmed(1), "  ALPHA 5");
    EXPECT_EQ(row_trimmed(24), "  ALPHA 28");
    EXPECT_EQ(highlighted_line(), 8);
    EXPECT_EQ(row_trimmed(25), "  Select which item you would like to insert");
    EXPECT_EQ(attr_at(80, 25), kHintAttr);

    // The list goes on from there as before; a second Esc leaves it.
    keys.push_back({key::kDown});
    keys.push_back({key::kEnter});
    EXPECT_EQ(run(keys), 13);
}

}  // namespace
