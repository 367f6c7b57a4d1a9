// Every write command of veldrin under injected faults. A preloaded library
// (fault_inject.cpp) counts the system calls that touch the game's folder; the
// walker first runs a command cleanly to learn its calls and its result, then
// runs it again once for every call and every fault that call can meet (an
// error, a short write, a kill before, after or halfway through), each time
// followed by a normal run. After each it checks:
//   - the original is the file or one of its copies;
//   - the file is the original or the result, never a mix unless a copy holds
//     the original, and never of another length;
//   - a run that reported success wrote the result and its copies, and met
//     no failed write, sync or rename;
//   - the next normal run succeeds, writes the result and keeps five
//     distinct older originals, and no stray file is left in the folder.
// A race test pauses the program at each step of the copy and the check that
// follows it while another program saves the game, and checks that its save
// survives. A new write command is one more row of commands().
//
// With VD_FAULT_COUNTS set to a file, each walk appends
// "command<TAB>points<TAB>faults<TAB>survivors" to it, and each race
// "race:command<TAB>points<TAB>points<TAB>saves kept" (bench/faults.sh).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "commands/character_json.h"
#include "model/inspected_file.h"
#include "platform/keys.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_files.h"

namespace vd::test_support {
namespace {

namespace fs = std::filesystem;

constexpr int kRecord = 584;
constexpr int kCopies = 5;

// One write command: how to run it and which file it changes.
struct Command;
// The normal run after a fault, for a command that does not mean the same
// when run again (a restore by number, an undo): given the folder as the
// fault left it and the result the command is to reach, the command that
// reaches it and writes nothing where it is reached already.
using NextRun = Command (*)(const std::filesystem::path& dir,
                            const std::vector<std::uint8_t>& result);

struct Command {
    const char* name;
    bool editor;  // the headless editor session (keys) instead of veldrin itself
    std::vector<std::string> args;
    std::vector<int> keys;
    const char* target;
    NextRun next = nullptr;  // none: the same command again
    // The game saves in the middle of the session (at the wait for this key,
    // counted from 0), so that what the editor writes is a merge onto the
    // game's save: from then on the game's save is the file not to lose.
    int game_saves_at = -1;
};

// The game's save in the merge's row: slot 2's gold changed.
Bytes the_games_save(Bytes save) {
    save[save.size() - 5 * 584 + 20] ^= 0x33;
    return save;
}

std::vector<int> typed(const std::string& text) {
    return std::vector<int>(text.begin(), text.end());
}

std::vector<int> join(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    // Whatever a failure asks, these leave it and the editor: R reads the file
    // again where that is asked, Esc leaves a change unwritten and then the program.
    for (int k : {static_cast<int>('R'), key::kEsc, key::kEsc, key::kEsc, key::kEsc}) {
        all.push_back(k);
    }
    return all;
}

std::string copy_name(const std::string& file, int age);
const std::vector<Command>& commands();

const Command& command_named(const std::string& name) {
    for (const Command& c : commands()) {
        if (c.name == name) return c;
    }
    throw std::logic_error("no command " + name);
}

// Restoring the copy that holds the result, wherever the fault left it (a
// restore that already happened finds it the same and writes nothing).
Command restore_the_result(const std::filesystem::path& dir,
                           const std::vector<std::uint8_t>& result) {
    Command again = command_named("restore");
    again.next = nullptr;
    again.args.back() = "none of the copies holds the result";
    for (int age = 0; age < kCopies; ++age) {
        if (read_bytes(dir / copy_name("SAVE.DBS", age)) == result) {
            again.args.back() = std::to_string(age);
        }
    }
    return again;
}

// The undo's net change made anew: slot 1's STRENGTH 18 and slot 2's 8, each
// written only where it is not so already.
Command the_undos_result(const std::filesystem::path&, const std::vector<std::uint8_t>&) {
    Command again = command_named("undo");
    again.next = nullptr;
    again.keys = join({{key::kEnter, '1', key::kEnter, key::kCtrlY},
                       typed("18"),
                       {key::kEnter, key::kEsc, '2', key::kEnter, key::kCtrlY},
                       typed("8"),
                       {key::kEnter, key::kEsc}});
    return again;
}

// After a merge cut short, the same edit with no game saving meanwhile: the
// file then holds the game's save, or the merge already.
Command the_edit_again(const std::filesystem::path&, const std::vector<std::uint8_t>&) {
    Command again = command_named("merge");
    again.game_saves_at = -1;
    again.next = nullptr;
    return again;
}

const std::vector<Command>& commands() {
    static const std::vector<Command> table = {
        {"batch", false, {"SAVE.DBS", "/ALL"}, {}, "SAVE.DBS"},
        {"import", false, {"--import", "SAVE.DBS", "1", "HERO.CHR"}, {}, "SAVE.DBS"},
        // A character and the party's position, in one write.
        {"import_position", false, {"--import", "SAVE.DBS", "1", "MOVED.json"}, {}, "SAVE.DBS"},
        // A character's field and the party's position, in one write.
        {"set",
         false,
         {"--set", "SAVE.DBS", "1", "strength=18", "race_name=Dwarf", "position.x=4"},
         {},
         "SAVE.DBS"},
        {"field_write",
         true,
         {"SAVE.DBS"},
         join(
             {{key::kEnter, '1', key::kEnter, key::kCtrlY}, typed("18"), {key::kEnter, key::kEsc}}),
         "SAVE.DBS"},
        // The game saves slot 2 while slot 1 is edited: Y merges the edit onto it.
        {"merge",
         true,
         {"SAVE.DBS"},
         join({{key::kEnter, '1', key::kEnter, key::kCtrlY},
               typed("18"),
               {key::kEnter, key::kEsc, 'Y'}}),
         "SAVE.DBS",
         the_edit_again,
         7},
        {"maximise", true, {"SAVE.DBS"}, join({{key::kEnter, key::kEnter, 'Y'}}), "SAVE.DBS"},
        {"position",
         true,
         {"SAVE.DBS"},
         join({{key::kEnter, key::kF1, key::kEnter, key::kCtrlY},
               typed("77"),
               {key::kEnter, key::kEsc}}),
         "SAVE.DBS"},
        {"save_character",
         true,
         {"SAVE.DBS"},
         join({{key::kEnter, key::kCtrlS, '1', key::kEnter}, typed("HERO.CHR"), {key::kEnter}}),
         "HERO.CHR"},
        {"restore", false, {"--restore", "SAVE.DBS", "2"}, {}, "SAVE.DBS", restore_the_result},
        // Two edits and the undo of the second: the first stays.
        {"undo",
         true,
         {"SAVE.DBS"},
         join({{key::kEnter, '1', key::kEnter, key::kCtrlY},
               typed("18"),
               {key::kEnter, key::kEsc, '2', key::kEnter, key::kCtrlY},
               typed("18"),
               {key::kEnter, key::kEsc, key::kCtrlZ}}),
         "SAVE.DBS",
         the_undos_result},
        {"load_character",
         true,
         {"SAVE.DBS"},
         join({{key::kEnter, key::kCtrlL, '2', key::kEnter}, typed("HERO.CHR"), {key::kEnter}}),
         "SAVE.DBS"},
    };
    return table;
}

std::string copy_name(const std::string& file, int age) {
    return age == 0 ? file + ".BAK" : file + ".BAK." + std::to_string(age);
}

// The folder every run starts from: the sample save with a weak first
// character, a character file, and five older copies of each (or four, with
// the second name free, as an interrupted rotation leaves it).
struct Layout {
    Bytes save;
    Bytes hero;
    std::string moved;                    // the save as JSON, slot 1 and the position changed
    std::map<std::string, Bytes> copies;  // name -> bytes
};

Layout layout(bool hole) {
    Layout l;
    l.save = read_bytes(fs::path(VELDRIN_SAMPLE_DIR) / "SAVEGAME.DBS");
    const std::size_t slot0 = l.save.size() - 6 * kRecord;
    l.save[slot0 + 368] = 7;            // STRENGTH of slot 1, for the field write
    l.save[slot0 + kRecord + 368] = 8;  // and of slot 2, for the undo
    l.hero.assign(l.save.begin() + static_cast<long>(slot0 + 2 * kRecord),
                  l.save.begin() + static_cast<long>(slot0 + 3 * kRecord));
    l.hero[368] = 3;
    InspectedFile file;
    std::string error;
    if (!inspect_bytes("SAVE.DBS", l.save, &file, &error)) throw std::logic_error(error);
    Json moved = file_json(file, std::nullopt);
    moved["characters"][0]["strength"] = 9;
    moved["position"]["x"] = moved["position"]["x"].get<int>() == 1 ? 2 : 1;
    l.moved = moved.dump(2);
    for (int age = 0; age < kCopies; ++age) {
        if (hole && age == 1) continue;
        Bytes older = l.save;
        older[10] ^= static_cast<std::uint8_t>(age + 1);
        l.copies[copy_name("SAVE.DBS", age)] = older;
        Bytes hero = l.hero;
        hero[100] ^= static_cast<std::uint8_t>(age + 1);
        l.copies[copy_name("HERO.CHR", age)] = hero;
    }
    return l;
}

void lay_out(const fs::path& dir, const Layout& l) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    write_bytes(dir / "SAVE.DBS", l.save);
    write_bytes(dir / "HERO.CHR", l.hero);
    write_bytes(dir / "MOVED.json", Bytes(l.moved.begin(), l.moved.end()));
    fs::copy_file(fs::path(VELDRIN_SAMPLE_DIR) / "SCENARIO.DBS", dir / "SCENARIO.DBS");
    for (const auto& [name, bytes] : l.copies) write_bytes(dir / name, bytes);
}

std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

struct Outcome {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
    std::string screens;  // the editor's screen where it first showed a failure
};

// The words inside the message window's frame (code page 437's vertical
// line), its lines joined.
std::string words_of(const std::string& screen) {
    constexpr char kFrame = static_cast<char>(0xB3);
    std::string words;
    std::istringstream rows(screen);
    for (std::string row; std::getline(rows, row);) {
        const auto left = row.find(kFrame), right = row.rfind(kFrame);
        if (left == std::string::npos || right == left) continue;
        for (const char ch : row.substr(left + 1, right - left - 1)) {
            if (ch != ' ') {
                words += ch;
            } else if (!words.empty() && words.back() != ' ') {
                words += ' ';
            }
        }
        if (!words.empty() && words.back() != ' ') words += ' ';
    }
    return words;
}

std::string slurp(const fs::path& p) {
    const Bytes b = read_bytes(p);
    return std::string(b.begin(), b.end());
}

struct Fault {
    long at = 0;       // 0: none
    std::string kind;  // as VD_FAULT_KIND
    bool pause = false;
};

// Runs the command in `dir` with the fault library preloaded; `side` is a
// folder outside the game's for the streams, the keys and the trace.
Outcome run(const Command& c, const fs::path& dir, const fs::path& side, const Fault& fault,
            const std::function<void()>& while_paused = {}) {
    const fs::path keys = side / "keys", out = side / "out", err = side / "err";
    const fs::path pause = side / "paused";
    {
        std::ofstream k(keys);
        for (int key : c.keys) k << key << ' ';
    }
    std::vector<std::string> args = {c.editor ? EDITOR_DRIVER : VELDRIN_BINARY};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::vector<std::string> env = {
        "LD_PRELOAD=" FAULT_LIBRARY,
        "VD_FAULT_DIR=" + dir.string(),
        "VD_FAULT_TRACE=" + (side / "trace").string(),
        "VD_KEYS=" + keys.string(),
        "VD_SCREENS=" + (side / "screens").string(),
        "VD_GAME_AT=" + std::to_string(c.game_saves_at),
        "VD_GAME_SAVE=" + (side / "games-save").string(),
        "VD_FAULT_AT=" + std::to_string(fault.at),
        "VD_FAULT_KIND=" + fault.kind,
        "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0",
        "TERM=xterm",
        "PATH=/usr/bin:/bin",
    };
    if (fault.pause) env.push_back("VD_FAULT_PAUSE=" + pause.string());
    fs::remove(side / "trace");
    fs::remove(side / "screens");
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t pid = vd::test_support::spawn_in(
        dir, "/dev/null", out, err, [&] { ::execve(argv[0], argv.data(), envp.data()); });
    Outcome r;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool released = false;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (fault.pause && !released && fs::exists(pause)) {
            if (while_paused) while_paused();
            fs::remove(pause);
            released = true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ADD_FAILURE() << c.name << " hung";
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = slurp(out);
    r.err = slurp(err);
    r.screens = slurp(side / "screens");
    return r;
}

bool succeeded(const Command& c, const Outcome& r) {
    if (r.status != 0) return false;
    return c.editor || c.args[0][0] == '-' || r.out.ends_with("CommandLine Mode\r\n");
}

struct Call {
    std::string name;
    std::string file;
};

std::vector<Call> trace(const fs::path& side) {
    std::vector<Call> calls;
    std::ifstream in(side / "trace");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string n, call, file;
        std::getline(fields, n, '\t');
        std::getline(fields, call, '\t');
        std::getline(fields, file);
        calls.push_back({call, file});
    }
    return calls;
}

// The faults each kind of call can meet.
std::vector<std::string> faults_for(const std::string& call) {
    if (call == "write" || call == "pwrite") {
        return {"eio", "enospc", "short", "kill_before", "kill_half", "kill_after"};
    }
    if (call == "open" || call == "mkstemp") return {"eio", "eacces", "kill_before", "kill_after"};
    if (call == "fsync") return {"eio", "enospc", "kill_before", "kill_after"};
    if (call == "rename") return {"eacces", "enospc", "kill_before", "kill_after"};
    if (call == "unlink") return {"eacces", "kill_before", "kill_after"};
    if (call == "close") return {"eio", "kill_after"};
    if (call == "fchmod") return {"eacces"};
    return {"eio"};
}

// A call whose failure no run may pass over: it writes, moves or makes safe
// what the run changes (a failed read may be answered otherwise).
bool must_fail(const Call& call, const std::string& kind) {
    if (kind != "eio" && kind != "enospc" && kind != "eacces") return false;
    static const std::set<std::string> writing = {"fsync",  "write",   "pwrite",
                                                  "rename", "mkstemp", "fchmod"};
    return writing.count(call.name) != 0 ||
           (call.name == "close" && call.file.find(".tmp-") != std::string::npos);
}

// The words of the error a fault makes, or "" for a fault that is no error.
std::string reason_of(const std::string& kind) {
    if (kind == "eio") return std::strerror(EIO);
    if (kind == "enospc") return std::strerror(ENOSPC);
    if (kind == "eacces") return std::strerror(EACCES);
    return "";
}

std::vector<std::optional<Bytes>> copies_of(const fs::path& dir, const std::string& file) {
    std::vector<std::optional<Bytes>> copies;
    for (int age = 0; age < kCopies; ++age) {
        const fs::path p = dir / copy_name(file, age);
        copies.push_back(fs::exists(p) ? std::optional<Bytes>(read_bytes(p)) : std::nullopt);
    }
    return copies;
}

// The copies a folder should hold after `newest` (and then `next`, when
// given) went in front of the older ones that were there.
std::vector<std::optional<Bytes>> expected_copies(const Layout& l, const std::string& file,
                                                  const std::vector<Bytes>& newest) {
    std::vector<std::optional<Bytes>> expected(newest.begin(), newest.end());
    for (int age = 0; age < kCopies; ++age) {
        const auto it = l.copies.find(copy_name(file, age));
        if (it != l.copies.end()) expected.push_back(it->second);
    }
    expected.resize(kCopies);
    return expected;
}

// The copies in words: which of the expected ones each holds.
std::string which_copies(const std::vector<std::optional<Bytes>>& copies, const Bytes& original,
                         const Bytes& result, const std::vector<std::optional<Bytes>>& expected) {
    std::string words;
    for (const auto& copy : copies) {
        std::string word = !copy               ? "none"
                           : *copy == original ? "original"
                           : *copy == result   ? "result"
                                               : "other";
        for (std::size_t i = 1; copy && word == "other" && i < expected.size(); ++i) {
            if (expected[i] && *expected[i] == *copy) word = "expected " + std::to_string(i);
        }
        words += word + " ";
    }
    return words;
}

class FaultWalk : public ::testing::TestWithParam<std::tuple<std::size_t, bool>> {};

std::string describe(const Command& c, const Call& call, long at, const std::string& kind,
                     bool hole) {
    return std::string(c.name) + (hole ? " (a copy missing)" : "") + ": " + kind + " at call " +
           std::to_string(at) + " (" + call.name + " " + call.file + ")";
}

TEST_P(FaultWalk, NoOriginalIsLostAndNoFailureIsReportedAsSuccess) {
    const auto [row, hole] = GetParam();
    const Command& c = commands()[row];
    const Layout l = layout(hole);
    // A row in which the game saves: its save is the original to keep.
    const Bytes original = std::string(c.target) == "HERO.CHR" ? l.hero
                           : c.game_saves_at >= 0              ? the_games_save(l.save)
                                                               : l.save;
    TempDir temp("vd-faults");
    const fs::path dir = temp.path() / "game", side = temp.path();
    write_bytes(side / "games-save", the_games_save(l.save));

    // The clean run: its calls, its result and the folder it leaves.
    lay_out(dir, l);
    const Outcome clean = run(c, dir, side, {});
    ASSERT_TRUE(succeeded(c, clean)) << c.name << ": " << clean.status << "\n"
                                     << clean.out << clean.err;
    const std::vector<Call> calls = trace(side);
    ASSERT_FALSE(calls.empty());
    const Bytes result = read_bytes(dir / c.target);
    ASSERT_NE(result, original) << c.name << " changes nothing";
    const std::set<std::string> names = names_in(dir);
    const auto after_success = expected_copies(l, c.target, {original});
    ASSERT_TRUE(copies_of(dir, c.target) == after_success) << c.name << ": the copies";

    // Where the game saves, the faults start after its save: before it the
    // run is any other editor session, walked in the rows above.
    long first_fault = 1;
    for (std::size_t i = 0; c.game_saves_at >= 0 && i < calls.size(); ++i) {
        if (calls[i].file == "SAVE.DBS.game-saved-here") first_fault = static_cast<long>(i) + 2;
    }
    ASSERT_TRUE(c.game_saves_at < 0 || first_fault > 1)
        << c.name << ": the game's save is not traced";
    long faults = 0, survivors = 0;
    for (long at = first_fault; at <= static_cast<long>(calls.size()); ++at) {
        const Call& call = calls[static_cast<std::size_t>(at - 1)];
        for (const std::string& kind : faults_for(call.name)) {
            const std::string what = describe(c, call, at, kind, hole);
            bool survived = true;
            const auto check = [&](bool holds, const std::string& broken) {
                EXPECT_TRUE(holds) << what << ": " << broken;
                survived = survived && holds;
            };
            ++faults;
            lay_out(dir, l);
            const Outcome faulty = run(c, dir, side, {at, kind});
            const Bytes file = read_bytes(dir / c.target);
            const auto copies = copies_of(dir, c.target);
            const bool copy_holds_original =
                std::find(copies.begin(), copies.end(), std::optional<Bytes>(original)) !=
                copies.end();
            check(file.size() == original.size(), "the file changed its length");
            check(file == original || file == result || copy_holds_original,
                  "a mix and no copy of the original");
            check(file == original || copy_holds_original, "the original is lost");
            if (succeeded(c, faulty)) {
                check(!must_fail(call, kind), "a failed call passed over and success reported");
                check(file == result, "success reported, result not written");
                check(copies == after_success, "success reported, copies wrong");
            } else if (c.editor && faulty.status == 4) {
                const std::string reason = reason_of(kind);
                // In a message window, or on the main screen's status line (a
                // state its history could not keep, the edit going on).
                check(reason.empty() ||
                          words_of(faulty.screens).find(reason) != std::string::npos ||
                          faulty.screens.find(reason) != std::string::npos,
                      "the system's reason is not shown: " + words_of(faulty.screens));
            } else if (faulty.status == 1 && !c.editor) {
                check(faulty.err.find("veldrin: ") != std::string::npos,
                      "a failure without its reason on standard error: " + faulty.err);
                const std::string reason = reason_of(kind);
                check(reason.empty() || faulty.err.find(reason) != std::string::npos,
                      "the system's reason is not said: " + faulty.err);
            }

            // Only a kill may leave a temporary behind: a run that ends by
            // itself takes its own away, whatever failed, unless the removal
            // itself is what failed.
            if (!kind.starts_with("kill") && call.name != "unlink") {
                for (const std::string& name : names_in(dir)) {
                    check(name.find(".tmp-") == std::string::npos,
                          "a run that ended by itself left " + name);
                }
            }
            const bool mixed = file != original && file != result;
            const Outcome next = run(c.next ? c.next(dir, result) : c, dir, side, {});
            check(succeeded(c, next), "the next run failed (" + std::to_string(next.status) +
                                          ")\n" + next.out + next.err);
            check(read_bytes(dir / c.target) == result,
                  "the next run did not write the result: " + std::to_string(next.status) + " " +
                      words_of(next.screens) + next.err);
            // A file a killed write left half done loses nothing: the copy
            // made for that write holds the file as the write found it, and
            // the next run keeps the mix as the newest copy in front of it
            // (the oldest goes). So does a command that writes twice and is
            // stopped after its first write: a state of the file of its own.
            // (A later write of a run leaves a note, so that its mix pushes no
            // copy out: the save file's unit tests hold that.)
            const auto copies_now = copies_of(dir, c.target);
            const bool own_state =
                (mixed && copies_now == expected_copies(l, c.target, {file, original})) ||
                // A run the game saved under kept the file as it
                // opened it; the next run keeps the game's save.
                (c.game_saves_at >= 0 &&
                 copies_now == expected_copies(l, c.target, {original, l.save}));
            check(copies_now == after_success || own_state,
                  std::string("the copies after the next run are not the five older originals") +
                      (mixed ? " (after a write cut short)" : "") + ": " +
                      which_copies(copies_now, original, result, after_success));
            check(names_in(dir) == names, "stray or missing files after the next run");
            if (survived) ++survivors;
        }
    }
    if (const char* counts = std::getenv("VD_FAULT_COUNTS")) {
        std::ofstream(counts, std::ios::app)
            << c.name << (hole ? "+hole" : "") << '\t' << calls.size() << '\t' << faults << '\t'
            << survivors << '\n';
    }
}

std::string walk_name(const ::testing::TestParamInfo<std::tuple<std::size_t, bool>>& info) {
    return std::string(commands()[std::get<0>(info.param)].name) +
           (std::get<1>(info.param) ? "_hole" : "");
}

INSTANTIATE_TEST_SUITE_P(EveryWriteCommand, FaultWalk,
                         ::testing::Combine(::testing::Range<std::size_t>(0, commands().size()),
                                            ::testing::Bool()),
                         walk_name);

// A file that cannot be opened: the text of the batch mode or the listing on
// standard output, as it stands, and the file with the system's reason on
// standard error.
TEST(OpenFailures, KeepTheirTextAndSayTheReasonOnStandardError) {
    struct Case {
        std::vector<std::string> args;
        const char* opened;  // the file whose first open fails
        const char* kind;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {{"SAVE.DBS", "/ALL"},
         "SAVE.DBS",
         "eacces",
         "Error opening file SAVE.DBS",
         "veldrin: SAVE.DBS: Permission denied\n"},
        {{"SAVE.DBS", "/HEAL"},
         "SAVE.DBS",
         "eio",
         "Error opening file SAVE.DBS",
         "veldrin: SAVE.DBS: Input/output error\n"},
        {{"*.DBS", "/P"},
         "SAVE.DBS",
         "eacces",
         "\nFile open Error for SAVE.DBS",
         "veldrin: SAVE.DBS: Permission denied\n"},
        {{"--import", "SAVE.DBS", "1", "HERO.CHR"},
         "HERO.CHR",
         "eacces",
         "",
         "veldrin: Cannot open HERO.CHR: Permission denied; nothing was written\n"},
    };
    const Layout l = layout(false);
    for (const Case& t : cases) {
        TempDir temp("vd-open");
        const fs::path dir = temp.path() / "game", side = temp.path();
        const Command c{"open", false, t.args, {}, "SAVE.DBS"};
        lay_out(dir, l);
        run(c, dir, side, {});
        long at = 0;
        const std::vector<Call> calls = trace(side);
        for (std::size_t i = 0; i < calls.size() && !at; ++i) {
            if (calls[i].name == "open" && calls[i].file == t.opened) at = static_cast<long>(i + 1);
        }
        ASSERT_GT(at, 0) << t.opened;
        lay_out(dir, l);
        const Outcome r = run(c, dir, side, {at, t.kind});
        EXPECT_EQ(r.status, t.args[0] == "*.DBS" ? 0 : 1) << t.args[0];
        EXPECT_EQ(r.out, t.out) << t.args[0];
        EXPECT_EQ(r.err, t.err) << t.args[0];
        EXPECT_TRUE(read_bytes(dir / "SAVE.DBS") == l.save);
    }
}

// Each command that writes the save file opens it once: every look at it,
// the check before the write and the summary go by the bytes read under its
// lock, never by a second open that would read around the lock (or drop it).
TEST(OneOpen, EveryWriteCommandOpensItsSaveFileOnce) {
    const Layout l = layout(false);
    for (const Command& c : commands()) {
        if (std::string(c.target) != "SAVE.DBS") continue;
        TempDir temp("vd-one-open");
        const fs::path dir = temp.path() / "game", side = temp.path();
        lay_out(dir, l);
        ASSERT_TRUE(succeeded(c, run(c, dir, side, {}))) << c.name;
        int opens = 0;
        for (const Call& call : trace(side)) {
            if (call.name == "open" && call.file == "SAVE.DBS") ++opens;
        }
        EXPECT_EQ(opens, 1) << c.name;
    }
}

// The game saves its file in place, as it does: it opens the file and writes
// `theirs` over it. While veldrin holds the file's lease the open is held
// back, and veldrin is told; the save then comes from a child whose open goes
// through once veldrin lets go of the file: its pid is returned (0 when the
// save was made at once). The child ends with 0 when, at its open, the file
// still held `before`, 1 when it did not.
pid_t game_saves(const fs::path& file, const Bytes& theirs, const Bytes& before) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) {
        EXPECT_EQ(::pwrite(fd, theirs.data(), theirs.size(), 0),
                  static_cast<ssize_t>(theirs.size()));
        ::close(fd);
        return 0;
    }
    EXPECT_EQ(errno, EWOULDBLOCK) << std::strerror(errno);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int held = ::open(file.c_str(), O_RDWR);
        if (held < 0) ::_exit(2);
        Bytes now(before.size() + 1);
        const ssize_t got = ::pread(held, now.data(), now.size(), 0);
        now.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        const bool wrote =
            ::pwrite(held, theirs.data(), theirs.size(), 0) == static_cast<ssize_t>(theirs.size());
        ::close(held);
        ::_exit(!wrote ? 2 : now == before ? 0 : 1);
    }
    return pid;
}

