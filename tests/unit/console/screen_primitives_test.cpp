// Cell primitives: frames, runs, strings on pages, saved rectangles, page
// copies, hidden-page clears and scrolling.
#include "toolkit/screen_primitives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/console.h"
#include "platform/headless_display.h"
#include "platform/video_memory.h"

namespace {

using platform::attr_at;
using platform::char_at;
using platform::row_text;
using platform::VideoMemory;

// Returns a copy of the page, so a snapshot taken before an operation stays unchanged while video
// memory is written.
std::vector<std::uint8_t> page_bytes(int page) {
    const std::uint8_t* p = platform::video().page(page);
    return {p, p + VideoMemory::kPageBytes};
}

// Fills both pages with the same pattern on a fresh headless display. Letters repeat every 26
// cells and attributes every 127, so a pair would recur only after 26 * 127 = 3302 cells, more
// than the 2000 on a page.
class ScreenPrimitives : public testing::Test {
  protected:
    void SetUp() override {
        display_ = &platform::attach_headless();
        // Every cell different, so that a misplaced copy shows.
        for (int page = 0; page < 2; ++page) {
            for (int i = 0; i < 2000; ++i) {
                platform::video().page(page)[i * 2] = static_cast<std::uint8_t>('A' + i % 26);
                platform::video().page(page)[i * 2 + 1] = static_cast<std::uint8_t>(i % 127);
            }
        }
    }
    void TearDown() override { con::detach_display(); }

    platform::HeadlessDisplay* display_ = nullptr;
};

TEST_F(ScreenPrimitives, FrameOccupiesItsRectangleAndLeavesTheInside) {
    const std::string inside = row_text(10, 6, 65);
    // The arguments are left, top, right, bottom, then text colour and background. Columns 5 to 66
    // are 62 cells, so 60 line characters stand between the corners, and background 12 is reduced
    // to 4, giving 0x4E.
    tk::draw_box(5, 9, 66, 11, 14, 12);
    EXPECT_EQ(row_text(9, 5, 66), "\xDA" + std::string(60, '\xC4') + "\xBF");
    EXPECT_EQ(char_at(5, 10), '\xB3');
    EXPECT_EQ(char_at(66, 10), '\xB3');
    EXPECT_EQ(row_text(10, 6, 65), inside);
    EXPECT_EQ(row_text(11, 5, 66), "\xC0" + std::string(60, '\xC4') + "\xD9");
    for (auto [col, row] : {std::pair{5, 9}, {40, 9}, {66, 10}, {66, 11}}) {
        EXPECT_EQ(attr_at(col, row), 0x4E) << col << "," << row;
    }
    // The pattern holds only letters, so a bar in either neighbouring column could come only from
    // the frame.
    EXPECT_NE(char_at(4, 10), '\xB3');
    EXPECT_NE(char_at(67, 10), '\xB3');
    // Drawing a frame also moves the cursor kept in video memory.
    EXPECT_EQ(platform::video().cursor_column, 65);
    EXPECT_EQ(platform::video().cursor_row, 10);
}

TEST_F(ScreenPrimitives, CellRunStartsAtTheCursorAndLeavesItThere) {
    const auto before = page_bytes(0);
    con::goto_xy(10, 3);
    tk::write_cell_run('*', 0, 15, 1);
    EXPECT_EQ(page_bytes(0), before) << "a count of 0 writes nothing";

    tk::write_cell_run('*', 4, 15, 9);
    // Columns 9 and 14 border the run of four and must keep their old characters. Row 3, column 9
    // is cell 2 * 80 + 8, at two bytes a cell.
    EXPECT_EQ(row_text(3, 9, 14), std::string(1, before[(2 * 80 + 8) * 2]) + "****" +
                                      std::string(1, before[(2 * 80 + 13) * 2]));
    // Background 9 is reduced to 1, so white on it gives 0x1F.
    EXPECT_EQ(attr_at(13, 3), 0x1F);
    EXPECT_EQ(con::where_x(), 10);
    EXPECT_EQ(con::where_y(), 3);
}

TEST_F(ScreenPrimitives, StringGoesToTheGivenPageInTheConsoleAttribute) {
    const auto shown = page_bytes(0);
    con::text_colour(14);
    con::text_background(4);
    con::goto_xy(1, 1);
    // Takes column, row, text and page. The colours come from the console's current attribute,
    // while the console cursor stays where it was.
    tk::put_string_page(7, 2, "hidden", 1);
    EXPECT_EQ(page_bytes(0), shown);
    EXPECT_EQ(row_text(2, 7, 12, 1), "hidden");
    EXPECT_EQ(attr_at(7, 2, 1), 0x4E);
    EXPECT_EQ(con::where_x(), 1);
}

TEST_F(ScreenPrimitives, SavedRectangleComesBackExactly) {
    // 62 columns by 3 rows at two bytes a cell make 372.
    EXPECT_EQ(tk::screen_area_bytes(5, 9, 66, 11), 372);
    const auto before = page_bytes(0);
    // Eight extra bytes of 0xEE stand guard behind the area to show a save that runs too far.
    std::vector<std::uint8_t> buffer(372 + 8, 0xEE);
    tk::save_screen_area(buffer.data(), 5, 9, 66, 11);
    EXPECT_TRUE(std::all_of(buffer.begin() + 372, buffer.end(), [](auto b) { return b == 0xEE; }))
        << "the save writes exactly its size";
    EXPECT_EQ(buffer[0], before[(8 * 80 + 4) * 2]);
    EXPECT_EQ(buffer[1], before[(8 * 80 + 4) * 2 + 1]);
    // One saved row takes 62 * 2 = 124 bytes, so the second row starts there without a gap.
    EXPECT_EQ(buffer[124], before[(9 * 80 + 4) * 2]) << "rows follow each other in the buffer";

    // Overwrites and then blanks the whole screen, so the old cells can come only from the buffer.
    tk::draw_box(1, 1, 80, 25, 15, 4);
    con::set_window(1, 1, 80, 25);
    con::clear();
    tk::restore_screen_area(buffer.data(), 5, 9, 66, 11);
    for (int row = 9; row <= 11; ++row) {
        for (int col = 5; col <= 66; ++col) {
            const int at = ((row - 1) * 80 + col - 1) * 2;
            ASSERT_EQ(char_at(col, row), static_cast<char>(before[at])) << col << "," << row;
            ASSERT_EQ(attr_at(col, row), before[at + 1]) << col << "," << row;
        }
    }
    EXPECT_EQ(char_at(4, 10), ' ') << "outside the rectangle nothing is restored";
}

TEST_F(ScreenPrimitives, PageCopiesBringTheWholeScreenBack) {
    const auto before = page_bytes(0);
    // The source page comes first, then the destination; the call below swaps them to bring the
    // screen back.
    tk::copy_video_page(0, 1);
    EXPECT_EQ(page_bytes(1), before);
    tk::draw_box(10, 10, 30, 20, 14, 0);
    con::clear();
    tk::copy_video_page(1, 0);
    EXPECT_EQ(page_bytes(0), before);
}

TEST_F(ScreenPrimitives, HiddenPageIsClearedWithoutBeingShown) {
    const auto shown = page_bytes(0);
    con::text_colour(15);
    con::text_background(1);
    // Kept for comparison, because clearing the hidden page must not present the screen. The
    // displayed page and the refresh flag must also read as before.
    const int presents = display_->presents();
    tk::clear_video_page(1);
    EXPECT_EQ(page_bytes(0), shown);
    EXPECT_EQ(tk::get_video_page(), 0);
    EXPECT_TRUE(platform::video().refresh_on);
    EXPECT_EQ(display_->presents(), presents);
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(platform::video().page(1)[i * 2], ' ');
        ASSERT_EQ(platform::video().page(1)[i * 2 + 1], 0x1F);
    }
}

