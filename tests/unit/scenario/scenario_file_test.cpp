/*
 * Exercises finding, opening and reading the scenario database. The opener looks in the current
 * directory, so the fixture moves the process into a game directory of its own for each test.
 * Files are produced by ScenarioBuilder with names that tell the items apart, and the tests then
 * read them back by item number or in sequence. Missing files, directories in place of files and
 * files cut short are covered as well.
 */
#include "common/scenario_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/scenario_builder.h"

namespace vd {
namespace {

using test_support::GameDirectory;
using test_support::make_item_record;
using test_support::ScenarioBuilder;

// Runs the body with the game directory as the current directory.
class InGameDirectory : public ::testing::Test {
  protected:
    void SetUp() override {
        // Must be remembered before the change of directory, since TearDown returns to it.
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(game_.path());
    }
    // Runs before game_ is destroyed, so the process has left the directory by then.
    void TearDown() override { std::filesystem::current_path(previous_); }

    GameDirectory game_;
    std::filesystem::path previous_;
};

// Gives each item its own name, so a read from a wrong offset shows which record it hit.
ScenarioBuilder numbered_items() {
    ScenarioBuilder builder;
    for (int n = 0; n < kItemCount; ++n) {
        builder.set(n, make_item_record("Item " + std::to_string(n)));
    }
    return builder;
}

std::string name_in(std::FILE* stream) {
    ScenarioItemRecord record{};
    // A failed read becomes a text that matches no expected name, so the comparison in the calling
    // test reports it.
    if (!read_item_record(stream, 0, record)) return "(unreadable)";
    return item_name(record);
}

// On failure the caller's string must keep its old content.
TEST_F(InGameDirectory, NoFileOpensNothing) {
    std::string opened = "untouched";
    EXPECT_EQ(open_scenario_file(&opened), nullptr);
    EXPECT_EQ(opened, "untouched");
}

TEST_F(InGameDirectory, ChoosesDbsOverGoldAndMatchesAnyCase) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> files;  // file name, name of item 0
        const char* expected_item;
        const char* expected_name;
    };
    // DBS wins over GLD whichever was written first. The reported name is the upper-case one, even
    // when the file on disk is spelled "scenario.dbs".
    const Case cases[] = {
        {{{"SCENARIO.DBS", "dbs"}}, "dbs", "SCENARIO.DBS"},
        {{{"SCENARIO.GLD", "gld"}}, "gld", "SCENARIO.GLD"},
        {{{"SCENARIO.GLD", "gld"}, {"SCENARIO.DBS", "dbs"}}, "dbs", "SCENARIO.DBS"},
        {{{"scenario.dbs", "lower"}}, "lower", "SCENARIO.DBS"},
        {{{"Scenario.Gld", "mixed"}}, "mixed", "SCENARIO.GLD"},
        {{{"scenario.gld", "gld"}, {"Scenario.dbs", "dbs"}}, "dbs", "SCENARIO.DBS"},
    };
    for (const auto& c : cases) {
        // Empties the directory between cases; a DBS file left by an earlier case would win over
        // the GLD file of the next.
        for (const auto& entry : std::filesystem::directory_iterator(".")) {
            std::filesystem::remove_all(entry.path());
        }
        for (auto [file, item] : c.files)
            ScenarioBuilder().set(0, make_item_record(item)).write(file);
        std::string opened;
        std::FILE* stream = open_scenario_file(&opened);
        ASSERT_NE(stream, nullptr) << c.expected_item;
        EXPECT_EQ(name_in(stream), c.expected_item);
        EXPECT_EQ(opened, c.expected_name);
        std::fclose(stream);
    }
}

// On Linux fopen can succeed on a directory and only the reads fail, so a successful open is not
// enough to accept a name. The search has to go on to the GLD file.
TEST_F(InGameDirectory, ADirectoryNamedLikeTheDatabaseIsPassedOver) {
    std::filesystem::create_directory("SCENARIO.DBS");
    EXPECT_EQ(open_scenario_file(), nullptr);
    ScenarioBuilder().set(0, make_item_record("gold")).write("SCENARIO.GLD");
    std::FILE* stream = open_scenario_file();
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(name_in(stream), "gold");
    std::fclose(stream);
}

TEST_F(InGameDirectory, RecordsSitAtTheirOffsetsAndReadInOrder) {
    numbered_items().write("SCENARIO.DBS");
    std::FILE* stream = open_scenario_file();
    ASSERT_NE(stream, nullptr);
    ScenarioItemRecord record{};
    // Jumping back and forth shows that each read finds its own position and does not depend on
    // the one before.
    for (int n : {570, 0, 311, 1}) {
        ASSERT_TRUE(read_item_record(stream, n, record));
        EXPECT_EQ(item_name(record), "Item " + std::to_string(n));
    }
    // The reads above left the stream behind item 1, so the sequential pass needs the position set
    // back to item 0.
    rewind_item_area(stream);
    for (int n = 0; n < kItemCount; ++n) {
        ASSERT_EQ(read_next_item_record(stream, record), kItemRecordSize);
        ASSERT_EQ(item_name(record), "Item " + std::to_string(n));
    }
    EXPECT_EQ(read_next_item_record(stream, record), 0u);  // nothing after item 570 is read
    EXPECT_FALSE(read_item_record(stream, 571, record));
    EXPECT_FALSE(read_item_record(stream, -1, record));
    std::fclose(stream);
}

TEST_F(InGameDirectory, ShortFileFailsFromTheFirstIncompleteRecord) {
    // The second argument limits the file length. One byte short of the area's end leaves item 570
    // with 71 of its 72 bytes, while item 569 is still whole.
    numbered_items().write("SCENARIO.DBS", kItemAreaEnd - 1);
    std::FILE* stream = open_scenario_file();
    ASSERT_NE(stream, nullptr);
    ScenarioItemRecord record{};
    EXPECT_TRUE(read_item_record(stream, 569, record));
    EXPECT_FALSE(read_item_record(stream, 570, record));
    rewind_item_area(stream);
    for (int n = 0; n < 570; ++n) ASSERT_EQ(read_next_item_record(stream, record), 72u);
    // The sequential read returns the number of bytes it got, so a caller must compare it with the
    // record size to notice a partial record.
    EXPECT_EQ(read_next_item_record(stream, record), 71u);
    std::fclose(stream);

    // Only 10 bytes of item 0 remain, so even the first record is incomplete.
    numbered_items().write("SCENARIO.DBS", kItemAreaStart + 10);
    stream = open_scenario_file();
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(read_item_record(stream, 0, record));
    rewind_item_area(stream);
    EXPECT_EQ(read_next_item_record(stream, record), 10u);
    std::fclose(stream);
}

}  // namespace
}  // namespace vd
