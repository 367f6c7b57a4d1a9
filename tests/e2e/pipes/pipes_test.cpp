// "-" as standard input and output of the commands by field name, in real
// pipelines of the shell: what a command prints or does with a file, it
// prints or does the same with the file's bytes in a pipe. An import from a
// pipe is an import: the lock, the check of the file on the disk and the copy.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>
#include <vector>

#include "common/bytes.h"
#include "model/character_record.h"
#include "tests/e2e/batch_mode/veldrin_process.h"
#include "tests/support/record_offsets.h"

namespace vd::test_support {
namespace {

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

class Pipes : public ::testing::Test {
  protected:
    void SetUp() override {
        save_ = read_bytes(fs::path(VELDRIN_SAMPLE_DIR) / "SAVEGAME.DBS");
        write_bytes(dir() / "SAVEGAME.DBS", save_);
        fs::copy_file(fs::path(VELDRIN_SAMPLE_DIR) / "SCENARIO.DBS", dir() / "SCENARIO.DBS");
        ASSERT_EQ(run({"--export", "SAVEGAME.DBS", "2", "ISELDA.json"}).status, 0);
        // The export with one field changed, as a script would change it.
        const std::string json = read_text(dir() / "ISELDA.json");
        const std::size_t at = json.find("\"strength\": ");
        ASSERT_NE(at, std::string::npos);
        std::string edited = json;
        edited.replace(at, json.find(',', at) - at, "\"strength\": 18");
        write_bytes(dir() / "EDITED.json", Bytes(edited.begin(), edited.end()));
        Bytes changed = save_;
        changed[changed.size() - slot_distance_from_end(3) + rec::kGold] ^= 1;
        write_bytes(dir() / "NEW.DBS", changed);
    }

    const fs::path& dir() const { return temp_.path(); }
    std::map<std::string, Bytes> files() const { return files_in(dir()); }

    RunResult run(const std::vector<std::string>& args) { return run_veldrin(dir(), args); }
    // A pipeline of the shell, veldrin as "$V".
    RunResult shell(const std::string& script) {
        ::setenv("V", VELDRIN_BINARY, 1);
        const fs::path out = dir() / ".out", err = dir() / ".err";
        const std::string line = "cd '" + dir().string() + "' && { " + script + "; } >'" +
                                 out.string() + "' 2>'" + err.string() + "' </dev/null";
        const int status = std::system(line.c_str());
        RunResult r;
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = read_text(out);
        r.err = read_text(err);
        fs::remove(out);
        fs::remove(err);
        return r;
    }

