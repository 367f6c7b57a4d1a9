#include "platform/terminal_display.h"

#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/curses_library.h"
#include "platform/keys.h"
#include "platform/program_exit.h"
#include "platform/terminal_keys.h"
#include "platform/terminal_restore.h"

namespace platform {

namespace {

// The terminal library, once make_terminal_display or clear_line_mode_screen
// has loaded it; nothing below runs before.
const CursesLibrary* nc = nullptr;

// How long the rest of an escape sequence may take to follow its ESC: a lone
// ESC is the Esc key after this long.
constexpr int kEscapeDelayMs = 20;
// A short wait when polling keeps the caller's key-test loops off the CPU.
constexpr int kPollMs = 10;

// DOS colour numbers (blue first) to ANSI ones (red first).
constexpr std::array<short, 8> kAnsiColour = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                              COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                              COLOR_YELLOW, COLOR_WHITE};

// The mouse protocols the decoder reads: button presses and releases, SGR form.
constexpr const char* kMouseOn = "\033[?1000h\033[?1006h";
constexpr const char* kMouseOff = "\033[?1006l\033[?1000l";
// DECSCUSR: steady block, steady underline, and the terminal's own shape.
constexpr int kShapeBlock = 2;
constexpr int kShapeUnderline = 4;
constexpr const char* kShapeDefault = "\033[0 q";

// The key strings terminfo gives for this terminal; they win over the built-in
// forms. The keypad's corner keys (ka1, kc3 ...) are left to the built-in
// forms, which take them as the digits they are labelled with.
constexpr std::pair<const char*, int> kTerminfoKeys[] = {
    {"kcuu1", key::kUp},       {"kcud1", key::kDown},      {"kcub1", key::kLeft},
    {"kcuf1", key::kRight},    {"khome", key::kHome},      {"kend", key::kEnd},
    {"kich1", key::kIns},      {"kdch1", key::kDel},       {"kpp", key::kPgUp},
    {"knp", key::kPgDn},       {"kf1", key::kF1},          {"kf2", key::kF2},
    {"kf3", key::kF3},         {"kf4", key::kF4},          {"kf5", key::kF5},
    {"kf6", key::kF6},         {"kf7", key::kF7},          {"kf8", key::kF8},
    {"kf9", key::kF9},         {"kf10", key::kF10},        {"kf11", key::kF11},
    {"kf12", key::kF12},       {"kcbt", key::kShiftTab},   {"kent", key::kEnter},
    {"kLFT5", key::kCtrlLeft}, {"kRIT5", key::kCtrlRight}, {"kHOM5", key::kCtrlHome},
    {"kEND5", key::kCtrlEnd},  {"kPRV5", key::kCtrlPgUp},  {"kNXT5", key::kCtrlPgDn},
    {"kUP5", key::kCtrlUp},    {"kDN5", key::kCtrlDown},   {"kDC5", key::kCtrlDel},
    {"kIC5", key::kCtrlIns},
};

// A terminfo string capability of the current terminal; null when it has none.
const char* capability(const char* name) {
    char* s = nc->tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<char*>(-1) || *s == '\0') return nullptr;
    return s;
}

