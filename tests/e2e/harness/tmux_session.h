// Drives a program in a real terminal emulator: a detached tmux session on a
// private server, keys sent by name, the pane captured as text (optionally with
// its colour escapes). Every wait polls with a bounded timeout; nothing sleeps
// for a fixed time.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace e2e {

// One cell of the pane as the terminal shows it. Colours are terminal palette
// numbers: 0..7 the ANSI colours (red before blue), 8..15 their bright forms,
// -1 the terminal's default; 256-colour indexes as they are.
struct StyledCell {
    std::string text;  // the character, UTF-8
    int fg = -1;
    int bg = -1;
    bool bold = false;
    bool reverse = false;
    bool underline = false;
};

// The terminal palette number of a DOS colour number (0 black, 1 blue, ...
// 14 yellow, 15 white) drawn with 16 colours.
int terminal_colour(int dos_colour);

class TmuxSession {
  public:
    // Runs `command` through sh -c in `workdir`, in a pane of columns x rows.
    TmuxSession(const std::string& command, const std::string& workdir, int columns = 80,
                int rows = 25);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // tmux key names: "Enter", "Escape", "F1", "C-s", "Up", "BSpace", "DC"...
    void send_keys(std::initializer_list<std::string> names);
    void send_text(const std::string& literal);
    // Exactly these bytes, in one write to the program (no key names, no
    // translation of LF), as a terminal sends one key's bytes.
    void send_bytes(const std::string& bytes);

    // True while the program has asked the terminal for mouse reports.
    bool mouse_reporting();
    // A left press and release at a 1-based cell, sent in the form the
    // terminal reports it to the program (the SGR form when it asked for that).
    void click(int column, int row);

    bool wait_for_text(const std::string& text, int timeout_ms = 5000);
    bool wait_for_gone(const std::string& text, int timeout_ms = 5000);
    // The visible pane, rows joined with "\n", trailing blanks dropped.
    std::string capture(bool with_colours = false);

    bool wait_for_exit(int timeout_ms = 5000);
    // The exit status of the command once it has ended (128 + signal when a
    // signal killed it); -1 while it is still running.
    int exit_status();

    // --- additions -------------------------------------------------------
    // A tmux format evaluated for the pane, e.g. "#{alternate_on}".
    std::string format(const std::string& fmt);
    void resize(int columns, int rows);
    // Sends a signal to every process of the pane (the command's own shell
    // and what it runs); the exit status stays readable.
    void signal(int sig);
    int pane_pid();
    // The pane cell by cell with colours, rows top to bottom.
    std::vector<std::vector<StyledCell>> styled_screen();
    // One cell, 1-based; an empty cell when the position is off the pane.
    StyledCell cell(int column, int row);
    // Row `row` (1-based) of the pane as plain text, untrimmed to `columns`.
    std::string row(int row);
    // The TERM the pane's program sees.
    const std::string& term() const { return term_; }

  private:
    std::string tmux(std::initializer_list<std::string> args, int* status = nullptr);

    std::string dir_;
    std::string socket_;
    std::string status_file_;
    std::string term_;
    int columns_;
};

}  // namespace e2e
