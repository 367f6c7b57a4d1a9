// Finding an item by name in the full catalogue's item list, in a real
// terminal: the letters of a name's beginning typed at once, and the filter
// (narrow, move, pick; no match; Esc back to the whole list with the
// highlight where it was). What was picked is read back from the inventory.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "model/item_catalogue.h"
#include "tests/e2e/harness/tmux_session.h"
#include "tests/support/temp_files.h"
#include "tests/support/wait_for.h"

namespace {

namespace fs = std::filesystem;
using vd::test_support::TempDir;

std::string upper(std::string_view text) {
    std::string s(text);
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A row's name: up to its first two blanks in a row.
std::string name_of(int item) {
    const std::string_view row = vd::catalogue_row(item);
    return std::string(row.substr(0, std::min(row.find("  "), row.size())));
}

int first_beginning_with(const std::string& prefix) {
    for (int n = 1; n < vd::kCatalogueRowCount; ++n) {
        if (upper(name_of(n)).rfind(upper(prefix), 0) == 0) return n;
    }
    return -1;
}

int letter_target(char letter) {
    for (int n = 1; n < vd::kCatalogueRowCount; ++n) {
        if (static_cast<unsigned char>(vd::catalogue_row(n)[0]) >= letter) return n;
    }
    return vd::kCatalogueRowCount;
}

std::vector<int> names_holding(const std::string& text) {
    std::vector<int> found;
    for (int n = 0; n < vd::kCatalogueRowCount; ++n) {
        if (upper(name_of(n)).find(upper(text)) != std::string::npos) found.push_back(n);
    }
    return found;
}

class ItemSearch : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"SAVEGAME.DBS", "SCENARIO.DBS"}) {
            fs::copy_file(fs::path(VELDRIN_SAMPLE_DIR) / name, dir.path() / name);
        }
    }

    // The editor on slot 1's inventory, the item list open for entry 1.
    void open_item_list(e2e::TmuxSession& s) {
        ASSERT_TRUE(s.wait_for_text("What is the save file?")) << s.capture();
        s.send_keys({"Enter"});
        ASSERT_TRUE(s.wait_for_text("F1 - Change Position")) << s.capture();
        s.send_text("1");
        ASSERT_TRUE(s.wait_for_text("STRENGTH")) << s.capture();
        s.send_keys({"Tab"});
        ASSERT_TRUE(s.wait_for_text("Current Item Breakdown:")) << s.capture();
        s.send_keys({"C-l"});
        ASSERT_TRUE(s.wait_for_text("Select which item you would like to insert")) << s.capture();
    }

    // Enter in the list, then the number entry 1 holds on the inventory screen.
    void expect_picked(e2e::TmuxSession& s, int item) {
        s.send_keys({"Enter"});
        ASSERT_TRUE(s.wait_for_gone("Select which item you would like to insert")) << s.capture();
        ASSERT_TRUE(s.wait_for_text("1 : " + std::to_string(item) + " "))
            << "expected item " << item << "\n"
            << s.capture();
    }

    void leave(e2e::TmuxSession& s) {
        s.send_keys({"Escape"});
        ASSERT_TRUE(s.wait_for_text("STRENGTH")) << s.capture();
        s.send_keys({"Escape"});
        ASSERT_TRUE(s.wait_for_text("F1 - Change Position")) << s.capture();
        s.send_keys({"Escape"});
        ASSERT_TRUE(s.wait_for_exit()) << s.capture();
        EXPECT_EQ(s.exit_status(), 0);
    }

    // The list line drawn in the highlight colours (yellow on black; the
    // others are white on blue), without its two leading blanks.
    std::string highlighted(e2e::TmuxSession& s) {
        const int blue = e2e::terminal_colour(1);
        std::string found = "(none)";
        for (int row = 1; row <= 24; ++row) {
            if (s.cell(1, row).bg == blue) continue;
            std::string text = s.row(row);
            while (!text.empty() && text.back() == ' ') text.pop_back();
            found = text.size() > 2 ? text.substr(2) : text;
        }
        return found;
    }

    // The highlight may follow the text by a frame: a bounded poll.
    void expect_highlighted(e2e::TmuxSession& s, const std::string& row) {
        for (int tries = 0; tries < 250 && highlighted(s) != row; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(highlighted(s), row) << s.capture();
    }

    TempDir dir{"vd_item_search"};
};

TEST_F(ItemSearch, TheBeginningOfANameTypedAtOnce) {
    const std::string prefix = "HAR";
    const int item = first_beginning_with(prefix);
    ASSERT_GT(item, 0);
    ASSERT_NE(item, letter_target('H')) << "H alone would find it: nothing shown";

    e2e::TmuxSession s(std::string(VELDRIN_BINARY) + " SAVEGAME.DBS", dir.path().string());
    open_item_list(s);
    s.send_text(prefix);
    ASSERT_TRUE(s.wait_for_text(vd::catalogue_row(item))) << s.capture();
    expect_highlighted(s, vd::catalogue_row(item));
    expect_picked(s, item);
    leave(s);
}

TEST_F(ItemSearch, FilterNarrowsMovesPicksAndGoesBack) {
    const std::vector<int> knives = names_holding("knife");
    ASSERT_GE(knives.size(), 4u);

    e2e::TmuxSession s(std::string(VELDRIN_BINARY) + " SAVEGAME.DBS", dir.path().string());
    open_item_list(s);

    // Somewhere in the whole list first: S, then a page on.
    const int kept = letter_target('S') + 24;
    ASSERT_LT(kept, vd::kCatalogueRowCount - 24);
    s.send_text("S");
    ASSERT_TRUE(s.wait_for_text(vd::catalogue_row(kept - 24))) << s.capture();
    s.send_keys({"PgDn"});
    ASSERT_TRUE(s.wait_for_text(vd::catalogue_row(kept))) << s.capture();
    expect_highlighted(s, vd::catalogue_row(kept));

    // No name holds the text: the list says so, Enter picks nothing.
    s.send_text("/zzq");
    ASSERT_TRUE(s.wait_for_text("No name contains \"zzq\"")) << s.capture();
    ASSERT_TRUE(s.wait_for_text("Filter: zzq_")) << s.capture();
    s.send_keys({"Enter"});
    // Esc: the whole list as it was, the highlight on the same item.
    s.send_keys({"Escape"});
    ASSERT_TRUE(s.wait_for_text("Select which item you would like to insert")) << s.capture();
    expect_highlighted(s, vd::catalogue_row(kept));
    EXPECT_NE(s.capture().find(vd::catalogue_row(kept + 1)), std::string::npos) << s.capture();

    // The knives alone, in list order; Down twice and Enter picks the third.
    s.send_text("/knife");
    ASSERT_TRUE(s.wait_for_text("Filter: knife_")) << s.capture();
    const std::string shown = s.capture();
    for (std::size_t i = 0; i < knives.size() && i < 24; ++i) {
        EXPECT_EQ(s.row(static_cast<int>(i) + 1).substr(2, name_of(knives[i]).size()),
                  name_of(knives[i]))
            << shown;
    }
    EXPECT_EQ(shown.find(vd::catalogue_row(kept)), std::string::npos) << shown;
    s.send_keys({"Down", "Down"});
    ASSERT_TRUE(s.wait_for_text(vd::catalogue_row(knives[2]))) << s.capture();
    expect_highlighted(s, vd::catalogue_row(knives[2]));
    expect_picked(s, knives[2]);
    leave(s);
}

}  // namespace
