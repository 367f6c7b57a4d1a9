// veldrin with its full-screen editor on the headless display, so that the
// fault walker can run an editor session as a process of its own: the keys
// come from the file named by VD_KEYS (decimal key codes), and a session that
// ends normally after showing a failure ends with status 4 instead of 0, so
// that the walker can tell a reported failure from a success; the screen of
// the first failure goes to the file named by VD_SCREENS. With VD_GAME_SAVE
// (a file) and VD_GAME_AT (a key's number, from 0), the game saves: those
// bytes go over SAVE.DBS in place as the editor waits for that key, through
// the system itself, so that the fault library neither counts nor fails it;
// a look for a file that is not there marks the moment in the trace.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "commands/program_start.h"
#include "editor/main_screen.h"
#include "platform/console.h"
#include "platform/headless_display.h"
#include "platform/program_exit.h"

namespace {

constexpr int kFailureShown = 4;
constexpr int kKeysRanOut = 3;

bool failure_shown = false;

// Words that only a failure's message holds.
const char* const kFailureWords[] = {"not written",       "Cannot",          "Error",
                                     "Nothing was saved", "was not changed", "changed on the disk",
                                     "not maximised",     "not kept"};

// The game stand-in: its save, in place, as a DOS program's "r+b" writes it.
void game_saves() {
    const char* from = std::getenv("VD_GAME_SAVE");
    if (!from) return;
    std::ifstream in(from, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const long fd = ::syscall(SYS_openat, AT_FDCWD, "SAVE.DBS", O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::syscall(SYS_pwrite64, fd, bytes.data(), bytes.size(), 0L);
    ::syscall(SYS_close, fd);
    const int mark = ::open("SAVE.DBS.game-saved-here", O_RDONLY | O_CLOEXEC);
    if (mark >= 0) ::close(mark);
}

class WatchingDisplay : public platform::HeadlessDisplay {
  public:
    using HeadlessDisplay::HeadlessDisplay;
    int wait_key() override {
        if (const char* at = std::getenv("VD_GAME_AT"); at && waits_++ == std::atoi(at)) {
            game_saves();
        }
        return HeadlessDisplay::wait_key();
    }
    void present(const platform::VideoMemory& vm) override {
        HeadlessDisplay::present(vm);
        std::string screen;
        bool failure = false;
        for (int row = 1; row <= platform::VideoMemory::kRows; ++row) {
            const std::string text = platform::row_text(row);
            screen += text + "\n";
            for (const char* word : kFailureWords) {
                if (text.find(word) != std::string::npos) failure = true;
            }
        }
        // The walker reads what the failures said (VD_SCREENS, a file outside the folder).
        if (failure && !failure_shown && std::getenv("VD_SCREENS")) {
            std::ofstream(std::getenv("VD_SCREENS"), std::ios::app) << screen;
        }
        failure_shown = failure_shown || failure;
    }

  private:
    int waits_ = 0;
};

std::vector<int> script() {
    std::vector<int> keys;
    if (const char* file = std::getenv("VD_KEYS")) {
        std::ifstream in(file);
        for (int k = 0; in >> k;) keys.push_back(k);
    }
    return keys;
}

platform::ExitStatus headless_editor(vd::SaveSession& session, vd::ScenarioDatabase& scenario) {
    con::attach_display(std::make_unique<WatchingDisplay>(script()));
    platform::ExitStatus end;
    try {
        end = vd::run_editor(session, &scenario);
    } catch (const platform::ScriptExhausted&) {
        return {kKeysRanOut, {}};
    }
    if (end.status == 0 && failure_shown) end.status = kFailureShown;
    return end;
}

}  // namespace

int main(int argc, char** argv) {
    vd::ScenarioDatabase scenario;
    vd::SaveSession session;
    return platform::run_program(
        [&] { return vd::program_start(argc, argv, session, scenario, headless_editor); });
}
