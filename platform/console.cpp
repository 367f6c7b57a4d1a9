/*
 * Gives the program one console that works in two modes. With a display attached, text is written
 * as glyph and attribute pairs into the shared video memory, inside a window, and appears when
 * that memory is presented, which the key waits and delays do themselves. Without one, text goes
 * straight to standard output and keys come from standard input. Window, colour, wake source and
 * the second half of a split key live in one state object, so the calls depend on what earlier
 * calls left there.
 */
#include "platform/console.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/line_mode_input.h"
#include "platform/terminal_display.h"

namespace con {

namespace {

using platform::VideoMemory;

// The window's edges are counted from 1 and belong to it, while the cursor in video memory is
// counted from 0. Hence the many "- 1" terms: a window starting at column 10 has its first cell at
// cursor column 9.
struct ConsoleState {
    int left = 1, top = 1, right = VideoMemory::kColumns, bottom = VideoMemory::kRows;
    std::uint8_t attr = 0x07;
    int pending_scan = -1;  // second code of an extended key read raw
    bool typing_text = false;
    WakeSource* wake = nullptr;
    bool hear_wake = false;  // inside read_key_or_wake  // inside read_text_key: eight-bit Meta
                             // stays a character
    std::unique_ptr<platform::Display> display;
    // Line mode: the last byte written to standard output did not end a line.
    bool line_open = false;
};

// Made on first use, so a call made while other statics are still being set up finds it ready.
ConsoleState& state() {
    static ConsoleState s;
    return s;
}

VideoMemory& vm() {
    return platform::video();
}

// Formatting may need two passes, and a va_list is spent by the first, so that one runs on a copy.
// The count excludes the closing zero: 511 characters fit the small buffer, 512 take the second
// pass. A formatting error gives an empty string.
std::string format(const char* fmt, va_list ap) {
    va_list copy;
    va_copy(copy, ap);
    char small[512];
    int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < sizeof small) return std::string(small, n);
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), fmt, ap);
    big.resize(static_cast<std::size_t>(n));
    return big;
}

void write_stdout(std::string_view text) {
    if (text.empty()) return;
    std::fwrite(text.data(), 1, text.size(), stdout);
    // Remembered for read_raw_key, which ends an open line once a key has been read at a terminal.
    state().line_open = text.back() != '\n';
}

bool stdout_is_terminal() {
    // Asked once; a redirection of standard output later in the run is not noticed.
    static const bool terminal = ::isatty(STDOUT_FILENO) == 1;
    return terminal;
}

// Scrolls the console window up by one line, blanking the bottom line.
void scroll_window_up() {
    ConsoleState& s = state();
    VideoMemory& v = vm();
    int page = v.displayed_page;
    int width = (s.right - s.left + 1) * 2;
    // Goes from the top down, so each row is copied upwards before it is itself overwritten. The
    // width is in bytes, two a cell: a window from column 10 to 19 moves 20 bytes a row.
    for (int row = s.top - 1; row < s.bottom - 1; ++row) {
        std::copy_n(v.cell(page, s.left - 1, row + 1), width, v.cell(page, s.left - 1, row));
    }
    for (int col = s.left - 1; col < s.right; ++col) {
        std::uint8_t* c = v.cell(page, col, s.bottom - 1);
        c[0] = ' ';
        c[1] = s.attr;
    }
}

// Moves down only and leaves the column alone; a caller that wants the left edge sets it first. On
// the window's bottom row the text scrolls and the cursor stays.
void line_feed() {
    ConsoleState& s = state();
    VideoMemory& v = vm();
    if (v.cursor_row + 1 > s.bottom - 1) {
        scroll_window_up();
        v.cursor_row = s.bottom - 1;
    } else {
        ++v.cursor_row;
    }
}

// Keeps the hardware cursor inside the window before a glyph is written.
void clamp_cursor() {
    ConsoleState& s = state();
    VideoMemory& v = vm();
    // A column outside on either side goes to the left edge, whereas a row outside goes to the
    // nearest edge.
    if (v.cursor_column < s.left - 1 || v.cursor_column > s.right - 1) v.cursor_column = s.left - 1;
    if (v.cursor_row < s.top - 1) v.cursor_row = s.top - 1;
    if (v.cursor_row > s.bottom - 1) v.cursor_row = s.bottom - 1;
}

