// The console text window over the video memory, with the operations of a DOS
// console library: window, clear, colours, cursor, formatted output that wraps
// and scrolls inside the window, cursor shape, key reading.
//
// Line mode and screen mode: until a Display is attached (attach_display), the
// console is in line mode: print() and out() write to standard output, keys are
// read from standard input one byte at a time without echo, and the other
// operations change only the in-memory model. Usage text, batch mode, the
// position listing and the report never leave line mode, so they work in pipes.
// In screen mode everything lands in the video memory and is presented
// whenever the program waits (key read, key test, delay).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/display.h"
#include "platform/video_memory.h"

namespace con {

// --- mode -----------------------------------------------------------------
void attach_display(std::unique_ptr<platform::Display> display);
void detach_display();  // shuts the display down and returns to line mode
bool screen_mode();
platform::Display* display();  // null in line mode
void present();                // presents the displayed page now (screen mode)

// Resets window, colours and cursor state to the start-up defaults.
void reset();

// The sixteen console colours by number; backgrounds use the first eight.
namespace colours {
inline constexpr int kBlack = 0;
inline constexpr int kBlue = 1;
inline constexpr int kGreen = 2;
inline constexpr int kCyan = 3;
inline constexpr int kRed = 4;
inline constexpr int kMagenta = 5;
inline constexpr int kBrown = 6;
inline constexpr int kLightGrey = 7;
inline constexpr int kDarkGrey = 8;
inline constexpr int kLightBlue = 9;
inline constexpr int kLightGreen = 10;
inline constexpr int kLightCyan = 11;
inline constexpr int kLightRed = 12;
inline constexpr int kLightMagenta = 13;
inline constexpr int kYellow = 14;
inline constexpr int kWhite = 15;
}  // namespace colours

// --- window and colours (1-based screen coordinates) ------------------------
void set_window(int left, int top, int right, int bottom);  // invalid rectangles are ignored
int window_left();
int window_top();
int window_right();
int window_bottom();
void clear();                      // blanks the window on the displayed page, cursor to (1,1)
void text_colour(int colour);      // foreground 0..15
void text_background(int colour);  // background, taken modulo 8
void text_attribute(std::uint8_t attr);
std::uint8_t attribute();

// --- cursor ------------------------------------------------------------------
void goto_xy(int x, int y);  // window-relative; ignored outside the window
int where_x();               // window-relative column
int where_y();               // window-relative row
void cursor_shape(platform::CursorShape shape);

// --- output ----------------------------------------------------------------
// Console output at the cursor in the current attribute: wraps at the window's
// right edge and scrolls the window; CR, LF (line feed only), BEL and backspace
// act as on a DOS console; every other byte is a glyph.
void print(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void puts(std::string_view text);
void put_char(int c);

// Standard output of the program: in line mode the real stdout; in screen mode
// the text lands on the screen at the cursor, "\n" starting a new line (CR LF).
void out(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void out_text(std::string_view text);

// Bytes from a file (a character's name, a file name), every byte a glyph, as
// "%-*s" would pad them to `min_width`. On the screen each byte is one cell
// with its code page 437 glyph, control bytes too; in line mode on a terminal
// control bytes show as ^X, so that no file can drive the terminal; to a pipe
// or a file the bytes go as they are.
void print_glyphs(std::string_view bytes, std::size_t min_width = 0);

// Line mode on a terminal: clears the terminal's screen, as the DOS console's
// clear did; the model's clear() alone leaves earlier terminal text in view.
void clear_terminal_screen();

// --- keys --------------------------------------------------------------------
// One key, without echo, as a raw read: an extended key gives 0 first and its
// scan code on the next call. Line mode: one byte of stdin, key::kEndOfInput at
// end; on a terminal, an open output line is ended after it. Screen mode:
// Alt-1 .. Alt-0 are read as F1 .. F10 (key::alt_digit_as_function_key), and
// a character a terminal sends for a key with Meta (U+00B1 for Alt+1) is
// that Alt key.
int read_raw_key();
// One key in the program's convention: 256 + scan code for an extended key.
int read_key();

// Something besides the keys that a wait for a key watches (a file another
// program may save): while a key is awaited on the screen, woke() is called
// each time fd() is readable or timeout_ms() has passed (-1: no limit).
class WakeSource {
  public:
    virtual ~WakeSource() = default;
    virtual int fd() const = 0;
    virtual int timeout_ms() const = 0;
    // May draw into the video memory, which is presented again after it.
    // True when a caller of read_key_or_wake() should hear of it now.
    virtual bool woke() = 0;
    // Before the screen is shown while a key is awaited: what the source
    // keeps on the screen (a notice) is drawn again.
    virtual void before_present() {}
};
// The source every key wait on the screen watches from now on (null: none).
void set_wake_source(WakeSource* source);
// read_key(), or key::kWoken when the wake source said to be heard.
int read_key_or_wake();
// read_key() where the user types text (a value, a name): a Meta character
// stays the character it is, so that typing a ± or an é types it.
int read_text_key();
bool key_waiting();

// --- speaker and timing ----------------------------------------------------
void tone();            // one terminal bell (the 2400 Hz tone)
void delay_ms(int ms);  // presents first; real on a terminal
// The display's clock in milliseconds (a steady clock in line mode).
std::int64_t now_ms();

int screen_rows();  // the display's text rows (25)

}  // namespace con