// The end of a save held back by game_saves: its status, or -1.
int held_back_save_status(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Another program saves the game while veldrin makes its copy.
class SaveDuringTheCopy : public ::testing::TestWithParam<std::size_t> {};

TEST_P(SaveDuringTheCopy, TheOtherWritersBytesSurvive) {
    const Command& c = commands()[GetParam()];
    const Layout l = layout(false);
    TempDir temp("vd-race");
    const fs::path dir = temp.path() / "game", side = temp.path();
    lay_out(dir, l);
    ASSERT_TRUE(succeeded(c, run(c, dir, side, {})));
    const std::vector<Call> calls = trace(side);
    // From the first step of the copy (the look at SAVE.DBS.BAK before its
    // temporary is made) to the write itself.
    long first = 0, write = 0;
    for (long i = 1; i <= static_cast<long>(calls.size()); ++i) {
        const Call& call = calls[static_cast<std::size_t>(i - 1)];
        if (!first && call.name == "mkstemp" && call.file.starts_with("SAVE.DBS.BAK")) {
            first = i;
            for (long j = i - 1; j >= 1; --j) {
                const Call& before = calls[static_cast<std::size_t>(j - 1)];
                if (before.file != "SAVE.DBS.BAK") break;
                first = j;
            }
        }
        if (first && !write && call.name == "pwrite" && call.file == "SAVE.DBS") write = i;
    }
    ASSERT_GT(first, 0);
    ASSERT_GT(write, first);
    Bytes theirs = l.save;
    const std::size_t slot0 = theirs.size() - 6 * kRecord;
    theirs[slot0 + 20] ^= 0x11;                // the game saved slot 1 ...
    theirs[slot0 + 3 * kRecord + 40] ^= 0x22;  // ... and slot 4
    long survivors = 0;
    for (long at = first; at < write; ++at) {
        const Call& call = calls[static_cast<std::size_t>(at - 1)];
        const std::string what = std::string(c.name) + ": saved before call " + std::to_string(at) +
                                 " (" + call.name + " " + call.file + ")";
        lay_out(dir, l);
        pid_t held_back = 0;
        const Outcome r = run(c, dir, side, {at, "", true},
                              [&] { held_back = game_saves(dir / "SAVE.DBS", theirs, l.save); });
        // Told of the game's open between its check and its write, veldrin
        // writes nothing.
        if (held_back) {
            EXPECT_EQ(held_back_save_status(held_back), 0)
                << what << ": veldrin wrote while the game's open was held back";
        }
        EXPECT_TRUE(read_bytes(dir / "SAVE.DBS") == theirs) << what << ": the game's save was lost";
        EXPECT_FALSE(succeeded(c, r)) << what << ": success reported";
        EXPECT_TRUE(read_bytes(dir / "SAVE.DBS.BAK") == l.save)
            << what << ": the copy is not of what veldrin read";
        if (read_bytes(dir / "SAVE.DBS") == theirs && !succeeded(c, r)) ++survivors;
    }
    if (const char* counts = std::getenv("VD_FAULT_COUNTS")) {
        std::ofstream(counts, std::ios::app) << "race:" << c.name << '\t' << write - first << '\t'
                                             << write - first << '\t' << survivors << '\n';
    }
}

std::string race_name(const ::testing::TestParamInfo<std::size_t>& info) {
    return commands()[info.param].name;
}

// The commands that change the save file itself.
std::vector<std::size_t> save_file_writes() {
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < commands().size(); ++i) {
        if (std::string(commands()[i].target) == "SAVE.DBS") rows.push_back(i);
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(EverySaveFileWrite, SaveDuringTheCopy,
                         ::testing::ValuesIn(save_file_writes()), race_name);

// The game saves right after veldrin's write, before veldrin has read its
// write back: the game's save is what the file holds, and veldrin does not
// claim a write that the file no longer shows.
class SaveRightAfterTheWrite : public ::testing::TestWithParam<std::size_t> {};

TEST_P(SaveRightAfterTheWrite, IsSaidAndNotClaimed) {
    const Command& c = commands()[GetParam()];
    const Layout l = layout(false);
    TempDir temp("vd-after");
    const fs::path dir = temp.path() / "game", side = temp.path();
    lay_out(dir, l);
    ASSERT_TRUE(succeeded(c, run(c, dir, side, {})));
    const std::vector<Call> calls = trace(side);
    long write = 0, read_back = 0;
    for (long i = 1; i <= static_cast<long>(calls.size()) && !read_back; ++i) {
        const Call& call = calls[static_cast<std::size_t>(i - 1)];
        if (call.file != "SAVE.DBS") continue;
        if (!write && call.name == "pwrite") write = i;
        if (write && call.name == "pread") read_back = i;
    }
    ASSERT_GT(write, 0);
    ASSERT_GT(read_back, write) << c.name << ": the write is not read back";
    Bytes theirs = l.save;
    theirs[theirs.size() - 6 * kRecord + 20] ^= 0x11;
    theirs[100] ^= 0x22;  // and the world outside the party
    for (long at = write + 1; at <= read_back; ++at) {
        const Call& call = calls[static_cast<std::size_t>(at - 1)];
        const std::string what = std::string(c.name) + ": saved before call " + std::to_string(at) +
                                 " (" + call.name + " " + call.file + ")";
        lay_out(dir, l);
        pid_t held_back = 0;
        const Outcome r = run(c, dir, side, {at, "", true},
                              [&] { held_back = game_saves(dir / "SAVE.DBS", theirs, l.save); });
        if (held_back) {
            // Held back until veldrin's write was synced, the game saved after
            // it: whether the read-back saw that save is a matter of instants.
            EXPECT_GE(held_back_save_status(held_back), 0) << what;
            EXPECT_TRUE(read_bytes(dir / "SAVE.DBS") == theirs)
                << what << ": the game's save was lost";
            continue;
        }
        EXPECT_TRUE(read_bytes(dir / "SAVE.DBS") == theirs) << what << ": the game's save was lost";
        EXPECT_FALSE(succeeded(c, r)) << what << ": success claimed";
        if (!c.editor) {
            EXPECT_NE(r.err.find("does not hold what veldrin wrote"), std::string::npos)
                << what << ": " << r.err;
        }
    }
}

// The game renames a new file over the save right after veldrin's write:
// veldrin's descriptor reads its own write back, so the name tells.
TEST_P(SaveRightAfterTheWrite, ARenameOverTheSaveIsSaid) {
    const Command& c = commands()[GetParam()];
    const Layout l = layout(false);
    TempDir temp("vd-renamed");
    const fs::path dir = temp.path() / "game", side = temp.path();
    lay_out(dir, l);
    ASSERT_TRUE(succeeded(c, run(c, dir, side, {})));
    const std::vector<Call> calls = trace(side);
    long write = 0, read_back = 0;
    for (long i = 1; i <= static_cast<long>(calls.size()) && !read_back; ++i) {
        const Call& call = calls[static_cast<std::size_t>(i - 1)];
        if (call.file != "SAVE.DBS") continue;
        if (!write && call.name == "pwrite") write = i;
        if (write && call.name == "pread") read_back = i;
    }
    ASSERT_GT(read_back, write);
    Bytes theirs = l.save;
    theirs[theirs.size() - 6 * kRecord + 20] ^= 0x11;
    for (long at = write + 1; at <= read_back; ++at) {
        const Call& call = calls[static_cast<std::size_t>(at - 1)];
        const std::string what = std::string(c.name) + ": renamed over before call " +
                                 std::to_string(at) + " (" + call.name + " " + call.file + ")";
        lay_out(dir, l);
        const Outcome r = run(c, dir, side, {at, "", true}, [&] {
            write_bytes(side / "NEW.DBS", theirs);
            fs::rename(side / "NEW.DBS", dir / "SAVE.DBS");
        });
        EXPECT_TRUE(read_bytes(dir / "SAVE.DBS") == theirs) << what << ": the game's save was lost";
        EXPECT_FALSE(succeeded(c, r)) << what << ": success claimed";
        if (!c.editor) {
            EXPECT_NE(r.err.find("was replaced on the disk"), std::string::npos)
                << what << ": " << r.err;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EverySaveFileWrite, SaveRightAfterTheWrite,
                         ::testing::ValuesIn(save_file_writes()), race_name);

// A folder laid out by someone else: the copy's and the notes' names hold a
// second name of the save, a FIFO, a file another user can change or a note
// crafted to make the run skip its copy. Each write command must end, keep
// the original in a copy that is the player's own file, and leave what it
// cannot trust where it is.
struct Planted {
    const char* name;
    bool needs_root;                // lays down files of another user
    bool written;                   // the command still writes (else it refuses, writing nothing)
    std::vector<std::string> kept;  // what must still be there afterwards, as laid down
    void (*plant)(const fs::path& dir, const Layout& l);
};

constexpr uid_t kOtherUser = 65534;
constexpr const char* kNoteName = "SAVE.DBS.BAK.tmp-1-AAAAAA";

void chown_or_throw(const fs::path& p, uid_t uid) {
    if (::lchown(p.c_str(), uid, uid) != 0) throw std::runtime_error("cannot chown " + p.string());
}

// A note of a write at byte 10 that the save looks cut short against the
// first copy (which differs from it only there): one a killed run could have left.
Bytes crafted_note(const Layout& l) {
    Bytes note = {'V', 'D', 'W', 'R', 'I', 'T', 'E', '1', 10, 0, 0, 0, 0, 0, 0, 0};
    note.push_back(l.save[10]);
    note.push_back(static_cast<std::uint8_t>(l.save[11] ^ 0xFF));
    return note;
}

const std::vector<Planted>& planted_cases() {
    static const std::vector<Planted> table = {
        {"hard_link",
         false,
         true,
         {},
         [](const fs::path& dir, const Layout&) {
             fs::remove(dir / "SAVE.DBS.BAK");
             fs::create_hard_link(dir / "SAVE.DBS", dir / "SAVE.DBS.BAK");
         }},
        {"fifo_at_a_temporary",
         false,
         true,
         {kNoteName},
         [](const fs::path& dir, const Layout&) {
             ASSERT_EQ(::mkfifo((dir / kNoteName).c_str(), 0644), 0);
         }},
        {"fifo_at_the_copy",
         false,
         false,
         {"SAVE.DBS.BAK"},
         [](const fs::path& dir, const Layout& l) {
             fs::remove(dir / "SAVE.DBS.BAK");
             ASSERT_EQ(::mkfifo((dir / "SAVE.DBS.BAK").c_str(), 0644), 0);
             write_bytes(dir / kNoteName, crafted_note(l));
             fs::permissions(dir / kNoteName, fs::perms::owner_read | fs::perms::owner_write);
         }},
        {"copy_others_can_write",
         false,
         true,
         {},
         [](const fs::path& dir, const Layout& l) {
             write_bytes(dir / "SAVE.DBS.BAK", l.save);
             fs::permissions(dir / "SAVE.DBS.BAK", fs::perms(0666));
         }},
        {"copy_of_another_user",
         true,
         true,
         {},
         [](const fs::path& dir, const Layout& l) {
             write_bytes(dir / "SAVE.DBS.BAK", l.save);
             fs::permissions(dir / "SAVE.DBS.BAK", fs::perms(0644));
             chown_or_throw(dir / "SAVE.DBS.BAK", kOtherUser);
         }},
        // The player's own file: it goes with the other temporaries, untaken.
        {"note_others_can_write",
         false,
         true,
         {},
         [](const fs::path& dir, const Layout& l) {
             write_bytes(dir / kNoteName, crafted_note(l));
             fs::permissions(dir / kNoteName, fs::perms(0666));
         }},
        {"note_of_another_user",
         true,
         true,
         {kNoteName},
         [](const fs::path& dir, const Layout& l) {
             write_bytes(dir / kNoteName, crafted_note(l));
             fs::permissions(dir / kNoteName, fs::perms(0600));
             chown_or_throw(dir / kNoteName, kOtherUser);
         }},
        {"note_with_a_second_name",
         false,
         true,
         {kNoteName},
         [](const fs::path& dir, const Layout& l) {
             write_bytes(dir / kNoteName, crafted_note(l));
             fs::permissions(dir / kNoteName, fs::perms(0600));
             fs::create_hard_link(dir / kNoteName, dir.parent_path() / "elsewhere");
         }},
        {"save_of_another_user",
         true,
         true,
         {},
         [](const fs::path& dir, const Layout&) {
             fs::permissions(dir / "SAVE.DBS", fs::perms(0666));
             chown_or_throw(dir / "SAVE.DBS", kOtherUser);
         }},
    };
    return table;
}

class PlantedFiles : public ::testing::TestWithParam<std::tuple<std::size_t, const char*>> {};

TEST_P(PlantedFiles, NeitherHangNorTrustNorLoseTheOriginal) {
    const Planted& p = planted_cases()[std::get<0>(GetParam())];
    const Command& c = command_named(std::get<1>(GetParam()));
    if (p.needs_root && ::geteuid() != 0) {
        GTEST_SKIP() << "laying down another user's files needs root";
    }
    const Layout l = layout(false);
    TempDir temp("vd-planted");
    const fs::path dir = temp.path() / "game", side = temp.path();
    lay_out(dir, l);
    ASSERT_TRUE(succeeded(c, run(c, dir, side, {})));
    const Bytes result = read_bytes(dir / "SAVE.DBS");
    lay_out(dir, l);
    fs::remove(side / "elsewhere");
    p.plant(dir, l);
    struct stat save_before {};
    ASSERT_EQ(::stat((dir / "SAVE.DBS").c_str(), &save_before), 0);
    std::map<std::string, struct stat> planted;
    for (const std::string& name : p.kept) {
        struct stat info {};
        ASSERT_EQ(::lstat((dir / name).c_str(), &info), 0) << name;
        planted[name] = info;
    }
    const Outcome r = run(c, dir, side, {});
    const std::string what = std::string(p.name) + ", " + c.name + ": ";
    ASSERT_LT(r.status, 128) << what << "ended by a signal";
    const Bytes file = read_bytes(dir / "SAVE.DBS");
    if (p.written) {
        EXPECT_TRUE(succeeded(c, r)) << what << r.status << "\n" << r.out << r.err;
        EXPECT_TRUE(file == result) << what << "the result is not written";
        // The copy holds the original, and is a file of its own that only
        // the save's owner can change.
        struct stat copy {
        }, save{};
        ASSERT_EQ(::lstat((dir / "SAVE.DBS.BAK").c_str(), &copy), 0) << what;
        ASSERT_EQ(::stat((dir / "SAVE.DBS").c_str(), &save), 0) << what;
        EXPECT_TRUE(read_bytes(dir / "SAVE.DBS.BAK") == l.save)
            << what << "no copy of the original";
        EXPECT_TRUE(S_ISREG(copy.st_mode)) << what;
        EXPECT_EQ(copy.st_nlink, 1u) << what;
        EXPECT_FALSE(copy.st_dev == save.st_dev && copy.st_ino == save.st_ino) << what;
        EXPECT_EQ(copy.st_uid, save_before.st_uid) << what << "the copy is not the save's owner's";
        EXPECT_EQ(copy.st_mode & S_IWOTH, 0u) << what << "others can change the copy";
    } else {
        EXPECT_EQ(r.status, 1) << what << r.out << r.err;
        EXPECT_TRUE(file == l.save) << what << "written although it was refused";
        EXPECT_NE(r.err.find("veldrin: "), std::string::npos) << what << "no reason: " << r.err;
    }
    for (const auto& [name, before] : planted) {
        struct stat after {};
        EXPECT_EQ(::lstat((dir / name).c_str(), &after), 0) << what << name << " is gone";
        EXPECT_EQ(after.st_ino, before.st_ino) << what << name << " was replaced";
        if (S_ISREG(before.st_mode) && name == kNoteName) {
            EXPECT_NE(r.err.find(kNoteName), std::string::npos)
                << what << "the note left alone is not said: " << r.err;
        }
    }
}

std::string planted_name(
    const ::testing::TestParamInfo<std::tuple<std::size_t, const char*>>& info) {
    return std::string(planted_cases()[std::get<0>(info.param)].name) + "_" +
           std::get<1>(info.param);
}

INSTANTIATE_TEST_SUITE_P(HostileFolders, PlantedFiles,
                         ::testing::Combine(::testing::Range<std::size_t>(0,
                                                                          planted_cases().size()),
                                            ::testing::Values("batch", "import", "restore")),
                         planted_name);

}  // namespace
}  // namespace vd::test_support
