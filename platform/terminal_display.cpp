#include "platform/terminal_display.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>
// term.h names every terminfo capability as a macro; this one is a member here.
#undef tone

#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string_view>

#include "platform/keys.h"
#include "platform/program_exit.h"

namespace platform {

namespace {

// clang-format off
constexpr std::array<char32_t, 256> kCp437 = {
    U' ',    U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~',
    U'\u2302',
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};
// clang-format on

// DOS colour numbers (blue first) to ANSI ones (red first).
constexpr std::array<short, 8> kAnsiColour = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                              COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                              COLOR_YELLOW, COLOR_WHITE};

// --- restoring the terminal from a signal handler -------------------------------
// Only async-signal-safe work happens in the handler: the bytes that give the
// screen back were prepared when the terminal was taken.
struct SignalRestore {
    char bytes[512];
    std::size_t length = 0;
    termios saved_modes{};
    volatile sig_atomic_t armed = 0;
};
SignalRestore g_restore;
constexpr std::array<int, 4> kRestoreSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
struct sigaction g_previous[kRestoreSignals.size()];

void restore_and_die(int sig) {
    if (g_restore.armed) {
        g_restore.armed = 0;
        std::size_t done = 0;
        while (done < g_restore.length) {
            ssize_t n = ::write(STDOUT_FILENO, g_restore.bytes + done, g_restore.length - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_restore.saved_modes);
    }
    ::signal(sig, SIG_DFL);
    // The signal is blocked while its handler runs; unblocked, it ends the
    // process as the sender meant.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);
}

void append_capability(std::string& out, const char* name) {
    char* s = tigetstr(name);
    if (s != nullptr && s != reinterpret_cast<char*>(-1)) out += s;
}

bool utf8_codeset() {
    const char* cs = nl_langinfo(CODESET);
    return cs != nullptr && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
}

enum class ColourMode { sixteen, eight_bold, none };

class TerminalDisplay : public Display {
  public:
    explicit TerminalDisplay(bool has_mouse) : has_mouse_(has_mouse) {}
    ~TerminalDisplay() override { shutdown(); }

    void present(const VideoMemory& vm) override;
    int wait_key() override;
    bool key_ready() override;
    void tone() override;
    void delay_ms(int ms) override;
    bool mouse_present() const override { return has_mouse_; }
    void mouse_enable(bool on) override;
    void shutdown() override;

  private:
    void take_terminal();
    void init_colours();
    void draw_frame(const VideoMemory& vm);
    void show_size_notice();
    bool too_small() const { return COLS < kMinTerminalColumns || LINES < kMinTerminalRows; }
    // One input event: a key of the convention, or -1 when the event was not a key.
    int decode(int status, wint_t ch);
    int read_event(bool wait);
    void on_resize();
    void on_mouse();
    void build_ctrl_keys();

    bool has_mouse_;
    bool taken_ = false;
    bool mouse_on_ = false;
    SCREEN* screen_ = nullptr;
    std::string saved_ctype_;
    bool utf8_ = true;
    ColourMode colour_mode_ = ColourMode::none;
    std::array<attr_t, 128> cell_attrs_{};
    std::array<short, 128> cell_pairs_{};

    // The frame as last given to ncurses; a cell that has not changed is skipped.
    std::array<std::uint8_t, VideoMemory::kRows * VideoMemory::kRowBytes> shown_{};
    bool shown_valid_ = false;
    int shown_cursor_column_ = -1;
    int shown_cursor_row_ = -1;
    int shown_cursor_visibility_ = -1;
    bool notice_shown_ = false;
    const VideoMemory* last_vm_ = nullptr;

    std::deque<int> pending_;
    std::array<std::pair<int, int>, 10> ctrl_keys_{};  // ncurses code -> key code
};

void TerminalDisplay::take_terminal() {
    if (taken_) return;
    // Text written in line mode goes to the scrollback before the screen is taken.
    std::fflush(stdout);

    const char* ctype = std::setlocale(LC_CTYPE, nullptr);
    saved_ctype_ = ctype ? ctype : "C";
    std::setlocale(LC_CTYPE, "");
    if (!utf8_codeset()) std::setlocale(LC_CTYPE, "C.UTF-8");
    utf8_ = utf8_codeset();

    ::tcgetattr(STDIN_FILENO, &g_restore.saved_modes);
    screen_ = newterm(nullptr, stdout, stdin);
    if (screen_ == nullptr) {
        std::setlocale(LC_CTYPE, saved_ctype_.c_str());
        end_program(1, "cannot use this terminal (TERM=" +
                           std::string(std::getenv("TERM") ? std::getenv("TERM") : "") + ")\n");
    }
    set_term(screen_);
    taken_ = true;
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    scrollok(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    set_escdelay(20);
    init_colours();
    build_ctrl_keys();

    std::string restore;
    if (mouse_on_) restore += "\033[?1000l\033[?1002l\033[?1006l";
    append_capability(restore, "sgr0");
    append_capability(restore, "cnorm");
    append_capability(restore, "rmkx");
    append_capability(restore, "rmcup");
    restore += "\r\n";
    g_restore.length = std::min(restore.size(), sizeof g_restore.bytes);
    std::memcpy(g_restore.bytes, restore.data(), g_restore.length);
    g_restore.armed = 1;
    for (std::size_t i = 0; i < kRestoreSignals.size(); ++i) {
        struct sigaction sa {};
        sa.sa_handler = restore_and_die;
        sigemptyset(&sa.sa_mask);
        ::sigaction(kRestoreSignals[i], &sa, &g_previous[i]);
    }

    shown_valid_ = false;
    shown_cursor_visibility_ = -1;
    if (mouse_on_) mouse_enable(true);
}

void TerminalDisplay::init_colours() {
    const char* no_colour = std::getenv("NO_COLOR");
    const bool colour_wanted = no_colour == nullptr || *no_colour == '\0';
    colour_mode_ = ColourMode::none;
    if (colour_wanted && has_colors() && start_color() == OK) {
        if (COLORS >= 16 && COLOR_PAIRS > 128) {
            colour_mode_ = ColourMode::sixteen;
            // Every cell names its pair, so pair 0 can be the terminal's own
            // colours: the reset after each update is shorter.
            use_default_colors();
        } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
            colour_mode_ = ColourMode::eight_bold;
        }
    }
    for (int attr = 0; attr < 128; ++attr) {
        const int fg = attr & 0x0F;
        const int bg = (attr >> 4) & 0x07;
        attr_t a = A_NORMAL;
        short pair = 0;
        switch (colour_mode_) {
            case ColourMode::sixteen:
                pair = static_cast<short>(1 + attr);
                init_pair(pair, static_cast<short>(kAnsiColour[fg & 7] + (fg & 8)),
                          kAnsiColour[bg]);
                break;
            case ColourMode::eight_bold:
                // 64 pairs and pair 0 fixed: light grey on black, the
                // terminal's own colours, takes pair 0.
                pair = static_cast<short>(bg * 8 + ((fg & 7) ^ 7));
                if (pair != 0) init_pair(pair, kAnsiColour[fg & 7], kAnsiColour[bg]);
                if (fg & 8) a |= A_BOLD;
                break;
            case ColourMode::none:
                // Highlights must stay visible without colour.
                if (fg & 8) a |= A_BOLD;
                if (bg != 0 && bg != 1) a |= A_REVERSE;
                break;
        }
        cell_attrs_[attr] = a;
        cell_pairs_[attr] = pair;
    }
}

// Ctrl with the editing keys: not in the standard key set, found by their
// terminfo names; the codes are those of the original keyboard.
void TerminalDisplay::build_ctrl_keys() {
    const std::pair<const char*, int> names[] = {
        {"kLFT5", 256 + 115}, {"kRIT5", 256 + 116}, {"kHOM5", 256 + 119}, {"kEND5", 256 + 117},
        {"kPRV5", 256 + 132}, {"kNXT5", 256 + 118}, {"kUP5", 256 + 141},  {"kDN5", 256 + 145},
        {"kDC5", 256 + 147},  {"kIC5", 256 + 146},
    };
    std::size_t i = 0;
    for (const auto& [name, code] : names) {
        char* s = tigetstr(name);
        int curses_code = -1;
        if (s != nullptr && s != reinterpret_cast<char*>(-1)) curses_code = key_defined(s);
        ctrl_keys_[i++] = {curses_code > 0 ? curses_code : -1, code};
    }
}

void TerminalDisplay::show_size_notice() {
    erase();
    attrset(A_NORMAL);
    char line[160];
    std::snprintf(line, sizeof line, "This program needs a terminal of at least %d x %d.",
                  kMinTerminalColumns, kMinTerminalRows);
    mvaddstr(0, 0, line);
    std::snprintf(line, sizeof line, "This one is %d x %d. Please enlarge it.", COLS, LINES);
    mvaddstr(1, 0, line);
    mvaddstr(2, 0, "(Ctrl-C ends the program.)");
    move(0, 0);
    refresh();
    notice_shown_ = true;
    shown_valid_ = false;
}

void TerminalDisplay::present(const VideoMemory& vm) {
    take_terminal();
    last_vm_ = &vm;
    if (too_small()) {
        show_size_notice();
        return;
    }
    if (notice_shown_) {
        notice_shown_ = false;
        erase();
    }
    // With the refresh switched off the screen keeps what it showed last.
    if (!vm.refresh_on) return;
    draw_frame(vm);
}

void TerminalDisplay::draw_frame(const VideoMemory& vm) {
    const std::uint8_t* page = &vm.bytes[vm.displayed_page * VideoMemory::kPageBytes];
    bool changed = false;
    for (int row = 0; row < VideoMemory::kRows; ++row) {
        for (int col = 0; col < VideoMemory::kColumns; ++col) {
            const int offset = row * VideoMemory::kRowBytes + col * 2;
            const std::uint8_t ch = page[offset];
            const std::uint8_t attr = page[offset + 1];
            if (shown_valid_ && shown_[offset] == ch && shown_[offset + 1] == attr) continue;
            shown_[offset] = ch;
            shown_[offset + 1] = attr;
            changed = true;
            wchar_t text[2] = {static_cast<wchar_t>(utf8_ ? kCp437[ch] : U'?'), L'\0'};
            if (!utf8_ && ch >= 32 && ch < 127) text[0] = static_cast<wchar_t>(ch);
            if (!utf8_ && ch == 0) text[0] = L' ';
            cchar_t cell;
            setcchar(&cell, text, cell_attrs_[attr & 0x7F], cell_pairs_[attr & 0x7F], nullptr);
            // The bottom-right cell cannot advance the cursor; ncurses still draws it.
            mvadd_wch(row, col, &cell);
        }
    }
    shown_valid_ = true;

    int visibility = 1;
    switch (vm.cursor_shape) {
        case CursorShape::hidden:
            visibility = 0;
            break;
        case CursorShape::normal:
            visibility = 1;
            break;
        case CursorShape::solid:
            visibility = 2;
            break;
    }
    const int cursor_col = std::clamp(vm.cursor_column, 0, VideoMemory::kColumns - 1);
    const int cursor_row = std::clamp(vm.cursor_row, 0, VideoMemory::kRows - 1);
    if (visibility != shown_cursor_visibility_) {
        curs_set(visibility);
        // A hidden cursor need not be moved back after every update.
        leaveok(stdscr, visibility == 0 ? TRUE : FALSE);
        shown_cursor_visibility_ = visibility;
        changed = true;
    }
    if (visibility != 0 &&
        (cursor_col != shown_cursor_column_ || cursor_row != shown_cursor_row_)) {
        shown_cursor_column_ = cursor_col;
        shown_cursor_row_ = cursor_row;
        changed = true;
    }
    if (!changed) return;
    if (visibility != 0) move(cursor_row, cursor_col);
    refresh();
}

void TerminalDisplay::on_resize() {
    // ncurses has resized its screens; everything is drawn again at once.
    shown_valid_ = false;
    clearok(curscr, TRUE);
    if (last_vm_ != nullptr) {
        present(*last_vm_);
    } else if (too_small()) {
        show_size_notice();
    }
}

void TerminalDisplay::on_mouse() {
    MEVENT event;
    if (getmouse(&event) != OK) return;
    mouse_.x = event.x * 8;
    mouse_.y = event.y * 8;
    if (event.bstate & BUTTON1_PRESSED) {
        mouse_.left_down = true;
        ++mouse_.presses[0];
    }
    if (event.bstate & BUTTON1_RELEASED) {
        mouse_.left_down = false;
        ++mouse_.releases[0];
    }
    if (event.bstate & BUTTON3_PRESSED) {
        mouse_.right_down = true;
        ++mouse_.presses[1];
    }
    if (event.bstate & BUTTON3_RELEASED) {
        mouse_.right_down = false;
        ++mouse_.releases[1];
    }
}

int TerminalDisplay::decode(int status, wint_t ch) {
    if (status == OK) {
        if (ch == 127 || ch == 8) return key::kBackspace;  // whichever the terminal sends
        // A NUL byte (Ctrl-@, Ctrl-Space) is the PC's Ctrl-@, 0 then 3; passed on as
        // a bare 0 it would be taken for an extended key's prefix and eat the next key.
        if (ch == 0) return key::kExtended + 3;
        if (ch < 128) return static_cast<int>(ch);
        return unicode_to_cp437(static_cast<char32_t>(ch));
    }
    if (status != KEY_CODE_YES) return -1;
    const int code = static_cast<int>(ch);
    if (code >= KEY_F(1) && code <= KEY_F(10)) return key::function_key(code - KEY_F(0));
    if (code == KEY_F(11)) return 256 + 133;
    if (code == KEY_F(12)) return 256 + 134;
    switch (code) {
        case KEY_HOME:
        case KEY_A1:
        case KEY_FIND:
            return key::kHome;
        case KEY_END:
        case KEY_C1:
        case KEY_SELECT:
            return key::kEnd;
        case KEY_PPAGE:
        case KEY_A3:
            return key::kPgUp;
        case KEY_NPAGE:
        case KEY_C3:
            return key::kPgDn;
        case KEY_UP:
            return key::kUp;
        case KEY_DOWN:
            return key::kDown;
        case KEY_LEFT:
            return key::kLeft;
        case KEY_RIGHT:
            return key::kRight;
        case KEY_IC:
            return key::kIns;
        case KEY_DC:
            return key::kDel;
        case KEY_BACKSPACE:
            return key::kBackspace;
        case KEY_ENTER:
            return key::kEnter;
        case KEY_BTAB:
            return 256 + 15;
        case KEY_RESIZE:
            on_resize();
            return -1;
        case KEY_MOUSE:
            on_mouse();
            return -1;
        default:
            break;
    }
    for (const auto& [curses_code, key_code] : ctrl_keys_) {
        if (curses_code == code) return key_code;
    }
    return -1;  // a key the convention has no code for
}

// Reads one event; -1 when it was no key (or, not waiting, when none came).
int TerminalDisplay::read_event(bool wait) {
    // A short wait when polling keeps the caller's key-test loops off the CPU.
    timeout(wait ? -1 : 10);
    wint_t ch = 0;
    const int status = get_wch(&ch);
    if (status == ERR) {
        if (wait) {
            // Blocking reads fail only when the terminal has gone away.
            pollfd p{STDIN_FILENO, POLLIN, 0};
            if (errno != EINTR && ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR))) {
                end_program(1, "the terminal was closed\n");
            }
        }
        return -1;
    }
    const int key = decode(status, ch);
    if (key < 0) return -1;
    if (too_small()) {
        // Keys typed while the notice shows would act on a screen nobody sees.
        if (key == key::kCtrlC) end_program(130);
        return -1;
    }
    return key;
}