    TempDir temp_;
    Bytes save_;
};

// Each reader given a file, then the same bytes through a pipe as "-" and
// as /dev/stdin: the same status and the same words, the name aside.
TEST_F(Pipes, EveryReaderTakesStandardInput) {
    struct Case {
        std::vector<std::string> args;  // "@" stands for the input
        const char* file;
    };
    const Case cases[] = {
        {{"--show", "@"}, "SAVEGAME.DBS"},
        {{"--show", "@", "3"}, "SAVEGAME.DBS"},
        {{"--show", "--json", "@"}, "ISELDA.json"},
        {{"--check", "@"}, "EDITED.json"},
        {{"--check", "--json", "@", "2"}, "SAVEGAME.DBS"},
        {{"--diff", "SAVEGAME.DBS", "@"}, "NEW.DBS"},
        {{"--diff", "--json", "@", "NEW.DBS"}, "SAVEGAME.DBS"},
        {{"--diff", "-q", "SAVEGAME.DBS", "@", "2"}, "EDITED.json"},
        {{"--get", "@", "2", "strength", "race_name", "items[0].description"}, "EDITED.json"},
        {{"--get", "--json", "@", "3", "gold", "position.facing_name"}, "NEW.DBS"},
        {{"--export", "@", "2", "-"}, "SAVEGAME.DBS"},
    };
    const std::map<std::string, Bytes> before = files();
    for (const Case& c : cases) {
        std::vector<std::string> with_file;
        std::string piped;
        for (const std::string& a : c.args) {
            with_file.push_back(a == "@" ? c.file : a);
            piped += " " + (a == "@" ? std::string("NAME") : a);
        }
        const RunResult expected = run(with_file);
        ASSERT_NE(expected.out + expected.err, "") << piped;
        for (const char* name : {"-", "/dev/stdin"}) {
            const std::string script =
                std::string("cat ") + c.file + " | \"$V\"" + replaced(piped, "NAME", name);
            const RunResult r = shell(script);
            EXPECT_EQ(r.status, expected.status) << script << "\n" << r.err;
            // Whole outputs are long: only the first line that differs is shown.
            const auto first_difference = [](const std::string& a, const std::string& b) {
                const auto at = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
                const auto line = [](const std::string& t, std::string::const_iterator i) {
                    const std::size_t from = t.rfind('\n', i - t.begin());
                    const std::size_t start = from == std::string::npos ? 0 : from + 1;
                    return t.substr(start, t.find('\n', start) - start);
                };
                return at.first == a.end() && at.second == b.end()
                           ? std::string()
                           : line(a, at.first) + " | " + line(b, at.second);
            };
            EXPECT_EQ(first_difference(r.out, replaced(expected.out, c.file, name)), "") << script;
            EXPECT_EQ(first_difference(r.err, replaced(expected.err, c.file, name)), "") << script;
        }
    }
    EXPECT_EQ(files(), before);
}

// The export written to a pipe is the export written to a file, and no file
// is made; a full output is a failure.
TEST_F(Pipes, AnExportToStandardOutputIsTheExport) {
    const std::map<std::string, Bytes> before = files();
    RunResult r = shell("\"$V\" --export SAVEGAME.DBS 2 - | cat");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, read_text(dir() / "ISELDA.json"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(files(), before);
    if (fs::exists("/dev/full")) {
        r = shell("\"$V\" --export SAVEGAME.DBS 2 - >/dev/full");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("cannot write standard output: No space left on device"),
                  std::string::npos)
            << r.err;
    }
    // Appended to the save file it comes from, it would make that longer.
    r = shell("\"$V\" --export SAVEGAME.DBS 2 - >>SAVEGAME.DBS");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("standard output is SAVEGAME.DBS"), std::string::npos) << r.err;
    EXPECT_EQ(files(), before);
}

// An edit by a script in the pipe lands as the same import from a file
// does: the same bytes, the same copy, the same words.
TEST_F(Pipes, AnImportFromAPipeIsAnImport) {
    ASSERT_EQ(run({"--import", "SAVEGAME.DBS", "2", "EDITED.json"}).status, 0);
    const std::map<std::string, Bytes> imported = files();
    const std::string said =
        "slot 2 ISELDA: STRENGTH " +
        std::to_string(save_[save_.size() - slot_distance_from_end(1) + rec::kAttributes]) +
        " -> 18\n";
    for (const char* script :
         {"sed 's/\"strength\": [0-9]*/\"strength\": 18/' ISELDA.json | \"$V\" --import "
          "SAVEGAME.DBS 2 -",
          "cat EDITED.json | \"$V\" --import SAVEGAME.DBS 2 /dev/stdin",
          "\"$V\" --import SAVEGAME.DBS 2 - <EDITED.json",
          "\"$V\" --export SAVEGAME.DBS 2 - | sed 's/\"strength\": [0-9]*/\"strength\": 18/' | "
          "\"$V\" --import SAVEGAME.DBS 2 -"}) {
        write_bytes(dir() / "SAVEGAME.DBS", save_);
        fs::remove(dir() / "SAVEGAME.DBS.BAK");
        const RunResult r = shell(script);
        EXPECT_EQ(r.status, 0) << script << "\n" << r.err;
        EXPECT_EQ(r.out, said) << script;
        EXPECT_NE(r.err.find("before: SAVEGAME.DBS.BAK"), std::string::npos) << r.err;
        EXPECT_EQ(files(), imported) << script;
    }
    // A character file through the pipe, too.
    const std::size_t at = save_.size() - slot_distance_from_end(0);
    write_bytes(dir() / "SAVEGAME.DBS", save_);
    RunResult r = shell("\"$V\" --import SAVEGAME.DBS 2 - <HERO.CHR");
    EXPECT_NE(r.status, 0);  // no such file: the shell refuses the redirection
    write_bytes(dir() / "HERO.CHR", Bytes(save_.begin() + static_cast<std::ptrdiff_t>(at),
                                          save_.begin() + static_cast<std::ptrdiff_t>(at) + 584));
    r = shell("cat HERO.CHR | \"$V\" --import SAVEGAME.DBS 2 -");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("slot 2 ISELDA: name ISELDA -> BRANDOCK"), std::string::npos) << r.out;
}

