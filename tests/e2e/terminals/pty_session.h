// Runs a program on a pseudo-terminal of its own, as a terminal emulator
// would: bytes written to it arrive as typed, in one burst per write, exactly
// as given (no terminal in between translates them), and everything it writes
// is kept. Needs no terminal of the test's own, so it runs under CI too.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace e2e {

class PtySession {
  public:
    // Runs argv[0] with `environment` (NAME=value) added, in `workdir`, on a
    // terminal of columns x rows.
    PtySession(const std::vector<std::string>& argv, const std::string& workdir,
               const std::vector<std::string>& environment, int columns = 80, int rows = 25);
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    // One write: what a terminal sends for one key press.
    void type(std::string_view bytes);

    // Everything the program wrote so far (reads what is waiting first).
    const std::string& output();
    // Waits until the output from byte `from` on holds `text`.
    bool wait_for(const std::string& text, std::size_t from = 0, int timeout_ms = 5000);
    // Waits until the output from byte `from` on holds `count` bytes `byte`.
    bool wait_for_count(char byte, std::size_t count, std::size_t from, int timeout_ms = 5000);

    // Closes the terminal, as a closed window or a dropped connection does.
    void hang_up();

    bool running();
    bool wait_for_exit(int timeout_ms = 5000);
    // The exit status once ended (128 + signal when a signal ended it); -1 before.
    int exit_status() const { return status_; }

  private:
    void read_for(int timeout_ms);
    template <typename Pred>
    bool poll_until(int timeout_ms, Pred done);

    int master_ = -1;
    pid_t pid_ = -1;
    int status_ = -1;
    std::string output_;
};

}  // namespace e2e
