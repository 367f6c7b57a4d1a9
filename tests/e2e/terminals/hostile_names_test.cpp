// Names built to drive a terminal (a window title, hidden text) in the
// messages that show a file's name: on a terminal their control bytes show
// inertly, to a pipe or a file the bytes go as they are.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/terminals/pty_session.h"
#include "tests/support/temp_files.h"

namespace {

namespace fs = std::filesystem;
namespace support = vd::test_support;

const std::string kBinary = VELDRIN_BINARY;

const std::string kTitle = "\x1b]0;PWN\a";  // sets the window's title
const std::string kHidden = "\x1b[8m";      // hides what follows

struct Case {
    const char* what;
    std::string name;  // the file named in the message
    bool exists;       // laid down as a file of 100 bytes, else missing
    std::vector<std::string> args;
    std::string shown;  // what a terminal shows, inert
    std::string raw;    // what a pipe gets, as it is
    int status = 1;
};

std::vector<Case> cases() {
    const std::string title_inert = "^[]0;PWN^G";
    const std::string hidden_inert = "^[[8m";
    return {
        {"batch, missing",
         kTitle,
         false,
         {kTitle, "/ALL"},
         "Error opening file " + title_inert,
         "Error opening file " + kTitle},
        {"batch, missing: the reason",
         kTitle,
         false,
         {kTitle, "/ALL"},
         "veldrin: " + title_inert + ": No such file or directory",
         "veldrin: " + kTitle + ": No such file or directory"},
        {"batch, too short",
         kHidden + "X.DBS",
         true,
         {kHidden + "X.DBS", "/ALL"},
         hidden_inert + "X.DBS is only 100 bytes long",
         kHidden + "X.DBS is only 100 bytes long"},
        {"--check, missing",
         kTitle,
         false,
         {"--check", kTitle},
         // The commands by field name show a name as JSON and their commands
         // to type again do, to a terminal and to a pipe alike.
         "Cannot open \\x1B]0;PWN\\x07",
         "Cannot open \\x1B]0;PWN\\x07",
         2},
        {"--check, too short",
         kHidden + "X.DBS",
         true,
         {"--check", kHidden + "X.DBS"},
         "\\x1B[8mX.DBS is 100 bytes long: neither",
         "\\x1B[8mX.DBS is 100 bytes long: neither",
         2},
    };
}

std::vector<std::string> command(const Case& c) {
    std::vector<std::string> argv = {kBinary};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    return argv;
}

TEST(HostileNames, OnATerminalNoByteOfANameDrivesIt) {
    for (const Case& c : cases()) {
        support::TempDir temp("vd-hostile");
        fs::copy_file(fs::path(VELDRIN_SAMPLE_DIR) / "SCENARIO.DBS", temp.path() / "SCENARIO.DBS");
        if (c.exists) support::write_bytes(temp.path() / c.name, support::Bytes(100, 7));
        e2e::PtySession s(command(c), temp.path().string(), {"TERM=xterm"});
        ASSERT_TRUE(s.wait_for_exit()) << c.what;
        const std::string& out = s.output();
        EXPECT_NE(out.find(c.shown), std::string::npos) << c.what << ":\n" << out;
        EXPECT_EQ(out.find(kTitle), std::string::npos)
            << c.what << ": the title escape got through";
        EXPECT_EQ(out.find(kHidden), std::string::npos)
            << c.what << ": the hiding escape got through";
        EXPECT_EQ(s.exit_status(), c.status) << c.what;
    }
}

TEST(HostileNames, ToAPipeTheBytesGoAsTheyAre) {
    for (const Case& c : cases()) {
        support::TempDir temp("vd-hostile");
        fs::copy_file(fs::path(VELDRIN_SAMPLE_DIR) / "SCENARIO.DBS", temp.path() / "SCENARIO.DBS");
        if (c.exists) support::write_bytes(temp.path() / c.name, support::Bytes(100, 7));
        const fs::path out = temp.path() / "..out", err = temp.path() / "..err";
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int in_fd = ::open("/dev/null", O_RDONLY);
            if (out_fd < 0 || err_fd < 0 || in_fd < 0 || ::chdir(temp.path().c_str()) != 0) {
                ::_exit(127);
            }
            ::dup2(in_fd, 0);
            ::dup2(out_fd, 1);
            ::dup2(err_fd, 2);
            std::vector<std::string> args = command(c);
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        const support::Bytes o = support::read_bytes(out), e = support::read_bytes(err);
        const std::string all = std::string(o.begin(), o.end()) + std::string(e.begin(), e.end());
        EXPECT_NE(all.find(c.raw), std::string::npos) << c.what << ":\n" << all;
        EXPECT_EQ(WEXITSTATUS(status), c.status) << c.what;
    }
}

}  // namespace
