// The selection list seen on the headless console: which entries stand on the
// lines, which line is highlighted, when it beeps, what it returns.
#include "toolkit/selection_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/headless_display.h"
#include "platform/keys.h"
#include "platform/video_memory.h"
#include "tests/support/selection_list_screen.h"
#include "toolkit/screen_primitives.h"

namespace {

using platform::attr_at;
using platform::row_trimmed;

using namespace vd::test_support::selection_list;

// "ENTRY 000" to "ENTRY nnn": the text tells the index.
std::vector<char> numbered_entries(int count) {
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "ENTRY %03d", i);
        texts.push_back(text);
    }
    return make_entries(texts);
}

class SelectionListTest : public ::testing::Test {
  protected:
    void SetUp() override { tk::default_window_settings(&settings); }

    // Runs the list on the keys; the script running dry stops it where it waits.
    // Returns the list's result, or -99 when it was still waiting.
    int run(const std::vector<char>& entries, std::vector<int> keys) {
        display = &platform::attach_headless(std::move(keys));
        std::memset(result, 'x', sizeof result);
        try {
            return tk::selection_screen(entries.data(), kTitle, result, kStride,
                                        static_cast<int>(entries.size() / kStride), &settings);
        } catch (const platform::ScriptExhausted&) {
            return -99;
        }
    }

    // The index shown on a list line, read back from its text.
    static int index_on_line(int line) {
        const std::string text = row_trimmed(line);
        int index = -1;
        std::sscanf(text.c_str(), "  ENTRY %d", &index);
        return index;
    }

    tk::WindowSettings settings{};
    platform::HeadlessDisplay* display = nullptr;
    char result[kStride + 1];
};

// Keys that bring a list of `count` entries (count >= 24) to `top` and `row`
// without a beep: End, up to the first line, further up to scroll, then down.
std::vector<int> keys_to(int count, int top, int row) {
    std::vector<int> keys;
    if (count > 24) {
        keys.push_back(key::kEnd);
        keys.insert(keys.end(), 23 + (count - 24 - top), key::kUp);
    } else {
        keys.push_back(key::kHome);
    }
    keys.insert(keys.end(), row, key::kDown);
    return keys;
}

TEST_F(SelectionListTest, MovesPagesAndBeepsAtTheEnds) {
    const struct {
        int count, top, row, key;
        int new_top, new_row;
        bool beeps;
    } cases[] = {
        {571, 0, 0, key::kUp, 0, 0, true},
        {571, 0, 0, key::kDown, 0, 1, false},
        {571, 0, 23, key::kDown, 1, 23, false},  // scrolls
        {571, 5, 0, key::kUp, 4, 0, false},      // scrolls back
        {571, 5, 0, key::kLeft, 4, 0, false},
        {571, 100, 3, key::kRight, 100, 4, false},
        {571, 547, 23, key::kDown, 547, 23, true},  // entry 570
        {571, 300, 7, key::kHome, 0, 0, false},
        {571, 0, 5, key::kEnd, 547, 23, false},
        {571, 540, 5, key::kPgDn, 547, 5, false},
        {571, 540, 10, key::kPgDn, 547, 23, false},  // past the end: the last line
        {571, 10, 5, key::kPgUp, 0, 5, false},
        {571, 200, 5, key::kPgUp, 176, 5, false},
        {571, 100, 3, '1', 100, 3, false},
        {571, 100, 3, key::kF5, 100, 3, false},
        {5, 0, 4, key::kDown, 0, 4, true},
        {5, 0, 0, key::kUp, 0, 0, true},
        {5, 0, 0, key::kEnd, 0, 4, false},
        {5, 0, 4, key::kPgDn, 0, 4, false},
        {5, 0, 0, key::kPgDn, 0, 4, false},
        {5, 0, 2, key::kPgUp, 0, 2, false},
        {5, 0, 3, key::kHome, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count << " top " << c.top << " row "
                                        << c.row << " key " << c.key);
        const auto entries = numbered_entries(c.count);
        std::vector<int> keys = keys_to(c.count, c.top, c.row);
        ASSERT_EQ(run(entries, keys), -99);
        ASSERT_EQ(index_on_line(1), c.top);
        ASSERT_EQ(highlighted_line() - 1, c.row);
        ASSERT_EQ(display->bells(), 0);

        keys.push_back(c.key);
        ASSERT_EQ(run(entries, keys), -99);
        EXPECT_EQ(index_on_line(1), c.new_top);
        EXPECT_EQ(highlighted_line() - 1, c.new_row);
        EXPECT_EQ(display->bells(), c.beeps ? 1 : 0);
    }
}