// A capability's bytes without terminfo's padding ("$<5>"): they are written
// directly, not through tputs, and no terminal of today needs the delay.
std::string without_padding(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '<') {
            const std::size_t end = s.find('>', i);
            if (end != std::string_view::npos) {
                i = end;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

void append_capability(std::string& out, const char* name) {
    if (const char* s = capability(name)) out += without_padding(s);
}

bool utf8_codeset() {
    const char* cs = nl_langinfo(CODESET);
    return cs != nullptr && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
}

void write_out(std::string_view bytes) {
    std::fflush(stdout);
    while (!bytes.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Breaks text into lines of at most `width` columns at blanks; "80 x 25" is
// never broken, so the size needed stays readable in any window.
std::vector<std::string> wrap_text(const std::string& text, int width) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    for (std::size_t i = 1; i + 1 < words.size(); ++i) {
        if (words[i] == "x") {
            words[i - 1] += " x " + words[i + 1];
            words.erase(words.begin() + static_cast<long>(i),
                        words.begin() + static_cast<long>(i) + 2);
            --i;
        }
    }
    const std::size_t room = static_cast<std::size_t>(std::max(width, 1));
    std::vector<std::string> lines;
    std::string line;
    for (std::string word : words) {
        if (!line.empty() && line.size() + 1 + word.size() > room) {
            lines.push_back(line);
            line.clear();
        }
        while (word.size() > room) {
            if (!line.empty()) lines.push_back(line);
            line.clear();
            lines.push_back(word.substr(0, room));
            word.erase(0, room);
        }
        if (!line.empty()) line += ' ';
        line += word;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

enum class ColourMode { sixteen, eight_bold, none };

class TerminalDisplay : public Display {
  public:
    explicit TerminalDisplay(bool has_mouse) : has_mouse_(has_mouse) {}
    ~TerminalDisplay() override { shutdown(); }

    void present(const VideoMemory& vm) override;
    int wait_key() override;
    int wait_key_or(int fd, int timeout_ms) override;
    bool key_ready() override;
    void tone() override;
    void delay_ms(int ms) override;
    bool mouse_present() const override { return has_mouse_; }
    void mouse_enable(bool on) override;
    void shutdown() override;

  private:
    void take_terminal();
    void learn_terminal();
    void enter_program_modes();
    // Mouse reporting off, the cursor's own shape, the keypad in normal mode.
    std::string leave_bytes(bool shape_sent) const;
    void arm_restore();
    void init_colours();
    void build_decoder();
    void draw_frame(const VideoMemory& vm);
    void show_cursor(CursorShape shape);
    void show_size_notice();
    bool too_small() const {
        return nc->cols() < kMinTerminalColumns || nc->lines() < kMinTerminalRows;
    }
    void send(const std::string& bytes);

    InputEvent next_event(bool wait);
    void drop_line_feed_of_same_write();
    void take_byte(int c, bool waited);
    bool esc_then_another_key() const;
    int read_unit(int timeout_ms, bool* waited = nullptr);
    [[noreturn]] void terminal_gone();
    // One key of the convention, or -1 when what came was no key.
    int read_key_event(bool wait);
    void on_resize();
    void on_mouse(const MouseReport& report);
    void suspend();

    bool has_mouse_;
    bool taken_ = false;
    bool mouse_on_ = false;
    termios shell_modes_{};
    SCREEN* screen_ = nullptr;
    std::string saved_ctype_;
    bool utf8_ = true;
    ColourMode colour_mode_ = ColourMode::none;
    std::array<attr_t, 128> cell_attrs_{};
    std::array<short, 128> cell_pairs_{};

    // What the terminal can do, learned when it is taken.
    bool alternate_screen_ = false;  // the shell's screen comes back at the end
    std::string shape_format_;       // DECSCUSR (terminfo's Ss), or empty
    bool shape_sent_ = false;
    std::string shape_bytes_;  // DECSCUSR to send after the frame

    // The frame as last given to ncurses; a cell that has not changed is skipped.
    std::array<std::uint8_t, VideoMemory::kRows * VideoMemory::kRowBytes> shown_{};
    bool shown_valid_ = false;
    int shown_cursor_column_ = -1;
    int shown_cursor_row_ = -1;
    int shown_cursor_shape_ = -1;
    bool notice_shown_ = false;
    const VideoMemory* last_vm_ = nullptr;
    // Where the 80 x 25 frame stands in the terminal (0-based cell of its
    // top-left corner); -1 before the first frame.
    int frame_left_ = -1;
    int frame_top_ = -1;

    KeyDecoder decoder_;
    std::string input_;  // bytes read and not yet decoded
    // Per byte of input_: it came after a wait, not in the burst of the byte
    // before it. A terminal writes one key's sequence at once.
    std::vector<bool> new_burst_;
    std::deque<int> pending_;
    bool pending_resize_ = false;  // came while looking past a key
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

    ::tcgetattr(STDIN_FILENO, &shell_modes_);
    screen_ = nc->newterm(nullptr, stdout, stdin);
    if (screen_ == nullptr) {
        std::setlocale(LC_CTYPE, saved_ctype_.c_str());
        end_program(1, "cannot use this terminal (TERM=" +
                           std::string(std::getenv("TERM") ? std::getenv("TERM") : "") + ")\n");
    }
    nc->set_term(screen_);
    taken_ = true;
    nc->raw();
    nc->noecho();
    nc->nonl();
    nc->intrflush(nc->screen(), FALSE);
    // Keys are decoded here, from the bytes (terminal_keys), not by ncurses.
    nc->keypad(nc->screen(), FALSE);
    nc->meta(nc->screen(), TRUE);
    nc->scrollok(nc->screen(), FALSE);
    nc->leaveok(nc->screen(), FALSE);
    learn_terminal();
    init_colours();
    build_decoder();

    arm_restore();
    enter_program_modes();
    shown_valid_ = false;
}

void TerminalDisplay::learn_terminal() {
    alternate_screen_ = capability("smcup") != nullptr && capability("rmcup") != nullptr;
    shape_format_.clear();
    if (const char* ss = capability("Ss")) {
        shape_format_ = ss;
    } else if (const char* term = std::getenv("TERM");
               term && std::strncmp(term, "xterm", 5) == 0) {
        shape_format_ = "\033[%p1%d q";
    }
}

// The keypad and cursor keys in normal mode (keypad_local), and the mouse:
// what ncurses does not put back by itself after a stop. The application
// keypad is never asked for: in it rxvt-unicode, st and mlterm send the
// digits' codes for the keypad's arrows whatever NumLock says, while in
// normal mode NumLock decides in every terminal (arrows as the grey arrows,
// digits as digits).
void TerminalDisplay::enter_program_modes() {
    std::string bytes;
    append_capability(bytes, "rmkx");
    if (mouse_on_ && has_mouse_) bytes += kMouseOn;
    send(bytes);
    shown_cursor_shape_ = -1;
    shape_sent_ = false;
}

std::string TerminalDisplay::leave_bytes(bool shape_sent) const {
    std::string bytes;
    if (has_mouse_) bytes += kMouseOff;
    if (shape_sent && !shape_format_.empty()) bytes += kShapeDefault;
    append_capability(bytes, "rmkx");
    return bytes;
}

// The bytes a terminating signal writes: everything the program changed,
// given back, and on a terminal without an alternate screen the screen cleared.
void TerminalDisplay::arm_restore() {
    std::string bytes = leave_bytes(true);
    append_capability(bytes, "sgr0");
    append_capability(bytes, "cnorm");
    if (alternate_screen_) {
        append_capability(bytes, "rmcup");
    } else {
        append_capability(bytes, "clear");
    }
    bytes += "\r\n";
    arm_terminal_restore(shell_modes_, bytes);
}

void TerminalDisplay::send(const std::string& bytes) {
    if (bytes.empty()) return;
    // After what ncurses has to send, which a refresh flushes.
    nc->wrefresh(nc->screen());
    write_out(bytes);
}

void TerminalDisplay::init_colours() {
    const char* no_colour = std::getenv("NO_COLOR");
    const bool colour_wanted = no_colour == nullptr || *no_colour == '\0';
    colour_mode_ = ColourMode::none;
    if (colour_wanted && nc->has_colors() && nc->start_color() == OK) {
        if (nc->colors() >= 16 && nc->color_pairs() > 128) {
            colour_mode_ = ColourMode::sixteen;
            // Every cell names its pair, so pair 0 can be the terminal's own
            // colours: the reset after each update is shorter.
            nc->use_default_colors();
        } else if (nc->colors() >= 8 && nc->color_pairs() >= 64) {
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
                nc->init_pair(pair, static_cast<short>(kAnsiColour[fg & 7] + (fg & 8)),
                              kAnsiColour[bg]);
                break;
            case ColourMode::eight_bold:
                // 64 pairs and pair 0 fixed: light grey on black, the
                // terminal's own colours, takes pair 0.
                pair = static_cast<short>(bg * 8 + ((fg & 7) ^ 7));
                if (pair != 0) nc->init_pair(pair, kAnsiColour[fg & 7], kAnsiColour[bg]);
                if (fg & 8) a |= A_BOLD;
                break;
            case ColourMode::none:
                // Every highlight must stay visible without colour: a cell on
                // any background but black is in reverse video, and on the
                // light ones (green, cyan, brown, light grey) underlined too,
                // so that the field screens' cyan bar stands out from their
                // blue screen and the item list's black bar from its blue
                // list. A bright foreground is bold.
                if (fg & 8) a |= A_BOLD;
                if (bg != 0) a |= A_REVERSE;
                if (bg == 2 || bg == 3 || bg == 6 || bg == 7) a |= A_UNDERLINE;
                break;
        }
        cell_attrs_[attr] = a;
        cell_pairs_[attr] = pair;
    }
}

void TerminalDisplay::build_decoder() {
    decoder_ = KeyDecoder(utf8_);
    for (const auto& [name, code] : kTerminfoKeys) {
        if (const char* s = capability(name)) decoder_.add_sequence(s, code);
    }
}

void TerminalDisplay::show_size_notice() {
    WINDOW* const window = nc->screen();
    nc->werase(window);
    nc->wattrset(window, A_NORMAL);
    const std::string lines[] = {
        "This program needs a terminal of at least " + std::to_string(kMinTerminalColumns) + " x " +
            std::to_string(kMinTerminalRows) + ".",
        "This one is " + std::to_string(nc->cols()) + " x " + std::to_string(nc->lines()) +
            ". Please enlarge it.",
        "(Ctrl-C ends the program.)",
    };
    int row = 0;
    for (const std::string& line : lines) {
        for (const std::string& part : wrap_text(line, nc->cols())) {
            if (row < nc->lines() && nc->wmove(window, row++, 0) != ERR) {
                nc->waddnstr(window, part.c_str(), nc->cols());
            }
        }
    }
    nc->wmove(window, 0, 0);
    nc->wrefresh(window);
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
        nc->werase(nc->screen());
    }
    // With the refresh switched off the screen keeps what it showed last.
    if (!vm.refresh_on) return;
    draw_frame(vm);
}

void TerminalDisplay::draw_frame(const VideoMemory& vm) {
    const std::uint8_t* page = &vm.bytes[vm.displayed_page * VideoMemory::kPageBytes];
    bool changed = false;
    WINDOW* const window = nc->screen();
    // In a larger terminal the screen stands in the middle; after a resize
    // that moves it, the old place is blanked and every cell drawn anew.
    const int left = (nc->cols() - VideoMemory::kColumns) / 2;
    const int top = (nc->lines() - VideoMemory::kRows) / 2;
    if (left != frame_left_ || top != frame_top_) {
        frame_left_ = left;
        frame_top_ = top;
        nc->werase(window);
        shown_valid_ = false;
        shown_cursor_column_ = shown_cursor_row_ = -1;
        changed = true;
    }
    for (int row = 0; row < VideoMemory::kRows; ++row) {
        for (int col = 0; col < VideoMemory::kColumns; ++col) {
            const int offset = row * VideoMemory::kRowBytes + col * 2;
            const std::uint8_t ch = page[offset];
            const std::uint8_t attr = page[offset + 1];
            if (shown_valid_ && shown_[offset] == ch && shown_[offset + 1] == attr) continue;
            shown_[offset] = ch;
            shown_[offset + 1] = attr;
            changed = true;
            wchar_t text[2] = {static_cast<wchar_t>(utf8_ ? cp437_to_unicode(ch) : U'?'), L'\0'};
            if (!utf8_ && ch >= 32 && ch < 127) text[0] = static_cast<wchar_t>(ch);
            if (!utf8_ && ch == 0) text[0] = L' ';
            cchar_t cell;
            nc->setcchar(&cell, text, cell_attrs_[attr & 0x7F], cell_pairs_[attr & 0x7F], nullptr);
            // The bottom-right cell cannot advance the cursor; ncurses still draws it.
            if (nc->wmove(window, top + row, left + col) != ERR) nc->wadd_wch(window, &cell);
        }
    }
    shown_valid_ = true;

    const int cursor_col = std::clamp(vm.cursor_column, 0, VideoMemory::kColumns - 1);
    const int cursor_row = std::clamp(vm.cursor_row, 0, VideoMemory::kRows - 1);
    const bool visible = vm.cursor_shape != CursorShape::hidden;
    if (static_cast<int>(vm.cursor_shape) != shown_cursor_shape_) {
        show_cursor(vm.cursor_shape);
        changed = true;
    }
    if (visible && (cursor_col != shown_cursor_column_ || cursor_row != shown_cursor_row_)) {
        shown_cursor_column_ = cursor_col;
        shown_cursor_row_ = cursor_row;
        changed = true;
    }
    if (!changed) return;
    if (visible) nc->wmove(window, top + cursor_row, left + cursor_col);
    nc->wrefresh(window);
    if (!shape_bytes_.empty()) {
        write_out(shape_bytes_);
        shape_bytes_.clear();
    }
}

void TerminalDisplay::show_cursor(CursorShape shape) {
    shown_cursor_shape_ = static_cast<int>(shape);
    if (shape == CursorShape::hidden) {
        nc->curs_set(0);
        // A hidden cursor need not be moved back after every update.
        nc->leaveok(nc->screen(), TRUE);
        return;
    }
    nc->leaveok(nc->screen(), FALSE);
    // The normal visibility first: "very visible" alone does not undo a hidden
    // cursor where it only makes the cursor blink (tmux, screen) or is missing
    // (vt220). Then the shape, where the terminal can draw it.
    nc->curs_set(1);
    if (!shape_format_.empty()) {
        const int code = shape == CursorShape::solid ? kShapeBlock : kShapeUnderline;
        shape_bytes_ = nc->tiparm(shape_format_.c_str(), code);
        shape_sent_ = true;
    } else if (shape == CursorShape::solid) {
        nc->curs_set(2);
    }
}

void TerminalDisplay::on_resize() {
    // ncurses has resized its screens; everything is drawn again at once.
    shown_valid_ = false;
    nc->clearok(nc->current_screen(), TRUE);
    if (last_vm_ != nullptr) {
        present(*last_vm_);
    } else if (too_small()) {
        show_size_notice();
    }
}

void TerminalDisplay::on_mouse(const MouseReport& report) {
    // The terminal counts from its own corner, the screen from the frame's.
    // Outside the frame the pointer stays at its edge, as a DOS pointer
    // cannot leave the screen, and a press there is on nothing.
    const int column = report.column - std::max(frame_left_, 0);
    const int row = report.row - std::max(frame_top_, 0);
    const bool on_screen =
        column >= 0 && column < VideoMemory::kColumns && row >= 0 && row < VideoMemory::kRows;
    mouse_.x = std::clamp(column, 0, VideoMemory::kColumns - 1) * 8;
    mouse_.y = std::clamp(row, 0, VideoMemory::kRows - 1) * 8;
    if (report.motion) return;
    const auto press_or_release = [&](int button, bool& down) {
        if (report.pressed) {
            if (!on_screen) return;
            down = true;
            ++mouse_.presses[button];
        } else if (down) {
            down = false;
            ++mouse_.releases[button];
        }
    };
    switch (report.button) {
        case MouseReport::Button::left:
            press_or_release(0, mouse_.left_down);
            break;
        case MouseReport::Button::right:
            press_or_release(1, mouse_.right_down);
            break;
        case MouseReport::Button::none:
            // The normal protocol does not say which button was released.
            press_or_release(0, mouse_.left_down);
            press_or_release(1, mouse_.right_down);
            break;
        default:
            break;
    }
}

// One unit of input: a byte (ncurses gives them one by one), KEY_RESIZE, or
// ERR when nothing came within `timeout_ms` (-1: no limit) or a signal
// interrupted the wait. The wait is a poll of our own, which every signal
// interrupts, so that a stop is taken at once. A terminal that has gone away
// (the window closed, the connection dropped) ends the program: its reads
// would fail at once, for ever.
int TerminalDisplay::read_unit(int timeout_ms, bool* waited) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    int ready = ::poll(&p, 1, 0);
    if (waited) *waited = ready == 0;
    if (ready == 0 && timeout_ms != 0) ready = ::poll(&p, 1, timeout_ms);
    if (ready > 0 && (p.revents & POLLIN) == 0) terminal_gone();
    nc->wtimeout(nc->screen(), 0);
    const int c = nc->wgetch(nc->screen());  // also KEY_RESIZE after a SIGWINCH
    // Readable, yet nothing read: the end of the input or an error.
    if (c == ERR && ready > 0 && errno != EINTR) terminal_gone();
    return c;
}

void TerminalDisplay::terminal_gone() {
    end_program(1, "the terminal was closed\n");
}

// Esc, then a key pressed after it: ESC ESC (Alt with a key of a sequence)
// and ESC with a control key (Alt+Enter) are Alt forms only when the
// terminal sent them as one write.
bool TerminalDisplay::esc_then_another_key() const {
    if (input_.size() < 2 || input_[0] != '\x1b' || !new_burst_[1]) return false;
    const auto next = static_cast<unsigned char>(input_[1]);
    return next < 0x20 || next == 0x7F;
}

// A terminal in newline mode sends Enter as CR LF in one write; LF alone is
// Enter too, so the LF of that pair must not be a second Enter.
void TerminalDisplay::drop_line_feed_of_same_write() {
    if (input_.empty()) {
        bool waited = false;
        const int c = read_unit(0, &waited);
        if (c == KEY_RESIZE) {
            pending_resize_ = true;
            return;
        }
        if (c < 0 || c > 0xFF) return;
        take_byte(c, waited);
    }
    if (input_[0] == '\n' && !new_burst_[0]) {
        input_.erase(0, 1);
        new_burst_.erase(new_burst_.begin());
    }
}

void TerminalDisplay::take_byte(int c, bool waited) {
    input_ += static_cast<char>(c);
    new_burst_.push_back(waited);
}

InputEvent TerminalDisplay::next_event(bool wait) {
    if (pending_resize_) {
        pending_resize_ = false;
        return {InputEvent::Kind::resize, 0, {}};
    }
    for (;;) {
        if (take_stop_request()) suspend();
        if (!input_.empty()) {
            DecodeResult r;
            if (esc_then_another_key()) {
                r = decoder_.decode(std::string_view(input_).substr(0, 1), false);
            } else {
                r = decoder_.decode(input_, true);
            }
            if (r.length == 0) {
                // The start of a sequence: the rest comes in the same burst.
                bool waited = false;
                const int c = read_unit(kEscapeDelayMs, &waited);
                if (c == KEY_RESIZE) return {InputEvent::Kind::resize, 0, {}};
                if (c >= 0 && c <= 0xFF) {
                    take_byte(c, waited);
                    continue;
                }
                r = decoder_.decode(input_, false);
            }
            const bool lone_cr = r.length == 1 && input_[0] == '\r';
            input_.erase(0, r.length);
            new_burst_.erase(new_burst_.begin(), new_burst_.begin() + static_cast<long>(r.length));
            if (lone_cr) drop_line_feed_of_same_write();
            return r.event;
        }
        const int c = read_unit(wait ? -1 : kPollMs);
        if (c == KEY_RESIZE) return {InputEvent::Kind::resize, 0, {}};
        if (c >= 0 && c <= 0xFF) {
            take_byte(c, true);
            continue;
        }
        if (!wait) return {};
    }
}

int TerminalDisplay::read_key_event(bool wait) {
    const InputEvent event = next_event(wait);
    switch (event.kind) {
        case InputEvent::Kind::none:
            return -1;
        case InputEvent::Kind::resize:
            on_resize();
            return -1;
        case InputEvent::Kind::mouse:
            on_mouse(event.mouse);
            return -1;
        case InputEvent::Kind::key:
            break;
    }
    if (too_small()) {
        // Keys typed while the notice shows would act on a screen nobody sees.
        if (event.key == key::kCtrlC) end_program(130);
        return -1;
    }
    return event.key;
}

// Ctrl-Z is a key in raw mode; a stop comes from kill -TSTP. The terminal is
// put away as at the end, and on resume put back in every mode the program
// uses (raw, keypad, cursor, mouse, screen) and the screen drawn again.
void TerminalDisplay::suspend() {
    send(leave_bytes(shape_sent_));
    nc->endwin();
    stop_process();
    nc->clearok(nc->current_screen(), TRUE);
    nc->wrefresh(nc->screen());  // ncurses takes the screen back: program modes, alternate screen
    arm_restore();
    enter_program_modes();
    shown_valid_ = false;
    shown_cursor_column_ = shown_cursor_row_ = -1;
    if (last_vm_ != nullptr) present(*last_vm_);
}

int TerminalDisplay::wait_key() {
    take_terminal();
    if (!pending_.empty()) {
        const int k = pending_.front();
        pending_.pop_front();
        return k;
    }
    for (;;) {
        const int k = read_key_event(true);
        if (k >= 0) return k;
    }
}

int TerminalDisplay::wait_key_or(int fd, int timeout_ms) {
    take_terminal();
    if (!pending_.empty()) return wait_key();
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        // A key already on its way comes first; else both are waited on.
        if (input_.empty()) {
            int left = -1;
            if (timeout_ms >= 0) {
                const auto passed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - start)
                                        .count();
                left = static_cast<int>(std::max<long long>(0, timeout_ms - passed));
            }
            pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {fd, POLLIN, 0}};
            const int ready = ::poll(p, fd >= 0 ? 2 : 1, left);
            if (ready == 0) return kNoKey;
            const bool key_came = ready > 0 && p[0].revents != 0;
            if (ready > 0 && !key_came) return kNoKey;
            // Interrupted (a resize, a stop) or a key: taken as read_key takes them.
        }
        const int k = read_key_event(false);
        if (k >= 0) return k;
    }
}

