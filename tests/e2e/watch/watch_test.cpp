// veldrin --watch as a process beside a game stand-in that saves the file in
// each of the ways a game does: one line a save in --diff's words (or one
// JSON object), every state kept in the history, and Ctrl-C or a TERM ending
// it with status 0 and nothing left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <thread>

#include "model/character_record.h"
#include "model/save_history.h"
#include "tests/e2e/batch_mode/veldrin_process.h"
#include "tests/support/game_stand_in.h"
#include "tests/support/record_offsets.h"

namespace vd::test_support {
namespace {

using namespace std::chrono_literals;

// veldrin --watch running in the background, its output in a file.
class WatchProcess {
  public:
    WatchProcess(const fs::path& dir, std::vector<std::string> args) : out_(dir / ".watch-out") {
        args.insert(args.begin(), {VELDRIN_BINARY, "--watch"});
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err =
                ::open((dir / ".watch-err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out < 0 || err < 0 || ::chdir(dir.c_str()) != 0) ::_exit(127);
            ::dup2(out, 1);
            ::dup2(err, 2);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }
    ~WatchProcess() {
        if (pid_ > 0) stop(SIGKILL);
    }

    // The output's lines once there are `count` of them (or what there is
    // after a generous wait: a failing test shows it).
    std::vector<std::string> lines(std::size_t count) const {
        std::vector<std::string> all;
        for (auto waited = 0ms; waited < 10s; waited += 20ms) {
            all.clear();
            std::istringstream text(read_text(out_));
            for (std::string line; std::getline(text, line);) all.push_back(line);
            if (all.size() >= count) break;
            std::this_thread::sleep_for(20ms);
        }
        return all;
    }

    int stop(int signal) {
        ::kill(pid_, signal);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

  private:
    fs::path out_;
    pid_t pid_ = -1;
};

class Watch : public ::testing::Test {
  protected:
    void SetUp() override {
        save_ = read_bytes(fs::path(VELDRIN_SAMPLE_DIR) / "SAVEGAME.DBS");
        write_bytes(path(), save_);
    }
    fs::path path() const { return dir_ / "SAVEGAME.DBS"; }
    std::size_t at(int slot, std::size_t offset) const {
        return save_.size() - slot_distance_from_end(slot) + offset;
    }
    // Waits until the watch has looked at the file once: its first state is kept.
    void wait_until_started() const {
        for (auto waited = 0ms; waited < 10s && kept_states(path().string()).empty();
             waited += 10ms) {
            std::this_thread::sleep_for(10ms);
        }
        ASSERT_FALSE(kept_states(path().string()).empty());
    }

    TempDir dir_;
    Bytes save_;
};

TEST_F(Watch, ALineForEverySaveOfTheGameInEachWayItSaves) {
    WatchProcess watch(dir_.path(), {"SAVEGAME.DBS"});
    wait_until_started();
    Bytes game = save_;
    std::size_t expected = 0;
    for (const GameSave how :
         {GameSave::kInPlace, GameSave::kByRename, GameSave::kDeleteAndCreate}) {
        SCOPED_TRACE(game_save_name(how));
        const std::uint8_t strength = static_cast<std::uint8_t>(3 + expected);
        const std::uint8_t before = game[at(1, rec::kAttributes)];
        game[at(1, rec::kAttributes)] = strength;
        game[at(2, rec::kGold)] = static_cast<std::uint8_t>(game[at(2, rec::kGold)] + 10);
        game_saves(path(), game, how);
        const std::vector<std::string> lines = watch.lines(++expected);
        ASSERT_EQ(lines.size(), expected);
        const std::string& line = lines.back();
        EXPECT_TRUE(
            std::regex_match(line.substr(0, 9), std::regex("[0-2][0-9]:[0-5][0-9]:[0-6][0-9] ")))
            << line;
        EXPECT_NE(line.find("slot 2 ISELDA: STRENGTH " + std::to_string(before) + " -> " +
                            std::to_string(strength) + "; slot 3 KORVEN: Gold "),
                  std::string::npos)
            << line;
    }
    // A save that changes no byte says nothing; one that changes only an
    // unnamed byte says that no named field changed.
    game_saves(path(), game, GameSave::kInPlace);
    game[game.size() - 3504 - 1] ^= 0x40;
    game_saves(path(), game, GameSave::kByRename);
    const std::vector<std::string> lines = watch.lines(expected + 1);
    ASSERT_EQ(lines.size(), expected + 1);
    EXPECT_NE(lines.back().find("no named field changed"), std::string::npos) << lines.back();

    EXPECT_EQ(watch.stop(SIGINT), 0);
    // The state it started on and each save, newest first.
    const std::vector<KeptState> states = kept_states(path().string());
    ASSERT_EQ(states.size(), expected + 2);
    Bytes newest;
    std::string error;
    ASSERT_TRUE(read_kept_state(states.front(), &newest, &error)) << error;
    EXPECT_EQ(newest, game);
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) {
        EXPECT_EQ(entry.path().string().find(".tmp-"), std::string::npos) << entry.path();
    }
}

TEST_F(Watch, JsonLinesNameTheChangesByKeyWithTheLocalTime) {
    WatchProcess watch(dir_.path(), {"--json", "SAVEGAME.DBS"});
    wait_until_started();
    Bytes game = save_;
    game[at(0, rec::kAttributes)] = 17;
    game_saves(path(), game, GameSave::kByRename);
    const std::vector<std::string> lines = watch.lines(1);
    ASSERT_EQ(lines.size(), 1u);
    const nlohmann::json line = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(line["format"], "veldrin/1");
    EXPECT_TRUE(std::regex_match(line["time"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)")))
        << line["time"];
    ASSERT_EQ(line["characters"].size(), 1u);
    EXPECT_EQ(line["characters"][0]["slot"], 1);
    EXPECT_EQ(line["characters"][0]["changes"][0]["key"], "strength");
    EXPECT_EQ(line["characters"][0]["changes"][0]["new"], 17);
    EXPECT_EQ(watch.stop(SIGTERM), 0);
}

TEST_F(Watch, AMissingFileOrOneThatIsNoSaveIsRefused) {
    write_bytes(dir_ / "HERO.CHR", Bytes(584, 65));
    for (const char* name : {"NOSUCH.DBS", "HERO.CHR"}) {
        const RunResult r = run_veldrin(dir_.path(), {"--watch", name}, "", 10s);
        EXPECT_EQ(r.status, 2) << name << r.err;
        EXPECT_NE(r.err.find(name), std::string::npos) << r.err;
    }
    const RunResult misuse = run_veldrin(dir_.path(), {"--watch"}, "", 10s);
    EXPECT_EQ(misuse.status, 2);
    EXPECT_NE(misuse.err.find("usage"), std::string::npos) << misuse.err;
}

}  // namespace
}  // namespace vd::test_support