void put_glyph(unsigned char c) {
    ConsoleState& s = state();
    VideoMemory& v = vm();
    std::uint8_t* cell = v.cell(v.displayed_page, v.cursor_column, v.cursor_row);
    cell[0] = c;
    cell[1] = s.attr;
    // Wraps as soon as the last column is filled, so a glyph in the window's bottom right cell
    // scrolls the window at once.
    if (++v.cursor_column > s.right - 1) {
        v.cursor_column = s.left - 1;
        line_feed();
    }
}

void screen_put(unsigned char c, bool newline_is_crlf) {
    ConsoleState& s = state();
    VideoMemory& v = vm();
    clamp_cursor();
    switch (c) {
        case '\r':
            v.cursor_column = s.left - 1;
            return;
        case '\n':
            // Text from out and out_text returns to the left edge on a newline; text from print,
            // puts and put_char keeps its column and needs its own carriage return.
            if (newline_is_crlf) v.cursor_column = s.left - 1;
            line_feed();
            return;
        case 7:
            tone();
            return;
        case 8:
            // Backspace moves without erasing, and stops at the window's left edge.
            if (v.cursor_column > s.left - 1) --v.cursor_column;
            return;
        default:
            break;
    }
    put_glyph(c);
}

// The common end of all text output. The flag matters in screen mode only, where it decides what a
// newline does to the column.
void emit(std::string_view text, bool is_stdout) {
    if (!screen_mode()) {
        write_stdout(text);
        return;
    }
    ConsoleState& s = state();
    VideoMemory& v = vm();
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\r' || c == '\n' || c == 7 || c == 8) {
            screen_put(c, is_stdout);
            ++i;
            continue;
        }
        // A run of glyphs up to the window's edge is written at once, as
        // put_glyph would one by one: a screen's text is drawn by the line.
        clamp_cursor();
        // The right edge is counted from 1 and the cursor from 0, so the difference is the number
        // of cells left: edge 80 and cursor column 77 leave three.
        const int room = std::max(1, s.right - v.cursor_column);
        int n = 0;
        std::uint8_t* cell = v.cell(v.displayed_page, v.cursor_column, v.cursor_row);
        while (i < text.size() && n < room) {
            const auto g = static_cast<unsigned char>(text[i]);
            if (g == '\r' || g == '\n' || g == 7 || g == 8) break;
            cell[0] = g;
            cell[1] = s.attr;
            cell += 2;
            ++n;
            ++i;
        }
        v.cursor_column += n;
        // The same wrap as in put_glyph, done once after the run, since the run cannot pass the
        // edge.
        if (v.cursor_column > s.right - 1) {
            v.cursor_column = s.left - 1;
            line_feed();
        }
    }
}

}  // namespace

// Takes ownership. The old display is shut down before the new one is put in place.
void attach_display(std::unique_ptr<platform::Display> display) {
    detach_display();
    state().display = std::move(display);
}

void detach_display() {
    ConsoleState& s = state();
    if (s.display) {
        s.display->shutdown();
        s.display.reset();
    }
    // Half of an extended key read from the old display must not be handed out as a key later.
    s.pending_scan = -1;
}

bool screen_mode() {
    return state().display != nullptr;
}
// Borrowed: the pointer is dead after the next detach_display or attach_display.
platform::Display* display() {
    return state().display.get();
}

void present() {
    if (auto* d = display()) d->present(vm());
}

// Restores the full window and the default attribute; the cells and the cursor stay as they are.
void reset() {
    ConsoleState& s = state();
    s.left = 1;
    s.top = 1;
    s.right = VideoMemory::kColumns;
    s.bottom = VideoMemory::kRows;
    s.attr = 0x07;
    s.pending_scan = -1;
}

