// The terminal library is loaded only when the editor takes the screen. With
// the library unloadable, every run that draws no screen gives the same
// output, status and files as with it, and the editor says why it cannot start
// and leaves the save as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/harness/tmux_session.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_files.h"

namespace {

namespace fs = std::filesystem;
using vd::test_support::Bytes;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
    std::map<std::string, Bytes> files;
};

std::string text_of(const fs::path& path) {
    const Bytes b = vd::test_support::read_bytes(path);
    return std::string(b.begin(), b.end());
}

class TerminalLibraryTest : public ::testing::Test {
  protected:
    // The sample game afresh: the save, a second save for the listing, the
    // scenario database.
    void lay_out_sample() {
        for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
        for (const char* name : {"SAVEGAME.DBS", "PARTY4.DBS", "SCENARIO.DBS"}) {
            fs::copy_file(fs::path(VELDRIN_SAMPLE_DIR) / name, dir / name);
        }
    }

    // A folder that comes first in the library path and holds, by the
    // terminal library's name, an empty file: the loader finds it and fails.
    std::string broken_library_folder() {
        const fs::path folder = streams.path() / "broken";
        fs::create_directories(folder);
        vd::test_support::write_bytes(folder / CURSES_LIBRARY_NAME, {});
        return folder.string();
    }

    // Runs `argv` in the sample's folder, standard input empty, the streams
    // through files outside it; with `library_path`, that as LD_LIBRARY_PATH.
    Outcome run(const std::vector<std::string>& argv, const std::string& library_path = "") {
        lay_out_sample();
        const fs::path out = streams.path() / "out", err = streams.path() / "err";
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        const pid_t pid = vd::test_support::spawn_in(dir, "/dev/null", out, err, [&] {
            if (!library_path.empty()) ::setenv("LD_LIBRARY_PATH", library_path.c_str(), 1);
            ::execv(args[0], args.data());
        });
        int status = 0;
        ::waitpid(pid, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), text_of(out),
                text_of(err), vd::test_support::files_in(dir)};
    }

    vd::test_support::TempDir temp{"vd-curses"};
    vd::test_support::TempDir streams{"vd-curses-out"};
    fs::path dir = temp.path();
};

TEST_F(TerminalLibraryTest, RunsThatDrawNoScreenAreTheSameWithoutIt) {
    const std::vector<std::vector<std::string>> runs = {
        {VELDRIN_BINARY, "SAVEGAME.DBS", "/ALL"},
        {VELDRIN_BINARY, "SAVEGAME.DBS", "/HEAL", "/ONLY=2"},
        {VELDRIN_BINARY, "*.DBS", "/P"},
        {VELDRIN_BINARY, "--show", "SAVEGAME.DBS", "1"},
        {VELDRIN_BINARY, "--diff", "SAVEGAME.DBS", "PARTY4.DBS"},
        {VELDRIN_BINARY, "--set", "SAVEGAME.DBS", "1", "gold=1234"},
        {VELDRIN_BINARY, "--version"},
        {TALLYMAR_BINARY},
    };
    for (const auto& argv : runs) {
        std::string name;
        for (const std::string& a : argv) name += fs::path(a).filename().string() + " ";
        SCOPED_TRACE(name);
        const Outcome with = run(argv);
        const Outcome without = run(argv, broken_library_folder());
        EXPECT_EQ(without.status, with.status);
        EXPECT_EQ(without.out, with.out);
        EXPECT_EQ(without.err, with.err);
        EXPECT_TRUE(without.files == with.files) << "the files differ";
        EXPECT_FALSE(with.out.empty() && with.files.size() == 3)
            << "the run did nothing to compare";
    }
}

// In a terminal, as a user starts it: one line on standard error, status 1,
// the folder as it was.
TEST_F(TerminalLibraryTest, TheEditorSaysWhichLibraryAndWhyAndLeavesTheSave) {
    const struct {
        std::string library_path;
        std::string reason;
    } cases[] = {
        {broken_library_folder(), "file too short"},
        {NO_FUNCTIONS_DIR, "undefined symbol: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        lay_out_sample();
        const std::map<std::string, Bytes> before = vd::test_support::files_in(dir);
        const std::string command = "LD_LIBRARY_PATH=" + c.library_path + " " + VELDRIN_BINARY +
                                    " SAVEGAME.DBS; echo status=$?; sleep 60";
        e2e::TmuxSession s(command, dir.string(), 160);  // the line unbroken
        ASSERT_TRUE(s.wait_for_text("status=")) << s.capture();
        const std::string pane = s.capture();
        const std::string line =
            std::string("veldrin: cannot load the terminal library ") + CURSES_LIBRARY_NAME + ": ";
        EXPECT_EQ(pane.rfind(line + c.reason, 0), 0u) << pane;
        EXPECT_NE(pane.find("\nstatus=1"), std::string::npos) << pane;
        EXPECT_TRUE(vd::test_support::files_in(dir) == before) << "the editor changed the folder";
    }
}

}  // namespace