TEST_F(SelectionListTest, FirstScreenScrolledScreenAndLastPage) {
    const auto entries = numbered_entries(571);
    run(entries, {});
    for (int line = 1; line <= 24; ++line) EXPECT_EQ(index_on_line(line), line - 1);
    EXPECT_EQ(highlighted_line(), 1);
    EXPECT_EQ(row_trimmed(25), "  Select which item you would like to insert");
    EXPECT_EQ(attr_at(1, 25), kHintAttr);
    EXPECT_EQ(attr_at(80, 25), kHintAttr);

    // Down on the bottom line scrolls by one: entry 24 comes in highlighted.
    std::vector<int> keys = keys_to(571, 0, 23);
    keys.push_back(key::kDown);
    run(entries, keys);
    for (int line = 1; line <= 24; ++line) EXPECT_EQ(index_on_line(line), line) << line;
    EXPECT_EQ(highlighted_line(), 24);
    EXPECT_EQ(attr_at(3, 23), kListAttr);

    run(entries, {key::kEnd});
    for (int line = 1; line <= 24; ++line) EXPECT_EQ(index_on_line(line), 546 + line) << line;
    EXPECT_EQ(highlighted_line(), 24);
    EXPECT_EQ(row_trimmed(25), "  Select which item you would like to insert");
}

// Keeps a copy of the displayed page at every present, as a terminal would show it.
class RecordingDisplay : public platform::HeadlessDisplay {
  public:
    using HeadlessDisplay::HeadlessDisplay;
    void present(const platform::VideoMemory& vm) override {
        HeadlessDisplay::present(vm);
        const std::uint8_t* page =
            vm.bytes.data() + vm.displayed_page * platform::VideoMemory::kPageBytes;
        frames.emplace_back(page,
                            page + platform::VideoMemory::kRows * platform::VideoMemory::kRowBytes);
    }
    std::vector<std::vector<std::uint8_t>> frames;
};

std::vector<int> changed_rows(const std::vector<std::uint8_t>& before,
                              const std::vector<std::uint8_t>& after) {
    std::vector<int> rows;
    for (int row = 0; row < platform::VideoMemory::kRows; ++row) {
        const auto offset = row * platform::VideoMemory::kRowBytes;
        if (!std::equal(before.begin() + offset,
                        before.begin() + offset + platform::VideoMemory::kRowBytes,
                        after.begin() + offset)) {
            rows.push_back(row + 1);
        }
    }
    return rows;
}

TEST_F(SelectionListTest, AMoveByOneLineChangesTwoLines) {
    const auto entries = numbered_entries(571);
    platform::video().clear();
    con::reset();
    auto owned =
        std::make_unique<RecordingDisplay>(std::vector<int>{key::kDown, key::kDown, key::kUp});
    RecordingDisplay& recorder = *owned;
    con::attach_display(std::move(owned));
    EXPECT_THROW(tk::selection_screen(entries.data(), kTitle, result, kStride, 571, &settings),
                 platform::ScriptExhausted);
    ASSERT_GE(recorder.frames.size(), 4u);
    const auto& f = recorder.frames;
    const std::size_t n = f.size();
    // The last four frames: before each of the three keys and after the last.
    EXPECT_EQ(changed_rows(f[n - 4], f[n - 3]), (std::vector<int>{1, 2}));
    EXPECT_EQ(changed_rows(f[n - 3], f[n - 2]), (std::vector<int>{2, 3}));
    EXPECT_EQ(changed_rows(f[n - 2], f[n - 1]), (std::vector<int>{2, 3}));
}

TEST_F(SelectionListTest, LetterJumpInAnUnsortedList) {
    // 0 OMEGA, 1..30 ALPHA, 31 DELTA, 32 BRAVO, 33..59 ALPHA: 60 entries, last page from 36.
    std::vector<std::string> texts = {"OMEGA"};  // entry 0 is never a target
    for (int i = 1; i <= 59; ++i) texts.push_back("ALPHA " + std::to_string(i));
    texts[31] = "DELTA";
    texts[32] = "BRAVO";
    const auto entries = make_entries(texts);
    const struct {
        int key;
        int top, line;
        const char* highlighted;
    } cases[] = {
        {'B', 31, 1, "DELTA"},  // the first from entry 1 on at or after B, not BRAVO itself
        {'b', 31, 1, "DELTA"},    {'C', 31, 1, "DELTA"}, {'a', 1, 1, "ALPHA 1"},
        {'E', 36, 1, "ALPHA 36"},  // beyond every entry: the last page, its first line
        {'z', 36, 1, "ALPHA 36"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<char>(c.key));
        run(entries, {key::kDown, key::kDown, key::kDown, c.key});
        EXPECT_EQ(row_trimmed(1), "  " + texts[c.top]);
        EXPECT_EQ(highlighted_line(), c.line);
        EXPECT_EQ(row_trimmed(c.line), std::string("  ") + c.highlighted);
        EXPECT_EQ(display->bells(), 0);
    }
    // On a short list the letter finds its line on the one page there is.
    const auto five = make_entries({" - ", "DELTA", "BRAVO", "ALPHA", "CHARLIE"});
    run(five, {'B'});
    EXPECT_EQ(highlighted_line(), 2);
    run(five, {'E'});
    EXPECT_EQ(highlighted_line(), 1);
}