bool TerminalDisplay::key_ready() {
    take_terminal();
    if (!pending_.empty()) return true;
    const int k = read_key_event(false);
    if (k < 0) return false;
    pending_.push_back(k);
    return true;
}

void TerminalDisplay::tone() {
    take_terminal();
    nc->beep();
}

void TerminalDisplay::delay_ms(int ms) {
    if (ms > 0) nc->napms(ms);
}

void TerminalDisplay::mouse_enable(bool on) {
    const bool was_on = mouse_on_;
    mouse_on_ = on;
    if (!taken_ || !has_mouse_ || was_on == on) return;
    send(on ? kMouseOn : kMouseOff);
}

void TerminalDisplay::shutdown() {
    if (!taken_) return;
    disarm_terminal_restore();
    // The program clears its screen at the end; where no alternate screen hides
    // the program's screen, the terminal's own is cleared too.
    if (!alternate_screen_) {
        nc->werase(nc->screen());
        nc->wrefresh(nc->screen());
    }
    send(leave_bytes(shape_sent_));
    nc->curs_set(1);
    nc->endwin();
    if (!alternate_screen_ && last_vm_ != nullptr) {
        // endwin() leaves the cursor on the last line; it goes where the
        // program put it, at the top of the cleared screen.
        if (const char* cup = capability("cup")) {
            const int row = std::clamp(last_vm_->cursor_row, 0, std::max(nc->lines() - 1, 0));
            const int col = std::clamp(last_vm_->cursor_column, 0, std::max(nc->cols() - 1, 0));
            write_out(without_padding(nc->tiparm(cup, row, col)));
        }
    }
    nc->delscreen(screen_);
    screen_ = nullptr;
    taken_ = false;
    input_.clear();
    new_burst_.clear();
    std::setlocale(LC_CTYPE, saved_ctype_.c_str());
    std::fflush(stdout);
}

}  // namespace