TEST_F(ScreenPrimitives, DisplayedPageReceivesTheCellWrites) {
    tk::set_video_page(1);
    EXPECT_EQ(tk::get_video_page(), 1);
    const auto page0 = page_bytes(0);
    // draw_box takes no page argument and writes to the page on display, here page 1.
    tk::draw_box(1, 1, 3, 3, 7, 0);
    EXPECT_EQ(page_bytes(0), page0);
    EXPECT_EQ(char_at(1, 1, 1), '\xDA');
    tk::set_video_page(0);
}

TEST_F(ScreenPrimitives, ScrollingMovesTheRectangleAndBlanksTheIncomingLines) {
    const std::string row4 = row_text(4, 10, 20);
    const std::string row5 = row_text(5, 10, 20);
    const std::string left_of = row_text(3, 9, 9);

    // Direction 0 moves lines up and 1 moves them down. Then come the line count, text colour,
    // background, left, top, right and bottom. Row 5 becomes blank with attribute 0x47.
    tk::scroll_area(0, 1, 7, 4, 10, 3, 20, 5);
    EXPECT_EQ(row_text(3, 10, 20), row4);
    EXPECT_EQ(row_text(4, 10, 20), row5);
    EXPECT_EQ(row_text(5, 10, 20), std::string(11, ' '));
    EXPECT_EQ(attr_at(15, 5), 0x47);
    EXPECT_EQ(row_text(3, 9, 9), left_of);

    // Two lines down within three rows keeps only the top one: the original row 4, moved to row 3
    // by the first call, ends on row 5.
    tk::scroll_area(1, 2, 7, 0, 10, 3, 20, 5);
    EXPECT_EQ(row_text(3, 10, 20), std::string(11, ' '));
    EXPECT_EQ(row_text(4, 10, 20), std::string(11, ' '));
    EXPECT_EQ(row_text(5, 10, 20), row4);

    tk::scroll_area(0, 9, 7, 0, 10, 3, 20, 5);  // more lines than the rectangle: all blank
    EXPECT_EQ(row_text(5, 10, 20), std::string(11, ' '));
}

TEST_F(ScreenPrimitives, BeepIsOneToneOfAHundredMilliseconds) {
    tk::beep();
    EXPECT_EQ(display_->bells(), 1);
    // The display adds up the requested delays, so the tone's length can be checked here as a
    // total.
    EXPECT_EQ(display_->delays_ms(), 100);
}

TEST_F(ScreenPrimitives, WithoutAMouseDriverThereAreNoPressesAndPositionZero) {
    EXPECT_EQ(tk::mouse_reset(), 0);
    // Every status value from 0 to 4 reads zero, so callers need no separate path for a missing
    // mouse.
    for (int what = 0; what <= 4; ++what) EXPECT_EQ(tk::mouse_status(what), 0);
    EXPECT_EQ(tk::mouse_presses(0), 0);
    EXPECT_EQ(tk::mouse_releases(1), 0);
}

}  // namespace