// The save file is locked while the import waits for its standard input,
// and a save made meanwhile by someone else is never overwritten.
TEST_F(Pipes, AnImportWaitingOnItsPipeKeepsTheLockAndTheCheck) {
    int input[2];
    ASSERT_EQ(::pipe(input), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (::chdir(dir().c_str()) != 0 || null < 0) ::_exit(127);
        ::dup2(input[0], 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::close(input[1]);
        ::execl(VELDRIN_BINARY, VELDRIN_BINARY, "--import", "SAVEGAME.DBS", "2", "-",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(input[0]);
    // It takes the lock before it reads its pipe.
    const auto lock_holder = [&] {
        const int fd = ::open((dir() / "SAVEGAME.DBS").c_str(), O_RDONLY);
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        const bool got = fd >= 0 && ::fcntl(fd, F_GETLK, &probe) == 0;
        if (fd >= 0) ::close(fd);
        return got && probe.l_type != F_UNLCK ? probe.l_pid : pid_t{0};
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (lock_holder() != pid && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(lock_holder(), pid);
    // A second writer meanwhile is refused.
    const RunResult second = run({"--set", "SAVEGAME.DBS", "1", "strength=3"});
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find("is being changed by process " + std::to_string(pid)),
              std::string::npos)
        << second.err;
    EXPECT_EQ(read_bytes(dir() / "SAVEGAME.DBS"), save_);
    // The game saves meanwhile (it takes no lock).
    Bytes by_the_game = save_;
    by_the_game[100] ^= 0xFF;
    {
        std::fstream f(dir() / "SAVEGAME.DBS", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(100);
        f.put(static_cast<char>(by_the_game[100]));
    }
    const std::string edited = read_text(dir() / "EDITED.json");
    ASSERT_EQ(::write(input[1], edited.data(), edited.size()), static_cast<ssize_t>(edited.size()));
    ::close(input[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(read_bytes(dir() / "SAVEGAME.DBS"), by_the_game);
}

TEST_F(Pipes, StandardStreamsWhereTheyCannotServe) {
    const std::map<std::string, Bytes> before = files();
    struct Case {
        const char* script;
        int status;
        const char* said;
    };
    const Case cases[] = {
        {"cat SAVEGAME.DBS | \"$V\" --diff - -", 2, "standard input can be read once only"},
        {"cat SAVEGAME.DBS | \"$V\" --import - 2 ISELDA.json", 1,
         "standard input cannot be written back; nothing was written"},
        {"cat SAVEGAME.DBS | \"$V\" --set - 2 strength=3", 1,
         "standard input cannot be written back; nothing was written"},
        {"\"$V\" --show - </dev/null", 1, "standard input is empty"},
        {"\"$V\" --import SAVEGAME.DBS 2 - </dev/null", 1,
         "standard input is 0 bytes long: a character file is 584 bytes"},
        {"echo '{' | \"$V\" --import SAVEGAME.DBS 2 -", 1,
         "standard input: is not valid JSON: the text ends before the JSON does"},
        {"echo '[]' | \"$V\" --check -", 2, "-: is an array, not an export"},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    if (fs::exists("/dev/full")) {
        all.push_back({"\"$V\" --get SAVEGAME.DBS 2 strength >/dev/full", 2,
                       "cannot write standard output: No space left on device"});
        all.push_back({"\"$V\" --get --keys >/dev/full", 2,
                       "cannot write standard output: No space left on device"});
    }
    for (const Case& c : all) {
        const RunResult r = shell(c.script);
        EXPECT_EQ(r.status, c.status) << c.script << "\n" << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << c.script << "\n" << r.err;
        EXPECT_EQ(files(), before) << c.script;
    }
}

// A pipe its writer left non-blocking is read to its end all the same.
TEST_F(Pipes, ANonBlockingPipeIsReadWhole) {
    int input[2];
    ASSERT_EQ(::pipe(input), 0);
    ASSERT_EQ(::fcntl(input[0], F_SETFL, ::fcntl(input[0], F_GETFL) | O_NONBLOCK), 0);
    const fs::path out = dir() / ".out";
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (::chdir(dir().c_str()) != 0 || out_fd < 0) ::_exit(127);
        ::dup2(input[0], 0);
        ::dup2(out_fd, 1);
        ::close(input[1]);
        ::execl(VELDRIN_BINARY, VELDRIN_BINARY, "--get", "-", "2", "strength",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(input[0]);
    // A reader that gave up must fail the test, not end it.
    const auto old_handler = std::signal(SIGPIPE, SIG_IGN);
    // The export arrives late and in two parts, so that the first read finds nothing.
    const std::string edited = read_text(dir() / "EDITED.json");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::size_t half = edited.size() / 2;
    EXPECT_EQ(::write(input[1], edited.data(), half), static_cast<ssize_t>(half));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(::write(input[1], edited.data() + half, edited.size() - half),
              static_cast<ssize_t>(edited.size() - half));
    ::close(input[1]);
    std::signal(SIGPIPE, old_handler);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(read_text(out), "18\n");
}

// A file that is really called "-" is reached as ./-, by every command.
TEST_F(Pipes, AFileNamedDashIsDotSlashDash) {
    fs::copy_file(dir() / "EDITED.json", dir() / "-");
    RunResult r = run({"--show", "./-"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("./-: export of 1 slot\n", 0), 0u) << r.out;
    r = run({"--get", "./-", "2", "strength"});
    EXPECT_EQ(r.out, "18\n");
    r = run({"--import", "SAVEGAME.DBS", "2", "./-"});
    EXPECT_EQ(r.status, 0) << r.err;
    r = run({"--export", "SAVEGAME.DBS", "3", "./-"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(read_text(dir() / "-").find("\"slot\": 3"), std::string::npos);
    // And "-" itself is still standard output: the file is left alone.
    const Bytes dash = read_bytes(dir() / "-");
    r = shell("\"$V\" --export SAVEGAME.DBS 1 - >/dev/null");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_bytes(dir() / "-"), dash);
}

}  // namespace
}  // namespace vd::test_support