std::unique_ptr<Display> make_terminal_display(std::string* error) {
    auto fail = [&](const std::string& reason) -> std::unique_ptr<Display> {
        if (error) *error = reason;
        return nullptr;
    };
    std::string load_error;
    nc = curses_library(&load_error);
    if (nc == nullptr) return fail(load_error);
    if (!::isatty(STDIN_FILENO)) return fail("standard input is not a terminal");
    if (!::isatty(STDOUT_FILENO)) return fail("standard output is not a terminal");
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') return fail("TERM is not set");
    // Checked now, without touching the screen, so that the program can say so
    // in a line instead of failing halfway into screen mode.
    int err = 0;
    if (nc->setupterm(nullptr, STDOUT_FILENO, &err) != OK) {
        return fail(std::string("the terminal type '") + term + "' is unknown");
    }
    // A terminal that cannot move its cursor (dumb, a printing terminal)
    // would run the screens blind.
    const bool addressable = capability("cup") != nullptr && nc->tigetflag("hc") <= 0;
    const bool has_mouse = capability("kmous") != nullptr;
    nc->del_curterm(nc->terminal());
    if (!addressable) {
        return fail(std::string("the terminal type '") + term +
                    "' (TERM) cannot move its cursor; a full-screen terminal with cursor "
                    "addressing is needed, such as xterm or linux");
    }
    return std::make_unique<TerminalDisplay>(has_mouse);
}

bool clear_line_mode_screen() {
    if (!::isatty(STDOUT_FILENO)) return false;
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') return false;
    // Without the terminal library the question is asked on an uncleared screen.
    nc = curses_library(nullptr);
    if (nc == nullptr) return false;
    int err = 0;
    if (nc->setupterm(nullptr, STDOUT_FILENO, &err) != OK) return false;
    std::string bytes;
    if (const char* clear = capability("clear")) {
        // tputs handles the padding some descriptions ask for.
        bytes = clear;
    }
    if (!bytes.empty()) {
        std::fflush(stdout);
        nc->putp(bytes.c_str());
        std::fflush(stdout);
    }
    nc->del_curterm(nc->terminal());
    return !bytes.empty();
}

}  // namespace platform