// A window that does not fit the screen, or is turned inside out, is ignored and the old one
// stays. Otherwise the cursor goes to its top left cell; nothing is erased.
void set_window(int left, int top, int right, int bottom) {
    if (left < 1 || top < 1 || right > VideoMemory::kColumns || bottom > VideoMemory::kRows ||
        left > right || top > bottom) {
        return;
    }
    ConsoleState& s = state();
    s.left = left;
    s.top = top;
    s.right = right;
    s.bottom = bottom;
    vm().cursor_column = left - 1;
    vm().cursor_row = top - 1;
}

int window_left() {
    return state().left;
}
int window_top() {
    return state().top;
}
int window_right() {
    return state().right;
}
int window_bottom() {
    return state().bottom;
}

void clear() {
    ConsoleState& s = state();
    VideoMemory& v = vm();
    for (int row = s.top - 1; row < s.bottom; ++row) {
        std::uint8_t* c = v.cell(v.displayed_page, s.left - 1, row);
        for (int col = s.left - 1; col < s.right; ++col, c += 2) {
            c[0] = ' ';
            c[1] = s.attr;
        }
    }
    v.cursor_column = s.left - 1;
    v.cursor_row = s.top - 1;
}

void text_colour(int colour) {
    ConsoleState& s = state();
    // The background is kept and bit 7 dropped: attribute 0x1F with colour 4 becomes 0x14.
    s.attr = static_cast<std::uint8_t>((s.attr & 0x70) | (colour & 0x0F));
}

void text_background(int colour) {
    ConsoleState& s = state();
    // Only three bits of the background are used, so 9 counts as 1: attribute 0x07 becomes 0x17.
    s.attr = static_cast<std::uint8_t>((s.attr & 0x0F) | ((colour & 0x07) << 4));
}

void text_attribute(std::uint8_t attr) {
    state().attr = attr & 0x7F;
}
std::uint8_t attribute() {
    return state().attr;
}

// Positions are relative to the window, from 1: in a window starting at column 10, x = 3 gives
// cursor column 11, which where_x turns back into 3. A position outside the window leaves the
// cursor where it was.
void goto_xy(int x, int y) {
    ConsoleState& s = state();
    int col = s.left - 1 + x - 1;
    int row = s.top - 1 + y - 1;
    if (x < 1 || y < 1 || col > s.right - 1 || row > s.bottom - 1) return;
    vm().cursor_column = col;
    vm().cursor_row = row;
}

int where_x() {
    return vm().cursor_column - (state().left - 1) + 1;
}
int where_y() {
    return vm().cursor_row - (state().top - 1) + 1;
}

void cursor_shape(platform::CursorShape shape) {
    // A video memory is made with the normal shape: a run that never drew
    // makes none only to set it.
    if (shape == platform::CursorShape::normal && !platform::video_is_made()) return;
    vm().cursor_shape = shape;
}

void print(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string text = format(fmt, ap);
    va_end(ap);
    emit(text, false);
}

void puts(std::string_view text) {
    emit(text, false);
}

void put_char(int c) {
    char ch = static_cast<char>(c);
    emit(std::string_view(&ch, 1), false);
}

void out(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string text = format(fmt, ap);
    va_end(ap);
    emit(text, true);
}

void out_text(std::string_view text) {
    emit(text, true);
}

void print_glyphs(std::string_view bytes, std::size_t min_width) {
    // Compared before subtracting, because the unsigned difference would wrap for text longer than
    // the width. Four bytes at width 8 get four spaces.
    const std::string padding(min_width > bytes.size() ? min_width - bytes.size() : 0, ' ');
    if (!screen_mode()) {
        if (stdout_is_terminal()) {
            static const bool utf8 = platform::user_locale_is_utf8();
            write_stdout(platform::inert_terminal_text(bytes, utf8));
        } else {
            write_stdout(bytes);
        }
        write_stdout(padding);
        return;
    }
    // Goes round emit, so that bytes such as 7, 8 or 13 are drawn as glyphs instead of being
    // obeyed.
    for (char c : bytes) {
        clamp_cursor();
        put_glyph(static_cast<unsigned char>(c));
    }
    emit(padding, false);
}

void clear_terminal_screen() {
    if (screen_mode()) return;
    // Text still buffered has to go out before the screen is cleared, not after it.
    std::fflush(stdout);
    if (platform::clear_line_mode_screen()) state().line_open = false;
}

