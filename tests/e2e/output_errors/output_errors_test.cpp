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

#include "tests/support/temp_files.h"

namespace {

namespace fs = std::filesystem;

// A status of -1 means the child ended without exiting, for instance by a signal, so a crash
// matches neither the 0 nor the 1 that the tests expect.
struct ProgramRun {
    int status = -1;
    std::string err;
};

// Runs `program` with `argument` in `directory`, standard output on `out_path`.
ProgramRun run(const char* program, const char* argument, const fs::path& directory,
               const char* out_path) {
    const fs::path err_path = directory / "stderr.txt";
    const pid_t child = ::fork();
    if (child == 0) {
        // Both files are opened before chdir, so a relative path still means the directory the
        // test runs in, where the parent later reads err_path.
        const int out = ::open(out_path, O_WRONLY);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // 120 marks a failed setup and 121 a failed exec, apart from the codes the tests expect.
        // _exit keeps the child from flushing the parent's copied stdio buffers and running its
        // exit handlers.
        if (out < 0 || err < 0 || ::chdir(directory.c_str()) != 0) ::_exit(120);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execl(program, program, argument, static_cast<char*>(nullptr));
        ::_exit(121);
    }
    // Waiting comes before reading, so stderr.txt is complete.
    int status = 0;
    ::waitpid(child, &status, 0);
    std::ifstream in(err_path);
    std::ostringstream text;
    text << in.rdbuf();
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
}

class OutputErrors : public ::testing::Test {
  protected:
    void SetUp() override { fs::copy_file(SAMPLE_SCENARIO_PATH, dir / "SCENARIO.DBS"); }
    vd::test_support::TempDir temp{"vd-output"};
    // Initialised from temp, so it must stay declared after it.
    fs::path dir = temp.path();
};

TEST_F(OutputErrors, ReportOnAFullDiskIsAFailure) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // The null argument ends the execl list early, so the program gets no arguments.
    const ProgramRun r = run(TALLYMAR_PATH, nullptr, dir, "/dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("tallymar: cannot write standard output: No space left on device"),
              std::string::npos)
        << r.err;
}

// The counterpart of the full-disk case: only the output device differs, which ties the failure
// there to the write.
TEST_F(OutputErrors, ReportThatIsWrittenEndsWithZeroAndNoMessage) {
    const ProgramRun r = run(TALLYMAR_PATH, nullptr, dir, "/dev/null");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

TEST_F(OutputErrors, UsageTextOnAFullDiskIsAFailure) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const ProgramRun r = run(VELDRIN_PATH, "--help", dir, "/dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("veldrin: cannot write standard output"), std::string::npos) << r.err;
}

}  // namespace