TEST_F(SelectionListTest, EscAndEnterResults) {
    const auto entries = numbered_entries(571);
    EXPECT_EQ(run(entries, {key::kDown, key::kEsc}), -1);
    EXPECT_EQ(result[0], '\0');

    std::vector<int> keys = keys_to(571, 200, 12);
    keys.push_back(key::kEnter);
    EXPECT_EQ(run(entries, keys), 212);
    EXPECT_STREQ(result, "ENTRY 212");
    EXPECT_EQ(con::window_left(), 1);
    EXPECT_EQ(con::window_top(), 1);
    EXPECT_EQ(con::window_right(), 80);
    EXPECT_EQ(con::window_bottom(), 25);
    EXPECT_EQ(index_on_line(1), 200);  // the list stays on the screen

    EXPECT_EQ(run(entries, {key::kEnter}), 0);
    EXPECT_STREQ(result, "ENTRY 000");
}

TEST_F(SelectionListTest, EntriesThatFillTheirRecordStayInside) {
    // Records without a NUL, wider than the screen: nothing is read past a record,
    // the copy ends with a NUL inside one record's room, no line wraps.
    std::vector<char> entries(3 * kStride, 'Q');
    for (int i = 0; i < 3; ++i) entries[i * kStride] = static_cast<char>('A' + i);
    settings.screen_columns = 60;
    std::vector<int> keys = {key::kDown, key::kEnter};
    EXPECT_EQ(run(entries, keys), 1);
    EXPECT_EQ(std::strlen(result), static_cast<std::size_t>(kStride - 1));
    EXPECT_EQ(result[0], 'B');
    EXPECT_EQ(row_trimmed(2), "  B" + std::string(56, 'Q'));
    EXPECT_EQ(row_trimmed(3), "  C" + std::string(56, 'Q'));
}

TEST_F(SelectionListTest, EmptyListReturnsAtOnce) {
    const std::vector<char> none(kStride, '\0');
    display = &platform::attach_headless({});
    std::memset(result, 'x', sizeof result);
    EXPECT_EQ(tk::selection_screen(none.data(), kTitle, result, kStride, 0, &settings), -1);
    EXPECT_EQ(result[0], '\0');
}

TEST_F(SelectionListTest, HelpPageOnPageOneAndBack) {
    const auto entries = numbered_entries(571);
    run(entries, {key::kDown, key::kF1});
    EXPECT_EQ(tk::get_video_page(), 1);
    EXPECT_EQ(row_trimmed(1, 1).substr(9, 16), "SELECTION SCREEN");
    EXPECT_EQ(attr_at(10, 1, 1), platform::colour_attribute(14, 1));
    EXPECT_EQ(static_cast<std::uint8_t>(platform::char_at(1, 1, 1)), tk::kBoxTopLeft);
    EXPECT_EQ(static_cast<std::uint8_t>(platform::char_at(79, 25, 1)), tk::kBoxBottomRight);
    EXPECT_EQ(platform::row_text(3, 5, 23, 1), "   KEY       ACTION");
    EXPECT_EQ(platform::row_text(24, 5, 64, 1),
              "   A - Z     Go to the first entry beginning with the letter");
    EXPECT_EQ(attr_at(5, 24, 1), platform::colour_attribute(14, 3));
    EXPECT_EQ(attr_at(40, 12, 1) >> 4, 3);  // blank inside, on cyan

    // The key that ends the help page does nothing else, even a letter.
    run(entries, {key::kDown, key::kF1, 'Z'});
    EXPECT_EQ(tk::get_video_page(), 0);
    EXPECT_EQ(index_on_line(1), 0);
    EXPECT_EQ(highlighted_line(), 2);
    run(entries, {key::kF1, key::kPgDn});
    EXPECT_EQ(index_on_line(1), 0);
}

// A terminal's eight-bit Meta: ± (Alt+1) is F1 in the list, and á (Alt+A)
// is no letter to jump to.
TEST_F(SelectionListTest, MetaCharactersAreAltKeysInTheList) {
    const auto entries = numbered_entries(571);
    run(entries, {key::kDown, key::meta_character(0xB1)});
    EXPECT_EQ(tk::get_video_page(), 1);
    EXPECT_EQ(row_trimmed(1, 1).substr(9, 16), "SELECTION SCREEN");
    const auto letters = make_entries({" - ", "DELTA", "BRAVO", "ALPHA", "CHARLIE"});
    run(letters, {key::kDown, key::meta_character(0xE1)});
    EXPECT_EQ(highlighted_line(), 2);
}

TEST_F(SelectionListTest, MousePressOnALinePicksItsEntry) {
    const auto entries = numbered_entries(571);
    settings.mouse = 1;
    display = &platform::attach_headless({key::kPgDn});
    display->set_mouse_present(true);
    std::memset(result, 'x', sizeof result);
    // The press comes in after the key: the list takes keys first.
    display->mouse().presses[0] = 1;
    display->mouse().y = (5 - 1) * 8;
    EXPECT_EQ(tk::selection_screen(entries.data(), kTitle, result, kStride, 571, &settings), 28);
    EXPECT_STREQ(result, "ENTRY 028");
}

}  // namespace
