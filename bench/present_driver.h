// Measures what the terminal display writes: a scenario runs in a child on a
// pseudo-terminal with the real TerminalDisplay, and the parent counts the
// bytes that arrive on the terminal's side, phase by phase. The parent also
// types keys for the child on request, as a user at that terminal would.
//
// To add a scenario, register it from a file of your own linked into a bench
// program whose main() calls bench::run_driver:
//   static bench::Registration r("list_pgdn", [](bench::BenchSession& s) { ... });
#pragma once

#include <functional>
#include <string>

namespace bench {

class BenchSession {
  public:
    // Ends the current phase: the bytes written since the previous phase are
    // counted under `name`, divided by `steps` for a per-step figure.
    void phase(const std::string& name, int steps = 1);
    // The parent types `count` presses of a key: down, up, left, right, pgdn,
    // pgup, home, end, enter, esc, f1..f10, or one plain character.
    void send_keys(const std::string& key, int count = 1);
    // Repeat count for the measured steps (--steps N, default 100).
    int steps() const { return steps_; }
    // Brackets the instructions callgrind counts (--instr-atstart=no).
    void start_counting();
    void stop_counting();

    BenchSession(int control_fd, int ack_fd, int steps)
        : control_fd_(control_fd), ack_fd_(ack_fd), steps_(steps) {}

  private:
    void request(const std::string& line);
    int control_fd_;
    int ack_fd_;
    int steps_;
};

using Scenario = std::function<void(BenchSession&)>;

struct Registration {
    Registration(const std::string& name, Scenario scenario);
};

// present_bench SCENARIO [--steps N] [--dump FILE]: prints one line per phase,
// "phase <name> bytes <total> per_step <bytes>"; --dump keeps what the
// terminal received, phases marked. Returns the scenario's exit status.
int run_driver(int argc, char** argv);

}  // namespace bench
