/*
 * Drives a program inside a detached tmux server and reads back what it draws, so that tests can
 * act as a user at a terminal. Each session owns a temporary directory holding the server's
 * socket, its config and the recorded exit status. Input and queries go out as separate tmux
 * processes started by one fork-and-exec helper, whose captured output is then searched or parsed
 * into styled cells. Nothing is pushed back to the test, so the waiting calls poll until a
 * condition holds or time runs out. Columns and rows count from 1.
 */
#include "tests/e2e/harness/tmux_session.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace e2e {

namespace {

constexpr auto kPollStep = std::chrono::milliseconds(20);

// Runs argv without a shell; returns its standard output, status in *status.
std::string run(const std::vector<std::string>& argv, int* status) {
    // The child writes into pipefd[1] as its standard output and the parent reads pipefd[0].
    // Standard error is not redirected, so tmux's complaints appear in the test's own output.
    int pipefd[2];
    if (::pipe(pipefd) != 0) throw std::runtime_error("tmux harness: pipe failed");
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("tmux harness: fork failed");
    if (pid == 0) {
        ::dup2(pipefd[1], STDOUT_FILENO);
        ::close(pipefd[0]);
        ::close(pipefd[1]);
        // execvp wants a null-terminated array of mutable pointers. These point into argv's
        // strings, which stay alive in the child until the exec replaces it.
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::unsetenv("TMUX");  // a test run from inside tmux must not talk to that server
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipefd[1]);
    std::string out;
    char buf[4096];
    // Reads until end of file, which comes only once no process holds the write end; that is why
    // the parent closes its own copy first. Draining before waitpid also matters: a child with
    // more output than the pipe holds would block and never exit.
    for (;;) {
        ssize_t n = ::read(pipefd[0], buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(pipefd[0]);
    int wstatus = 0;
    while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal gives -1. A program that could not be executed gives 127, from the
    // _exit after execvp.
    if (status) *status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return out;
}

// The name is pasted into shell text unquoted, which suits the fixed names pick_term passes.
// infocmp exits with 0 only if it finds the entry.
bool terminfo_exists(const std::string& name) {
    int status = 0;
    run({"sh", "-c", "infocmp " + name + " >/dev/null 2>&1"}, &status);
    return status == 0;
}

// The TERM inside the pane: tmux's own entries when installed, else the
// xterm one that every ncurses installation carries.
std::string pick_term() {
    // Order is preference: the first entry found wins, and the fallback below is returned without
    // a check.
    for (const char* name : {"tmux-256color", "screen-256color", "xterm-256color", "screen"}) {
        if (terminfo_exists(name)) return name;
    }
    return "xterm";
}

std::string strip_trailing_newlines(std::string s) {
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

template <typename Pred>
bool poll_until(int timeout_ms, Pred pred) {
    // The condition is tested before the clock, so a timeout of 0 still tests once, and a last
    // test follows the final sleep. The steady clock keeps changes of the system time from
    // stretching or cutting the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (pred()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kPollStep);
    }
}

// Applies one SGR sequence on top of the style built so far, since each code changes only its own
// attribute. Colours are palette numbers, with -1 for the terminal's default; codes not listed are
// ignored. For example {1, 31} sets bold and fg 1 and leaves bg alone, while an empty list resets
// everything, as 0 does.
void apply_sgr(const std::vector<int>& params, StyledCell& style) {
    if (params.empty()) {
        style = StyledCell{};
        return;
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
        const int p = params[i];
        if (p == 0) {
            style = StyledCell{};
        } else if (p == 1) {
            style.bold = true;
        } else if (p == 22) {
            style.bold = false;
        } else if (p == 4) {
            style.underline = true;
        } else if (p == 24) {
            style.underline = false;
        } else if (p == 7) {
            style.reverse = true;
        } else if (p == 27) {
            style.reverse = false;
        } else if (p >= 30 && p <= 37) {
            style.fg = p - 30;
        } else if (p == 39) {
            style.fg = -1;
        } else if (p >= 40 && p <= 47) {
            style.bg = p - 40;
        } else if (p == 49) {
            style.bg = -1;
        } else if (p >= 90 && p <= 97) {
            // Bright colours follow the eight normal ones, so 91 becomes 9.
            style.fg = p - 90 + 8;
        } else if (p >= 100 && p <= 107) {
            style.bg = p - 100 + 8;
        } else if ((p == 38 || p == 48) && i + 1 < params.size()) {
            // Extended colours take their arguments from the same list, and i must step over them
            // or they would be read as attributes. {38, 5, 208} sets fg to 208 and moves i by 2;
            // the 24-bit form skips four values and leaves the colour at -1.
            int value = -1;
            if (params[i + 1] == 5 && i + 2 < params.size()) {
                value = params[i + 2];
                i += 2;
            } else if (params[i + 1] == 2 && i + 4 < params.size()) {
                i += 4;  // true colour: not used by the programs under test
            }
            (p == 38 ? style.fg : style.bg) = value;
        }
    }
}

}  // namespace

// DOS orders the colour bits blue, green, red and ANSI red, green, blue, so the low three bits go
// through a table while the brightness bit keeps its value of 8. DOS 12 gives kAnsi[4] + 8 = 9,
// the same number apply_sgr stores for code 91.
int terminal_colour(int dos_colour) {
    static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kAnsi[dos_colour & 7] + (dos_colour & 8);
}

TmuxSession::TmuxSession(const std::string& command, const std::string& workdir, int columns,
                         int rows)
    : columns_(columns) {
    // mkdtemp replaces the X's in place, so tmpl holds the real path afterwards. A directory per
    // session gives each its own socket, and so its own tmux server.
    std::string tmpl = (std::filesystem::temp_directory_path() / "vd-e2e-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) {
        throw std::runtime_error("tmux harness: cannot create a temporary directory");
    }
    dir_ = tmpl;
    socket_ = dir_ + "/socket";
    term_ = pick_term();

    // Options live in the server's config so that they hold before the command
    // starts: no status line (the pane is the whole window), the pane kept after
    // its command ends so that the exit status can be read.
    const std::string config = dir_ + "/tmux.conf";
    {
        // The inner block closes the file, flushing it to disk before tmux is started to read it.
        std::ofstream conf(config);
        conf << "set -g default-terminal \"" << term_ << "\"\n"
             << "set -g default-shell /bin/sh\n"
             << "set -g remain-on-exit on\n"
             << "set -g status off\n"
             << "set -g history-limit 1000\n"
             << "set -g escape-time 0\n"
             << "set -g default-size " << columns << "x" << rows << "\n";
    }
    // tmux 3.3 sometimes loses a dead pane's exit status, so a wrapper shell
    // records it. Its trap (not an ignore, which the command would inherit)
    // lets it outlive a signal sent to the whole pane.
    status_file_ = dir_ + "/status";
    // The command arrives as $1 because the argument list below passes "e2e" as $0 and the command
    // after it. Handing it over as an argument spares it any quoting inside this string.
    const std::string wrapper = "trap : TERM HUP INT; sh -c \"$1\"; echo $? > " + status_file_;
    int status = 0;
    run({"tmux",
         "-S",
         socket_,
         "-f",
         config,
         "new-session",
         "-d",
         "-s",
         "e2e",
         "-x",
         std::to_string(columns),
         "-y",
         std::to_string(rows),
         "-c",
         workdir,
         "sh",
         "-c",
         wrapper,
         "e2e",
         command},
        &status);
    if (status != 0) {
        // The destructor does not run when the constructor throws, so the directory has to be
        // removed here.
        std::filesystem::remove_all(dir_);
        throw std::runtime_error("tmux harness: cannot start a tmux session for: " + command);
    }
}

// Stops the server first, as its socket lies in the directory being deleted. The error_code
// overload keeps a failed removal from throwing out of the destructor.
TmuxSession::~TmuxSession() {
    int status = 0;
    run({"tmux", "-S", socket_, "kill-server"}, &status);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::string TmuxSession::tmux(std::initializer_list<std::string> args, int* status) {
    std::vector<std::string> argv{"tmux", "-S", socket_};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv, status);
}

// Without -l tmux looks up each argument as a key name, such as Enter, whereas send_text types its
// argument letter by letter.
void TmuxSession::send_keys(std::initializer_list<std::string> names) {
    std::vector<std::string> argv{"tmux", "-S", socket_, "send-keys", "-t", "e2e"};
    argv.insert(argv.end(), names.begin(), names.end());
    run(argv, nullptr);
}

void TmuxSession::send_text(const std::string& literal) {
    tmux({"send-keys", "-t", "e2e", "-l", "--", literal});
}

void TmuxSession::send_bytes(const std::string& bytes) {
    tmux({"set-buffer", "-b", "e2e-bytes", "--", bytes});
    // -r: LF stays LF (paste-buffer would make it CR).
    tmux({"paste-buffer", "-d", "-r", "-b", "e2e-bytes", "-t", "e2e"});
}

// The three flags come back as digits, so "010" means button tracking is on.
bool TmuxSession::mouse_reporting() {
    return format("#{mouse_standard_flag}#{mouse_button_flag}#{mouse_any_flag}") != "000";
}

void TmuxSession::click(int column, int row) {
    std::string press, release;
    // The program chooses the report format. SGR writes decimal coordinates and tells press from
    // release by the final M or m. The older form sends each number as one byte offset by 32:
    // column 5 is byte 37, a space is the left button pressed and # (32 + 3) is a release.
    if (format("#{mouse_sgr_flag}") == "1") {
        const std::string at = std::to_string(column) + ";" + std::to_string(row);
        press = "\033[<0;" + at + "M";
        release = "\033[<0;" + at + "m";
    } else {
        const std::string at{static_cast<char>(32 + column), static_cast<char>(32 + row)};
        press = "\033[M " + at;
        release = "\033[M#" + at;
    }
    // Pasted, so that each report reaches the program in one write: keys sent
    // one by one can let its Esc stand alone and be read as the Esc key.
    for (const std::string& report : {press, release}) {
        tmux({"set-buffer", "-b", "e2e-mouse", "--", report});
        tmux({"paste-buffer", "-d", "-b", "e2e-mouse", "-t", "e2e"});
    }
}

std::string TmuxSession::capture(bool with_colours) {
    if (with_colours)
        return strip_trailing_newlines(tmux({"capture-pane", "-p", "-e", "-t", "e2e"}));
    return strip_trailing_newlines(tmux({"capture-pane", "-p", "-t", "e2e"}));
}

// Turns the captured text into rows of cells by walking its bytes with a running style; -N keeps
// trailing spaces, so coloured blanks at the end of a row survive.
std::vector<std::vector<StyledCell>> TmuxSession::styled_screen() {
    // tmux carries the attributes from one row to the next in its output.
    const std::string raw = tmux({"capture-pane", "-p", "-e", "-N", "-t", "e2e"});
    std::vector<std::vector<StyledCell>> rows(1);
    StyledCell style;
    for (std::size_t i = 0; i < raw.size();) {
        const auto c = static_cast<unsigned char>(raw[i]);
        if (c == 0x1b && i + 1 < raw.size() && raw[i + 1] == '[') {
            std::size_t j = i + 2;
            std::vector<int> params;
            int value = 0;
            bool have = false;
            while (j < raw.size() && ((raw[j] >= '0' && raw[j] <= '9') || raw[j] == ';')) {
                if (raw[j] == ';') {
                    // A missing number counts as 0, but a sequence with no parameters at all
                    // leaves the list empty, which apply_sgr treats as a reset.
                    params.push_back(have ? value : 0);
                    value = 0;
                    have = false;
                } else {
                    value = value * 10 + (raw[j] - '0');
                    have = true;
                }
                ++j;
            }
            if (have) params.push_back(value);
            // Only sequences ending in m change the style; others are stepped over, final byte
            // included.
            if (j < raw.size() && raw[j] == 'm') apply_sgr(params, style);
            i = j + 1;
            continue;
        }
        if (c == 0x1b) {
            i += 2;
            continue;
        }
        if (c == '\n') {
            // The style is left alone here because it runs on into the next row. Empty rows at the
            // end, such as the one opened by the last newline, are dropped before returning.
            rows.emplace_back();
            ++i;
            continue;
        }
        // The lead byte gives the length of a UTF-8 character: 0xE2, which starts the box-drawing
        // characters, means 3 bytes.
        std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        StyledCell cell = style;
        cell.text = raw.substr(i, length);
        rows.back().push_back(cell);
        i += length;
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
}

// A position outside the captured rows yields a default cell instead of an error.
StyledCell TmuxSession::cell(int column, int row) {
    const auto rows = styled_screen();
    if (row < 1 || row > static_cast<int>(rows.size())) return {};
    const auto& r = rows[static_cast<std::size_t>(row - 1)];
    if (column < 1 || column > static_cast<int>(r.size())) return {};
    return r[static_cast<std::size_t>(column - 1)];
}

// Skips row - 1 newlines and returns the text up to the next one. In "a\nb\nc\n" row 3 starts at
// offset 4 and gives "c"; row 4 would start at 6, the end of the text, and gives an empty string.
std::string TmuxSession::row(int row) {
    std::string screen = tmux({"capture-pane", "-p", "-N", "-t", "e2e"});
    std::size_t start = 0;
    for (int r = 1; r < row && start != std::string::npos; ++r) {
        start = screen.find('\n', start);
        if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos || start >= screen.size()) return {};
    std::size_t end = screen.find('\n', start);
    return screen.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool TmuxSession::wait_for_text(const std::string& text, int timeout_ms) {
    return poll_until(timeout_ms, [&] { return capture().find(text) != std::string::npos; });
}

// Succeeds at once if the text has not been drawn yet, so wait for it to appear before waiting for
// it to go.
bool TmuxSession::wait_for_gone(const std::string& text, int timeout_ms) {
    return poll_until(timeout_ms, [&] { return capture().find(text) == std::string::npos; });
}

std::string TmuxSession::format(const std::string& fmt) {
    return strip_trailing_newlines(tmux({"display-message", "-p", "-t", "e2e", fmt}));
}

// Needs both the recorded status and tmux's own view that the pane is dead, so exit_status() is
// readable once this returns true.
bool TmuxSession::wait_for_exit(int timeout_ms) {
    return poll_until(timeout_ms,
                      [&] { return exit_status() != -1 && format("#{pane_dead}") == "1"; });
}

// Gives -1 while the file is absent or still empty, since the shell creates it before echo writes
// the number.
int TmuxSession::exit_status() {
    std::ifstream in(status_file_);
    int status = -1;
    if (!(in >> status)) return -1;
    return status;
}

void TmuxSession::resize(int columns, int rows) {
    tmux({"resize-window", "-t", "e2e", "-x", std::to_string(columns), "-y", std::to_string(rows)});
    columns_ = columns;
}

int TmuxSession::pane_pid() {
    return std::atoi(format("#{pane_pid}").c_str());
}

void TmuxSession::signal(int sig) {
    // The pane's shell leads the process group of everything it runs.
    int pid = pane_pid();
    // A negative pid addresses the whole process group. The check matters because atoi gives 0 for
    // an empty answer, and kill with 0 would signal the test's own group.
    if (pid > 0) ::kill(-pid, sig);
}

}  // namespace e2e
