// The menus in a real terminal: the demonstration program driven through tmux.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/harness/tmux_session.h"

namespace {

std::vector<std::string> lines_of(const std::string& screen) {
    std::vector<std::string> lines;
    std::istringstream in(screen);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    lines.resize(std::max<std::size_t>(lines.size(), 25));
    return lines;
}

// Every row but the status line (24), which reports the last result.
void expect_same_screen_but_status(const std::string& before, const std::string& after) {
    std::vector<std::string> a = lines_of(before);
    std::vector<std::string> b = lines_of(after);
    for (int row = 0; row < 25; ++row) {
        if (row == 23) continue;
        EXPECT_EQ(a[row], b[row]) << "row " << row + 1 << "\n" << after;
    }
}

TEST(MenuDemo, MenusOpenChooseAndPutTheScreenBack) {
    e2e::TmuxSession s(MENU_DEMO_PATH, "/tmp", 80, 25);
    ASSERT_TRUE(s.wait_for_text("Last result: none")) << s.capture();
    const std::string idle = s.capture();

    // The titled menu, centred, with the first item's description at the bottom.
    s.send_keys({"Enter"});
    ASSERT_TRUE(s.wait_for_text("A hot-key menu: press R, G, B or C")) << s.capture();
    std::string menu = s.capture();
    EXPECT_NE(menu.find("│   Menu demonstration    │"), std::string::npos) << menu;
    EXPECT_NE(menu.find("├────"), std::string::npos) << menu;
    EXPECT_NE(menu.find("│Colour of the pattern"), std::string::npos) << menu;

    // Up wraps to the last item; Esc leaves the menu open where it was.
    s.send_keys({"Up"});
    ASSERT_TRUE(s.wait_for_text("Closes the menu and changes nothing")) << s.capture();
    s.send_keys({"Escape"});
    s.send_keys({"Down"});
    ASSERT_TRUE(s.wait_for_text("A hot-key menu: press R, G, B or C")) << s.capture();

    // The hot-key menu: a lower-case letter chooses.
    s.send_keys({"Enter"});
    ASSERT_TRUE(s.wait_for_text("G  Green")) << s.capture();
    s.send_text("g");
    ASSERT_TRUE(s.wait_for_text("showmenu returned 0, showmenu_hotkey returned 1")) << s.capture();
    expect_same_screen_but_status(idle, s.capture());

    // The pick list: Down twice from the start, then Enter.
    s.send_keys({"Enter"});
    ASSERT_TRUE(s.wait_for_text("A hot-key menu")) << s.capture();
    s.send_keys({"Down", "Enter"});
    ASSERT_TRUE(s.wait_for_text("Medium shade")) << s.capture();
    s.send_keys({"Down", "Down", "Enter"});
    ASSERT_TRUE(s.wait_for_text("showmenu returned 1, choose_one returned 2")) << s.capture();
    EXPECT_TRUE(s.wait_for_gone("Medium shade")) << s.capture();
    const std::vector<std::string> rows = lines_of(s.capture());
    EXPECT_EQ(rows[11].substr(0, 3 * 3), "▓▓▓") << s.capture();

    s.send_keys({"Escape"});
    ASSERT_TRUE(s.wait_for_exit()) << s.capture();
    EXPECT_EQ(s.exit_status(), 0);
}

// The 1-based cell where `text` starts on the pane, counting characters, not
// bytes; {0, 0} when it is not there.
std::pair<int, int> find_cell(const std::string& screen, const std::string& text) {
    const std::vector<std::string> rows = lines_of(screen);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::size_t at = rows[r].find(text);
        if (at == std::string::npos) continue;
        int column = 1;
        for (std::size_t i = 0; i < at; ++i) {
            if ((static_cast<unsigned char>(rows[r][i]) & 0xC0) != 0x80) ++column;
        }
        return {column, static_cast<int>(r) + 1};
    }
    return {0, 0};
}

// One click a session: each menu is reached by keys and chosen by the mouse,
// also where a larger terminal shows the screen in its middle.
TEST(MenuDemo, ALeftClickChoosesTheItemUnderIt) {
    const struct {
        std::vector<std::string> keys;  // after the first Enter
        const char* shown;              // text of the open menu
        const char* item;               // clicked
        const char* result;
        int columns = 80;
        int rows = 25;
    } cases[] = {
        {{}, "A hot-key menu: press R, G, B or C", "Nothing", "Last result: showmenu returned 2"},
        {{"Enter"}, "G  Green", "B  Blue", "showmenu returned 0, showmenu_hotkey returned 2"},
        {{},
         "A hot-key menu: press R, G, B or C",
         "Nothing",
         "Last result: showmenu returned 2",
         111,
         36},
        {{"Enter"},
         "G  Green",
         "B  Blue",
         "showmenu returned 0, showmenu_hotkey returned 2",
         97,
         30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " at " + std::to_string(c.columns) + "x" +
                     std::to_string(c.rows));
        e2e::TmuxSession s(std::string(MENU_DEMO_PATH) + " --mouse", "/tmp", c.columns, c.rows);
        ASSERT_TRUE(s.wait_for_text("Last result: none")) << s.capture();
        s.send_keys({"Enter"});
        for (const std::string& key : c.keys) {
            ASSERT_TRUE(s.wait_for_text("A hot-key menu: press R, G, B or C")) << s.capture();
            s.send_keys({key});
        }
        ASSERT_TRUE(s.wait_for_text(c.shown)) << s.capture();
        ASSERT_TRUE(s.mouse_reporting()) << "the menu does not take the mouse";
        const auto [column, row] = find_cell(s.capture(), c.item);
        ASSERT_GT(row, 0) << s.capture();
        s.click(column + 1, row);
        ASSERT_TRUE(s.wait_for_text(c.result)) << s.capture();
        s.send_keys({"Escape"});
        ASSERT_TRUE(s.wait_for_exit()) << s.capture();
        EXPECT_EQ(s.exit_status(), 0);
    }
}

}  // namespace
