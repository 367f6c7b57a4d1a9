// Output that cannot be written: a report or usage text sent to a full disk
// is said on standard error and the exit status is not 0.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_files.h"

namespace {

namespace fs = std::filesystem;

// Runs the real binaries as child processes with standard output pointed at a device, then judges
// them by exit status and captured standard error. The fork, the redirections and the wait are all
// in run(), which hands back both results in a ProgramRun. The fixture tests each make one such
// run in a temporary folder holding a scenario file. The table test at the end first makes an
// export with output that succeeds, edits it into two inputs, and only then runs the command under
// test against the full device.
struct ProgramRun {
    int status = -1;
    std::string err;
};

// Runs `program` with `arguments` in `directory`, standard output on `out_path`.
ProgramRun run(const char* program, const std::vector<std::string>& arguments,
               const fs::path& directory, const char* out_path) {
    const fs::path err_path = directory / "stderr.txt";
    const pid_t child = ::fork();
    if (child == 0) {
        // There is no O_CREAT, so a missing device fails here instead of becoming an ordinary file
        // that accepts the output.
        const int out = ::open(out_path, O_WRONLY);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // _exit skips the exit handlers and stream buffers copied from the test process, which
        // exit would run and flush a second time.
        if (out < 0 || err < 0 || ::chdir(directory.c_str()) != 0) ::_exit(120);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // execv wants a null-ended array of non-const pointers. They point into the caller's
        // strings, which stay alive until the program is replaced.
        std::vector<char*> argv = {const_cast<char*>(program)};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program, argv.data());
        ::_exit(121);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Read only after the wait, when the child has written all it will.
    std::ifstream in(err_path);
    std::ostringstream text;
    text << in.rdbuf();
    // A child killed by a signal has no exit status, so it gives -1, which equals no expected
    // status.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
}

class OutputErrors : public ::testing::Test {
  protected:
    void SetUp() override { fs::copy_file(SAMPLE_SCENARIO_PATH, dir / "SCENARIO.DBS"); }
    vd::test_support::TempDir temp{"vd-output"};
    // Members are initialized in declaration order, so temp must stay above dir.
    fs::path dir = temp.path();
};

TEST_F(OutputErrors, ReportOnAFullDiskIsAFailure) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const ProgramRun r = run(TALLYMAR_PATH, {}, dir, "/dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("tallymar: cannot write standard output: No space left on device"),
              std::string::npos)
        << r.err;
}

// The counterpart of the test above: same program and scenario, but a device that accepts
// everything.
TEST_F(OutputErrors, ReportThatIsWrittenEndsWithZeroAndNoMessage) {
    const ProgramRun r = run(TALLYMAR_PATH, {}, dir, "/dev/null");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

TEST_F(OutputErrors, UsageTextOnAFullDiskIsAFailure) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const ProgramRun r = run(VELDRIN_PATH, {"--help"}, dir, "/dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("veldrin: cannot write standard output"), std::string::npos) << r.err;
}

// Every command that prints, its output sent to a full disk: the failure is
// said and the status is not success (2 where 1 would mean "findings" or
// "different"). Each runs in a folder of its own, the sample game in it.
TEST(OutputErrorsOfEveryCommand, AFullDiskIsAFailureForEveryCommandThatPrints) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const struct {
        std::vector<std::string> args;
        int status;  // 0: any failure
    } commands[] = {
        {{"--help"}, 1},
        {{"-h"}, 1},
        {{"/?"}, 0},
        {{"--version"}, 1},
        {{"--show", "SAVEGAME.DBS"}, 1},
        {{"--show", "--json", "SAVEGAME.DBS"}, 1},
        {{"--show", "--json", "hero.json"}, 1},
        {{"--diff", "SAVEGAME.DBS", "hero.json", "2"}, 2},
        {{"--diff", "--json", "SAVEGAME.DBS", "hero.json", "2"}, 2},
        {{"--diff", "-q", "SAVEGAME.DBS", "hero.json", "2"}, 2},
        {{"--check", "above.json"}, 2},  // a sound file prints nothing
        {{"--check", "--json", "SAVEGAME.DBS"}, 2},
        {{"--check", "--json", "hero.json"}, 2},
        {{"--restore", "SAVEGAME.DBS"}, 1},
        {{"--restore", "--json", "SAVEGAME.DBS"}, 1},
        {{"--dry-run", "SAVEGAME.DBS", "/HEAL"}, 1},
        {{"--dry-run", "--json", "SAVEGAME.DBS", "/HEAL"}, 1},
        {{"--import", "SAVEGAME.DBS", "2", "hero.json"}, 1},
        {{"--import", "--json", "SAVEGAME.DBS", "2", "hero.json"}, 1},
        {{"SAVEGAME.DBS", "/HEAL"}, 1},
        {{"SAVEGAME.DBS", "/P"}, 1},
    };
    for (const auto& c : commands) {
        std::string line;
        for (const std::string& a : c.args) line += " " + a;
        SCOPED_TRACE("veldrin" + line);
        vd::test_support::TempDir temp{"vd-output"};
        const fs::path dir = temp.path();
        fs::copy_file(SAMPLE_SCENARIO_PATH, dir / "SCENARIO.DBS");
        fs::copy_file(SAMPLE_SAVE_PATH, dir / "SAVEGAME.DBS");
        // A failed ASSERT leaves the whole test, not just this round of the loop.
        ASSERT_EQ(
            run(VELDRIN_PATH, {"--export", "SAVEGAME.DBS", "2", "hero.json"}, dir, "/dev/null")
                .status,
            0);
        {
            // One field changed, so that --diff and --import have something to print.
            std::ifstream in(dir / "hero.json");
            std::stringstream text;
            text << in.rdbuf();
            std::string json = text.str();
            // The searched text is 12 characters long, so this is the position of the value's
            // first character.
            const std::size_t at = json.find("\"strength\": ") + 12;
            std::ofstream(dir / "hero.json") << json.replace(at, json.find(',', at) - at, "15");
            // The first replace changed json itself and left two characters at this position, so a
            // length of 2 turns 15 into 25.
            std::ofstream(dir / "above.json") << json.replace(at, 2, "25");
        }
        const ProgramRun r = run(VELDRIN_PATH, c.args, dir, "/dev/full");
        if (c.status != 0) {
            EXPECT_EQ(r.status, c.status) << r.err;
        } else {
            EXPECT_NE(r.status, 0) << r.err;
        }
        // Needed beside the status, above all where any failure will do: a program that could not
        // be started also ends with a nonzero status, 121.
        EXPECT_NE(r.err.find("cannot write standard output"), std::string::npos) << r.err;
    }
}

}  // namespace
