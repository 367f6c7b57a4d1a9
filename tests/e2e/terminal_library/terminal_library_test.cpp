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

    // Runs `argv` in the sample's folder, standard input empty, the streams
    // through files outside it; with `hidden`, the terminal library unloadable.
    Outcome run(const std::vector<std::string>& argv, bool hidden) {
        lay_out_sample();
        const fs::path out = streams.path() / "out", err = streams.path() / "err";
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int in_fd = ::open("/dev/null", O_RDONLY);
            const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (in_fd < 0 || out_fd < 0 || err_fd < 0 || ::chdir(dir.c_str()) != 0) ::_exit(127);
            ::dup2(in_fd, 0);
            ::dup2(out_fd, 1);
            ::dup2(err_fd, 2);
            if (hidden) ::setenv("LD_AUDIT", NO_CURSES_AUDIT, 1);
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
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
        const Outcome with = run(argv, false);
        const Outcome without = run(argv, true);
        EXPECT_EQ(without.status, with.status);
        EXPECT_EQ(without.out, with.out);
        EXPECT_EQ(without.err, with.err);
        EXPECT_TRUE(without.files == with.files) << "the files differ";
        EXPECT_FALSE(with.out.empty() && with.files.size() == 3)
            << "the run did nothing to compare";
    }
}

TEST_F(TerminalLibraryTest, TheEditorSaysWhichLibraryAndWhyAndLeavesTheSave) {
    lay_out_sample();
    const std::map<std::string, Bytes> before = vd::test_support::files_in(dir);
    const std::string command = std::string("LD_AUDIT=") + NO_CURSES_AUDIT + " " + VELDRIN_BINARY +
                                " SAVEGAME.DBS; echo status=$?; sleep 60";
    e2e::TmuxSession s(command, dir.string(), 160);  // the line unbroken
    ASSERT_TRUE(s.wait_for_text("status=")) << s.capture();
    const std::string pane = s.capture();
    EXPECT_NE(pane.find("veldrin: cannot load the terminal library libncursesw.so."),
              std::string::npos)
        << pane;
    EXPECT_NE(pane.find("cannot open shared object file"), std::string::npos) << pane;
    EXPECT_NE(pane.find("status=1"), std::string::npos) << pane;
    EXPECT_TRUE(vd::test_support::files_in(dir) == before) << "the editor changed the folder";
}

}  // namespace