int TerminalDisplay::wait_key() {
    take_terminal();
    if (!pending_.empty()) {
        int k = pending_.front();
        pending_.pop_front();
        return k;
    }
    for (;;) {
        const int k = read_event(true);
        if (k >= 0) return k;
    }
}

bool TerminalDisplay::key_ready() {
    take_terminal();
    if (!pending_.empty()) return true;
    const int k = read_event(false);
    if (k < 0) return false;
    pending_.push_back(k);
    return true;
}

void TerminalDisplay::tone() {
    take_terminal();
    beep();
}

void TerminalDisplay::delay_ms(int ms) {
    if (ms > 0) napms(ms);
}

void TerminalDisplay::mouse_enable(bool on) {
    mouse_on_ = on;
    if (!taken_) return;
    if (on) {
        mousemask(BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON3_PRESSED | BUTTON3_RELEASED |
                      REPORT_MOUSE_POSITION,
                  nullptr);
        mouseinterval(0);
    } else {
        mousemask(0, nullptr);
    }
}

void TerminalDisplay::shutdown() {
    if (!taken_) return;
    g_restore.armed = 0;
    if (mouse_on_) mousemask(0, nullptr);
    curs_set(1);
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
    taken_ = false;
    for (std::size_t i = 0; i < kRestoreSignals.size(); ++i) {
        ::sigaction(kRestoreSignals[i], &g_previous[i], nullptr);
    }
    std::setlocale(LC_CTYPE, saved_ctype_.c_str());
    std::fflush(stdout);
}

}  // namespace

char32_t cp437_to_unicode(std::uint8_t glyph) {
    return kCp437[glyph];
}

int unicode_to_cp437(char32_t c) {
    if (c >= 32 && c < 127) return static_cast<int>(c);
    for (int i = 127; i < 256; ++i) {
        if (kCp437[i] == c) return i;
    }
    return -1;
}

std::unique_ptr<Display> make_terminal_display(std::string* error) {
    auto fail = [&](const std::string& reason) -> std::unique_ptr<Display> {
        if (error) *error = reason;
        return nullptr;
    };
    if (!::isatty(STDIN_FILENO)) return fail("standard input is not a terminal");
    if (!::isatty(STDOUT_FILENO)) return fail("standard output is not a terminal");
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') return fail("TERM is not set");
    // Checked now, without touching the screen, so that the program can say so
    // in a line instead of failing halfway into screen mode.
    int err = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &err) != OK) {
        return fail(std::string("the terminal type '") + term + "' is unknown");
    }
    char* kmous = tigetstr("kmous");
    const bool has_mouse = kmous != nullptr && kmous != reinterpret_cast<char*>(-1) && *kmous;
    del_curterm(cur_term);
    return std::make_unique<TerminalDisplay>(has_mouse);
}

}  // namespace platform
