/*
 * Checks the history of whole-file states kept for a save: keep_state adds bytes as a numbered
 * state in a folder of the save's own, kept_states lists them newest first, and read_kept_state
 * gives the bytes back. The bytes are handed over directly, so no save file has to exist. Each
 * test, or each case in the size test, starts from an empty temporary directory, because numbering
 * and dropping depend on what was kept before.
 */
#include "model/save_history.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_files.h"

namespace vd {
namespace {

namespace fs = std::filesystem;
using test_support::Bytes;
using test_support::TempDir;

Bytes state(std::size_t size, std::uint8_t fill) {
    return Bytes(size, fill);
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value.
std::vector<Bytes> contents(const std::string& save) {
    std::vector<Bytes> all;
    for (const KeptState& s : kept_states(save)) {
        Bytes bytes;
        std::string error;
        EXPECT_TRUE(read_kept_state(s, &bytes, &error)) << error;
        all.push_back(bytes);
    }
    return all;
}

TEST(SaveHistoryTest, KeepsEachNewStateNewestFirstAndNotTheSameTwiceInARow) {
    TempDir dir;
    const std::string save = dir / "GAME.DBS";
    std::string error;
    EXPECT_TRUE(kept_states(save).empty());
    EXPECT_EQ(keep_state(save, state(100, 1), &error), KeepResult::kKept) << error;
    EXPECT_EQ(keep_state(save, state(100, 1), &error), KeepResult::kAlreadyKept);
    EXPECT_EQ(keep_state(save, state(100, 2), &error), KeepResult::kKept) << error;
    // Only the newest state is compared, so bytes equal to an older one are kept again. This is
    // number 3: the repeat refused above used up no number.
    EXPECT_EQ(keep_state(save, state(100, 1), &error), KeepResult::kKept) << error;
    EXPECT_EQ(contents(save), (std::vector<Bytes>{state(100, 1), state(100, 2), state(100, 1)}));
    const std::vector<KeptState> states = kept_states(save);
    EXPECT_EQ(states[0].number, 3u);
    EXPECT_EQ(fs::path(states[0].path).parent_path(), fs::path(history_folder(save)));
    // No temporary is left beside the states, and others cannot change them.
    for (const auto& entry : fs::directory_iterator(history_folder(save))) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos);
        EXPECT_EQ(fs::status(entry).permissions() & fs::perms::others_write, fs::perms::none);
    }
}

TEST(SaveHistoryTest, DropsTheOldestPastTheCountAndTheSizeButKeepsTheNewestTwenty) {
    struct Case {
        std::size_t states;
        std::size_t size;
        std::size_t kept;
    };
    // Thirty states of 2.6 MB show the minimum winning over the size: only 19 fit in 50 MB, yet 20
    // stay.
    for (const Case& c : {Case{kKeptAtMost + 5, 16, kKeptAtMost},
                          Case{60, 1'000'000, 50},               // 50 MB hold fifty of them
                          Case{30, 2'600'000, kKeptAtLeast}}) {  // but never fewer than 20
        TempDir dir;
        const std::string save = dir / "GAME.DBS";
        std::string error;
        for (std::size_t i = 0; i < c.states; ++i) {
            Bytes bytes(c.size, 0);
            // The index in two bytes makes each state differ from the one before, even past 255;
            // equal neighbours would be reported as already kept.
            bytes[0] = static_cast<std::uint8_t>(i);
            bytes[1] = static_cast<std::uint8_t>(i >> 8);
            ASSERT_EQ(keep_state(save, bytes, &error), KeepResult::kKept) << error;
        }
        const std::vector<KeptState> states = kept_states(save);
        ASSERT_EQ(states.size(), c.kept) << c.states << " states of " << c.size;
        EXPECT_EQ(states.front().number, c.states);
        // Numbers start at 1 and are not reused after a drop: of 60 states with 50 kept, the
        // oldest left is 11.
        EXPECT_EQ(states.back().number, c.states - states.size() + 1);
    }
}

TEST(SaveHistoryTest, AFolderOrStateNotOfTheUsersOwnIsNotTrusted) {
    TempDir dir;
    const std::string save = dir / "GAME.DBS";
    std::string error;
    ASSERT_EQ(keep_state(save, state(10, 1), &error), KeepResult::kKept) << error;
    const std::string first = kept_states(save).front().path;

    // A hard link to a state is no state: another name could change it.
    fs::create_hard_link(first, dir / "elsewhere");
    EXPECT_TRUE(kept_states(save).empty());
    fs::remove(dir / "elsewhere");
    // The state counts again once its second name is gone; it was passed over, not deleted.
    EXPECT_EQ(kept_states(save).size(), 1u);

    // A folder others may write to is refused, and nothing is written into it.
    fs::permissions(history_folder(save), fs::perms::others_write, fs::perm_options::add);
    EXPECT_TRUE(kept_states(save, &error).empty());
    EXPECT_NE(error.find("other users"), std::string::npos) << error;
    EXPECT_EQ(keep_state(save, state(10, 2), &error), KeepResult::kFailed);
    // Put back so that the final count can read the folder again.
    fs::permissions(history_folder(save), fs::perms::others_write, fs::perm_options::remove);

    // A link in the folder's place is refused too.
    const std::string other = dir / "OTHER.DBS";
    // The link leads to a folder that is accepted under its own name, so it is the link itself
    // that is refused.
    fs::create_directory_symlink(history_folder(save), history_folder(other));
    EXPECT_EQ(keep_state(other, state(10, 3), &error), KeepResult::kFailed);
    EXPECT_NE(error.find("not a folder"), std::string::npos) << error;
    // Still one state, so neither failed call wrote anything into the folder.
    EXPECT_EQ(kept_states(save).size(), 1u);
}

}  // namespace
}  // namespace vd
