// A menu that cannot be shown prints why at the top-left corner, returns -1,
// draws nothing else and reads no key.
#include <gtest/gtest.h>

#include <string>

#include "menu_fixture.h"
#include "toolkit/menus.h"

namespace {

const char* const kItems[] = {"Load game", "Save it", "Quit now!!"};
const std::uint16_t kCodes[] = {'L', 'S', 'Q'};

enum class Kind { titled, hotkey, pick };

// Gives the three menu functions one signature, so a table row can name the function to test by
// its Kind. The hotkey kind passes kCodes, which holds three codes, so its count must not go above
// 3.
int open_menu(Kind kind, int count, tk::WindowSettings* settings,
              const char* const* items = kItems) {
    switch (kind) {
        case Kind::titled:
            return tk::showmenu("Main Options", items, nullptr, count, settings);
        case Kind::hotkey:
            return tk::showmenu_hotkey("Main Options", items, nullptr, kCodes, count, settings);
        case Kind::pick:
            return tk::choose_one(items, nullptr, count, settings);
    }
    // Reached only with a value outside the enum. It differs from -1, so it cannot pass for a menu
    // that failed to open.
    return -99;
}

class MenuFailureTest : public MenuScreenTest {
  protected:
    // The message on row 1 and the pattern everywhere else.
    void expect_only_message(const std::string& message) {
        EXPECT_EQ(platform::row_text(1, 1, static_cast<int>(message.size())), message);
        for (int row = 2; row <= 25; ++row) {
            for (int column = 1; column <= 80; ++column) {
                // ASSERT leaves the helper at the first wrong cell, so the screen is dumped once
                // and not for up to 1920 cells. The calling test still goes on to its next case.
                ASSERT_EQ(platform::char_at(column, row), pattern_char(column, row))
                    << "cell " << column << "," << row << "\n"
                    << platform::screen_dump();
            }
        }
    }
};

TEST_F(MenuFailureTest, HeapCannotSupplyTheSaveBuffer) {
    // The texts are compared letter for letter, spacing included, so a change of wording in the
    // menu code has to be repeated here.
    const struct {
        Kind kind;
        const char* message;
    } cases[] = {
        {Kind::titled, "Error allocating space in showmenu() usingfarmalloc"},
        {Kind::hotkey, "Error allocating space in showmenu_hotkey();"},
        {Kind::pick, "Error allocating space in choose_one() usingmalloc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        fill_pattern();
        // The Enter is bait: a menu that opened would consume it, so one key left proves that none
        // was read. The loop at the end drains it before the next case.
        keys({key::kEnter});
        tk::fail_heap_allocations(1);
        EXPECT_EQ(open_menu(c.kind, 3, &settings), -1);
        expect_only_message(c.message);
        EXPECT_EQ(display->keys_left(), 1u);
        while (display->keys_left() > 0) display->wait_key();
    }
}

TEST_F(MenuFailureTest, AllocatorCannotSupplyTheSaveBuffer) {
    // The arena is too small on purpose: 64 bytes against the 16 x 8 x 2 = 256 that the titled
    // menu saves.
    ASSERT_EQ(tk::objalloc_configure(64, 4), 0);
    ASSERT_EQ(tk::objalloc_init(), 0);
    const struct {
        Kind kind;
        const char* message;
    } cases[] = {
        {Kind::titled, "Error allocating space in showmenu() using objalloc"},
        {Kind::hotkey, "Error allocating space in showmenu_hotkey() using objalloc"},
        {Kind::pick, "Error allocating space in choose_one() using objalloc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        fill_pattern();
        EXPECT_EQ(open_menu(c.kind, 3, &settings), -1);
        expect_only_message(c.message);
        // The refused request must leave the arena whole and its structure intact, so the next
        // case starts from the same 64 bytes.
        EXPECT_EQ(tk::objalloc_free_bytes(), 64);
        EXPECT_EQ(tk::objalloc_check(), 0);
    }
}

TEST_F(MenuFailureTest, ActiveAllocatorSuppliesTheBufferAndGetsItBack) {
    ASSERT_EQ(tk::objalloc_init(), 0);
    tk::fail_heap_allocations(10);  // the heap must not be asked
    // The titled menu saves columns 33..48 and rows 9..16: 16 x 8 cells.
    open_and_stop([&] { open_menu(Kind::titled, 3, &settings); });
    EXPECT_EQ(tk::objalloc_free_bytes(), tk::kObjallocDefaultArena)
        << "given back even when the menu is left by an exception";

    // Taken before the menu opens, so the comparison after it closes shows that the saved cells
    // were put back.
    const std::vector<std::uint8_t> before = page0();
    // Down moves from item 0 to item 1 and Enter picks it, hence the result 1.
    keys({key::kDown, key::kEnter});
    EXPECT_EQ(open_menu(Kind::titled, 3, &settings), 1);
    EXPECT_EQ(page0(), before);
    EXPECT_EQ(tk::objalloc_free_bytes(), tk::kObjallocDefaultArena);
    // One handle below the total, not two, although the menu has been opened twice by now.
    EXPECT_EQ(tk::objalloc_free_handles(), tk::kObjallocDefaultHandles - 1);
}

TEST_F(MenuFailureTest, SaveBufferIsTheSizeOfTheSavedArea) {
    // An arena of exactly 16 x 8 x 2 bytes is enough for the titled menu; one less is not.
    for (const auto& [arena, result] : {std::pair{256, 0}, std::pair{255, -1}}) {
        SCOPED_TRACE(arena);
        // The second pass finds the allocator still running with the 256-byte arena, so it is shut
        // down before the new size is configured.
        tk::objalloc_shutdown();
        ASSERT_EQ(tk::objalloc_configure(arena, 4), 0);
        ASSERT_EQ(tk::objalloc_init(), 0);
        fill_pattern();
        // With 256 bytes Enter picks the first item, index 0. With 255 the menu returns -1 and the
        // key stays queued until the loop below removes it.
        keys({key::kEnter});
        EXPECT_EQ(open_menu(Kind::titled, 3, &settings), result);
        while (display->keys_left() > 0) display->wait_key();
    }
}

TEST_F(MenuFailureTest, MenusThatCannotBeShown) {
    const char* many[30];
    for (const char*& item : many) item = "An item";
    const char* const with_null[] = {"One", nullptr, "Three"};

    struct Case {
        const char* name;
        Kind kind;
        int count;
        const char* const* items;
        // Changes the default settings for one case; null keeps them. The lambdas in the table
        // capture nothing, so they convert to this plain function pointer.
        void (*adjust)(tk::WindowSettings*);
        const char* message;
    };
    // The limits are 80 columns and 25 rows. From column 75 the ten letters of "Quit now!!" would
    // reach column 84, and the eight rows of the titled menu from row 20 would reach row 27.
    const Case cases[] = {
        {"no items", Kind::titled, 0, kItems, nullptr, "Error in showmenu(): nothing to show"},
        {"negative count", Kind::pick, -3, kItems, nullptr,
         "Error in choose_one(): nothing to show"},
        {"no item array", Kind::hotkey, 3, nullptr, nullptr,
         "Error in showmenu_hotkey(): nothing to show"},
        {"taller than the screen", Kind::titled, 30, many, nullptr,
         "Error in showmenu(): the menu does not fit on the screen"},
        {"past the right edge", Kind::pick, 3, kItems,
         [](tk::WindowSettings* s) { s->menu_left_column = 75; },
         "Error in choose_one(): the menu does not fit on the screen"},
        {"below the bottom", Kind::titled, 3, kItems,
         [](tk::WindowSettings* s) { s->menu_top_row = 20; },
         "Error in showmenu(): the menu does not fit on the screen"},
        {"left of the screen", Kind::titled, 3, kItems,
         [](tk::WindowSettings* s) { s->menu_left_column = -4; },
         "Error in showmenu(): the menu does not fit on the screen"},
        {"settings larger than the screen", Kind::pick, 3, kItems,
         [](tk::WindowSettings* s) { s->screen_rows = 50; },
         "Error in choose_one(): the menu does not fit on the screen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Neighbouring cases expect the same text, so the old message must be wiped or it could
        // satisfy the next check.
        fill_pattern();
        // Undoes the previous case's adjustment, so it has to come before adjust is called.
        tk::default_window_settings(&settings);
        if (c.adjust != nullptr) c.adjust(&settings);
        EXPECT_EQ(open_menu(c.kind, c.count, &settings, c.items), -1);
        expect_only_message(c.message);
    }

    // Null settings and null hotkey codes are refused as well; only the return value is checked
    // here.
    EXPECT_EQ(tk::showmenu("T", kItems, nullptr, 3, nullptr), -1);
    EXPECT_EQ(tk::showmenu_hotkey("T", kItems, nullptr, nullptr, 3, &settings), -1);

    // A missing item text shows as an empty line rather than failing.
    tk::default_window_settings(&settings);
    // Down lands on the null entry at index 1 and Enter picks it, so an item without text can
    // still be chosen.
    keys({key::kDown, key::kEnter});
    EXPECT_EQ(open_menu(Kind::pick, 3, &settings, with_null), 1);
}

}  // namespace
