// The mouse, when the settings ask for it: one left press on an item chooses it.
#include <gtest/gtest.h>

#include <memory>

#include "menu_fixture.h"
#include "toolkit/menus.h"
#include "toolkit/screen_primitives.h"

namespace {

const char* const kItems[] = {"Load game", "Save it", "Quit now!!"};

// A headless display whose mouse acts once the menu is waiting: at the first
// test for a key it records a number of left presses at a text cell, with no
// key waiting yet.
class MouseDisplay : public platform::HeadlessDisplay {
  public:
    int presses = 0;
    int column = 1;
    int row = 1;
    bool pointer_shown = false;
    bool pointer_shown_while_waiting = false;

    bool key_ready() override {
        if (!acted_) {
            acted_ = true;
            pointer_shown_while_waiting = pointer_shown;
            mouse().presses[0] = presses;
            mouse().x = (column - 1) * 8;
            mouse().y = (row - 1) * 8;
            return false;
        }
        return HeadlessDisplay::key_ready();
    }
    void mouse_enable(bool on) override { pointer_shown = on; }

  private:
    bool acted_ = false;
};

class MenuMouseTest : public MenuScreenTest {
  protected:
    MouseDisplay* mouse = nullptr;

    void SetUp() override {
        MenuScreenTest::SetUp();
        platform::video().clear();
        con::reset();
        auto owned = std::make_unique<MouseDisplay>();
        owned->set_mouse_present(true);
        mouse = owned.get();
        display = owned.get();
        con::attach_display(std::move(owned));
        fill_pattern();
        tk::mouse_reset();
        tk::mouse_cursor(0);
        settings.mouse = 1;
    }

    void press(int count, int column, int row) {
        mouse->presses = count;
        mouse->column = column;
        mouse->row = row;
    }
};

TEST_F(MenuMouseTest, OnePressOnAnItemChoosesIt) {
    // Titled menu: items on rows 12..14, inside columns 34..46.
    const struct { int column, row, chosen; } cases[] = {{34, 14, 2}, {46, 13, 1}, {40, 12, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        SetUp();
        press(1, c.column, c.row);
        keys({key::kEnter});  // a fallback, so that a missed press cannot hang the test
        EXPECT_EQ(tk::showmenu("Main Options", kItems, nullptr, 3, &settings), c.chosen);
        EXPECT_TRUE(mouse->pointer_shown_while_waiting);
        EXPECT_TRUE(mouse->pointer_shown) << "the pointer is shown again afterwards";
    }
}

TEST_F(MenuMouseTest, PressesThatChooseNothing) {
    const struct {
        const char* name;
        int presses, column, row;
    } cases[] = {
        {"on the title", 1, 36, 10},    {"on the separator", 1, 36, 11},
        {"on the frame", 1, 33, 13},    {"past the frame", 1, 48, 13},
        {"below the items", 1, 36, 15}, {"a double press", 2, 36, 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        press(c.presses, c.column, c.row);
        keys({key::kEnter});
        EXPECT_EQ(tk::showmenu("Main Options", kItems, nullptr, 3, &settings), 0);
    }
}

TEST_F(MenuMouseTest, ChooseOneMapsRowsToItsItems) {
    // Untitled: items on rows 10..12.
    press(1, 37, 11);
    keys({key::kEnter});
    EXPECT_EQ(tk::choose_one(kItems, nullptr, 3, &settings), 1);
}

TEST_F(MenuMouseTest, HotkeyMenuTakesPressesToo) {
    const std::uint16_t codes[] = {'L', 'S', 'Q'};
    press(1, 36, 14);
    keys({'L'});
    EXPECT_EQ(tk::showmenu_hotkey("Main Options", kItems, nullptr, codes, 3, &settings), 2);
}

TEST_F(MenuMouseTest, PressMadeBeforeTheMenuOpenedIsIgnored) {
    mouse->mouse().presses[0] = 1;
    mouse->mouse().y = 13 * 8;  // row 14, the third item
    mouse->mouse().x = 36 * 8;
    keys({key::kEnter});
    EXPECT_EQ(tk::showmenu("Main Options", kItems, nullptr, 3, &settings), 0);
}

TEST_F(MenuMouseTest, MouseIsIgnoredUnlessTheSettingsAskForIt) {
    settings.mouse = 0;
    press(1, 34, 14);
    keys({key::kEnter});
    EXPECT_EQ(tk::showmenu("Main Options", kItems, nullptr, 3, &settings), 0);
}

}  // namespace
