// A game that honours no lock, saving its file in place every few
// milliseconds, beside veldrin batch runs one after another on the same file.
// Each game save carries a number twice: in the first character's gold (inside
// the records veldrin writes) and in the world before the records (which
// veldrin never writes). Before each save the game reads the file: a number
// older than its last save means that save was lost, written over by a
// veldrin that read the file before it.
//
//   game_race VELDRIN SAMPLE_SAVE DIR RUNS
//
// Prints "runs N", "claimed N" (runs that said they wrote), "saves N",
// "lost N" and "false_claims N": lost saves under which only runs ran that
// claimed their write (a run that said the file no longer held what it wrote
// made no claim).
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kRecord = 584;
constexpr std::size_t kGold = 20;
constexpr std::size_t kWorld = 16;

struct Span {
    Clock::time_point from, to;
    int status = 0;
};

std::uint32_t number_at(const Bytes& b, std::size_t at) {
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= std::uint32_t{b[at + i]} << (8 * i);
    return n;
}

void put_number(Bytes& b, std::size_t at, std::uint32_t n) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(n >> (8 * i));
}

Bytes read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: game_race VELDRIN SAMPLE_SAVE DIR RUNS\n");
        return 2;
    }
    // The runs start in DIR: the program is named from anywhere.
    char* found = ::realpath(argv[1], nullptr);
    if (!found) {
        std::perror(argv[1]);
        return 2;
    }
    const std::string veldrin = found, dir = argv[3];
    std::free(found);
    const int runs = std::atoi(argv[4]);
    const Bytes base = read_all(argv[2]);
    if (base.size() < 6 * kRecord + kWorld + 4) return 2;
    const std::size_t gold = base.size() - 6 * kRecord + kGold;
    const std::string save = dir + "/SAVEGAME.DBS";
    {
        std::ofstream(save, std::ios::binary)
            .write(reinterpret_cast<const char*>(base.data()), static_cast<long>(base.size()));
        // Present, so that the batch run asks nothing, and outside its concern.
        const Bytes zeros(42008, 0);
        std::ofstream(dir + "/SCENARIO.GLD", std::ios::binary)
            .write(reinterpret_cast<const char*>(zeros.data()), static_cast<long>(zeros.size()));
    }

    std::atomic<bool> stop{false};
    std::mutex lock;
    std::vector<Span> lost;  // from the end of the lost save to the read that found it
    long saves = 0;
    std::thread game([&] {
        std::mt19937 random(12345);
        std::uniform_int_distribution<int> pause_us(1000, 5000);
        std::uint32_t last = 0;
        Clock::time_point saved_at = Clock::now();
        Bytes now(base.size());
        while (!stop) {
            const int fd = ::open(save.c_str(), O_RDWR | O_CLOEXEC);
            if (fd < 0) break;
            const ssize_t got = ::pread(fd, now.data(), now.size(), 0);
            const Clock::time_point read_at = Clock::now();
            if (got == static_cast<ssize_t>(now.size()) && last != 0 &&
                (number_at(now, gold) < last || number_at(now, kWorld) < last)) {
                std::lock_guard<std::mutex> hold(lock);
                lost.push_back({saved_at, read_at});
            }
            Bytes next = base;
            put_number(next, gold, last + 1);
            put_number(next, kWorld, last + 1);
            if (::pwrite(fd, next.data(), next.size(), 0) == static_cast<ssize_t>(next.size())) {
                ++last;
                ++saves;
            }
            saved_at = Clock::now();
            ::close(fd);
            std::this_thread::sleep_for(std::chrono::microseconds(pause_us(random)));
        }
    });

    std::vector<Span> spans;
    int claimed = 0;
    for (int r = 0; r < runs; ++r) {
        Span s;
        s.from = Clock::now();
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            if (null < 0 || ::chdir(dir.c_str()) != 0) ::_exit(127);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execl(veldrin.c_str(), veldrin.c_str(), "SAVEGAME.DBS", "/ALL",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        s.to = Clock::now();
        s.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (s.status == 0) ++claimed;
        if (s.status >= 2) {
            std::fprintf(stderr, "game_race: a run ended with status %d\n", s.status);
            stop = true;
            game.join();
            return 1;
        }
        spans.push_back(s);
    }
    // One more look, for a save lost by the last run.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
    game.join();

    int false_claims = 0;
    for (const Span& l : lost) {
        bool under_a_claim = false, under_a_warning = false;
        for (const Span& s : spans) {
            if (s.to < l.from || s.from > l.to) continue;
            (s.status == 0 ? under_a_claim : under_a_warning) = true;
        }
        if (under_a_claim && !under_a_warning) ++false_claims;
    }
    std::printf("runs %d\nclaimed %d\nsaves %ld\nlost %zu\nfalse_claims %d\n", runs, claimed, saves,
                lost.size(), false_claims);
    return 0;
}
