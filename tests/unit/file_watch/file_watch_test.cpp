/*
 * Checks that a watch on one save file reports a change once, however the save is written, and
 * stays silent when a neighbour in the folder changes. Each case takes a fresh folder and watch,
 * waits through quiet, writes another file, then saves and waits twice: for the report, and for no
 * second one. All of this runs with inotify and without it, and the last test compares the
 * timeouts of the two ways.
 */
#include "platform/file_watch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/temp_files.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using vd::test_support::Bytes;
using vd::test_support::TempDir;
using vd::test_support::write_bytes;

struct Save {
    const char* how;
    std::function<void(const fs::path& save)> save;
};

const Save kSaves[] = {
    {"in place",
     [](const fs::path& save) {
         // This mode opens the existing file without emptying it, so only the first four bytes
         // change and the size stays 64.
         FILE* f = std::fopen(save.c_str(), "r+b");
         std::fputs("GAME", f);
         std::fclose(f);
     }},
    {"renamed over",
     [](const fs::path& save) {
         // The rename puts a different file under the watched name, so a watch tied to the old
         // file alone would miss it.
         write_bytes(save.string() + ".new", Bytes(64, 2));
         fs::rename(save.string() + ".new", save);
     }},
    {"deleted and created again",
     [](const fs::path& save) {
         fs::remove(save);
         write_bytes(save, Bytes(64, 3));
     }},
};

// Looking ten times a second keeps the test short; the rule is the same.
constexpr int kLookMs = 100;
// Four looks fit into this wait, so a false report has time to appear.
constexpr int kQuietMs = 400;

TEST(FileWatchTest, EveryKindOfSaveIsNoticedOnceAndOtherFilesNotAtAll) {
    for (const bool inotify : {true, false}) {
        for (const Save& s : kSaves) {
            TempDir dir;
            const fs::path save = dir / "GAME.DBS";
            write_bytes(save, Bytes(64, 1));
            FileWatch watch(save.string(), inotify, kLookMs);
            EXPECT_EQ(watch.uses_inotify(), inotify);
            EXPECT_FALSE(watch.wait(kQuietMs)) << "nothing happened yet";

            write_bytes(dir / "OTHER.DBS", Bytes(64, 9));
            EXPECT_FALSE(watch.wait(kQuietMs)) << "another file of the folder";

            s.save(save);
            EXPECT_TRUE(watch.wait(2000)) << s.how << (inotify ? " (inotify)" : " (looking)");
            EXPECT_FALSE(watch.wait(kQuietMs)) << s.how << ": reported once";
        }
    }
}

TEST(FileWatchTest, IdleWithInotifyItAsksForNoWakeUp) {
    TempDir dir;
    const fs::path save = dir / "GAME.DBS";
    write_bytes(save, Bytes(64, 1));
    FileWatch watch(save.string());
    ASSERT_TRUE(watch.uses_inotify());
    // To poll, a timeout of -1 means waiting without limit.
    EXPECT_EQ(watch.timeout_ms(monotonic_ms()), -1);
    FileWatch looking(save.string(), false);
    EXPECT_LE(looking.timeout_ms(monotonic_ms()), FileWatch::kPollMs);
}

}  // namespace
}  // namespace platform