namespace {

// A key as the screens see it. An eight-bit Meta character is the Alt key
// where no text is typed, else the character (0: none the screen can show).
int key_of(int code, bool typing_text) {
    if (key::is_meta_character(code)) {
        const auto latin1 = static_cast<char32_t>(code - key::kMetaCharacterBase);
        const int alt = typing_text ? 0 : key::meta_form_of(latin1);
        // A character without a code page 437 form gives a negative number, raised here to 0,
        // which read_raw_key takes as no key and waits on.
        code = alt != 0 ? alt : std::max(platform::unicode_to_cp437(latin1), 0);
    }
    return key::alt_digit_as_function_key(code);
}

}  // namespace

// With a display, an extended key comes out in two calls: first 0, then its second code, kept in
// pending_scan meanwhile. A key of kExtended + 59 gives 0, then 59.
int read_raw_key() {
    ConsoleState& s = state();
    if (s.pending_scan >= 0) {
        int scan = s.pending_scan;
        s.pending_scan = -1;
        return scan;
    }
    if (!s.display) {
        const int k = platform::read_stdin_key();
        // A question answered on a terminal: what follows starts on a line of
        // its own, and so does the shell's prompt after it.
        if (s.line_open && stdout_is_terminal()) write_stdout("\n");
        return k;
    }
    if (s.wake) s.wake->before_present();
    s.display->present(vm());
    int k = 0;
    do {
        if (!s.wake) {
            k = key_of(s.display->wait_key(), s.typing_text);
            continue;
        }
        const int code = s.display->wait_key_or(s.wake->fd(), s.wake->timeout_ms());
        if (code == platform::Display::kNoKey) {
            // The source is asked first, so its woke() runs even when the caller does not want to
            // hear of it; then the wait simply goes on after a redraw.
            const bool heard = s.wake->woke() && s.hear_wake;
            s.wake->before_present();
            s.display->present(vm());
            // Returned whole, before the split into two codes below.
            if (heard) return key::kWoken;
            k = 0;
            continue;
        }
        k = key_of(code, s.typing_text);
    } while (k == 0);
    if (k >= key::kExtended) {
        s.pending_scan = k - key::kExtended;
        return 0;
    }
    return k;
}

int read_key() {
    int k = read_raw_key();
    // Joins the two halves again, so callers get one number for an extended key.
    if (k == 0) return key::kExtended + read_raw_key();
    return k;
}

// Kept as a bare pointer, so the source must outlive its use here; null goes back to plain
// waiting.
void set_wake_source(WakeSource* source) {
    state().wake = source;
}

int read_key_or_wake() {
    struct Hearing {
        // Initialised before the constructor's body sets the flag, so it holds the old value,
        // which the destructor restores even when the read throws.
        bool outer = state().hear_wake;
        Hearing() { state().hear_wake = true; }
        ~Hearing() { state().hear_wake = outer; }
    } hearing;
    return read_key();
}

int read_text_key() {
    // Put back however the read ends (a test's key script runs out by throwing).
    struct Typing {
        bool outer = state().typing_text;
        Typing() { state().typing_text = true; }
        ~Typing() { state().typing_text = outer; }
    } typing;
    return read_key();
}

bool key_waiting() {
    ConsoleState& s = state();
    // The second half of an extended key counts as waiting, though the display has nothing more to
    // give.
    if (s.pending_scan >= 0) return true;
    if (!s.display) return platform::stdin_key_waiting();
    s.display->present(vm());
    return s.display->key_ready();
}

// Silent in line mode.
void tone() {
    if (auto* d = display()) d->tone();
}

void delay_ms(int ms) {
    if (auto* d = display()) {
        d->present(vm());
        d->delay_ms(ms);
        return;
    }
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Useful for differences only: the starting point is the display's own or that of the steady
// clock, so times taken before and after a change of display do not compare.
std::int64_t now_ms() {
    if (auto* d = display()) return d->now_ms();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int screen_rows() {
    if (auto* d = display()) return d->text_rows();
    return VideoMemory::kRows;
}

}  // namespace con
