// Terminal key decoding: the bytes a terminal sends for one key press become
// one PC key code of platform/keys.h. Pure: bytes in, one event out; no
// terminal, screen or clock is touched, so every form can be tested as a table.
//
// Known forms (built in): the cursor and editing keys in their CSI and SS3
// forms (ESC [ A, ESC O A, ESC [ H, ESC [ 1 ~, ESC [ 7 ~, ESC [ 2..6 ~ ...);
// F1-F12 as xterm (ESC O P, ESC [ 15 ~), VT220, PuTTY and rxvt (ESC [ 11 ~)
// and the Linux console (ESC [ [ A) send them; st's editing keys with its
// keypad in normal mode (ESC [ P Delete, ESC [ 4 h Insert); the keypad in
// application mode (ESC O p..y, ESC O M ...) as the keys it is labelled with;
// LF (tmux's keypad Enter with NumLock off) as Enter;
// Alt+letter, Alt+digit and Alt with Enter, Backspace or Tab (ESC x) as the
// PC's Alt keys, and ESC before a whole sequence (rxvt-unicode's Alt+Up,
// ESC ESC [ A) as Alt with that key; the xterm modifier forms
// (ESC [ 1 ; 5 D, ESC [ 5 ; 5 ~) and rxvt's (ESC [ 5 ^, ESC O d) as the PC's
// Shift, Ctrl and Alt codes; the mouse reports of the xterm protocols. The
// display adds what terminfo says this terminal sends, which wins.
//
// Eight-bit Meta (xterm's and mlterm's Alt+1 as U+00B1) gives
// key::meta_character: the console decides whether it is the Alt key or the
// character, by whether text is being typed.
//
// A sequence with no PC code is swallowed whole (a CSI up to its final byte
// 0x40-0x7E, an SS3 with its one byte) and gives no key: only a lone ESC, with
// nothing after it within the escape delay, is the Esc key, and ESC ESC with
// nothing after it is Esc twice.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace platform {

// One report of the xterm mouse protocols (normal tracking, SGR 1006).
struct MouseReport {
    enum class Button { left, middle, right, none, wheel };
    Button button = Button::none;  // none: a release of the normal protocol, or motion
    bool pressed = false;          // false for a release
    bool motion = false;
    int column = 0;  // 0-based cell
    int row = 0;
};

// What happened at the terminal.
struct InputEvent {
    enum class Kind {
        none,    // input with no PC code (an unknown sequence), swallowed
        key,     // `key` is the code: a character, or 256 + scan code
        mouse,   // `mouse` holds the report
        resize,  // the terminal changed its size (reported by the display)
    };
    Kind kind = Kind::none;
    int key = 0;
    MouseReport mouse{};

    static InputEvent of_key(int code) { return {Kind::key, code, {}}; }
};

struct DecodeResult {
    InputEvent event;
    std::size_t length = 0;  // bytes used; 0 when they may be the start of a longer sequence
};

class KeyDecoder {
  public:
    // `utf8`: typed characters arrive in UTF-8 (else each byte is Latin-1).
    explicit KeyDecoder(bool utf8 = true) : utf8_(utf8) {}

    // A sequence this terminal sends for `code` (one of terminfo's key
    // strings). It wins over a built-in form. Only sequences that start with
    // ESC and have more after it are taken.
    void add_sequence(std::string_view bytes, int code);

    // The first event in `input` (not empty). When `more_may_follow`, input
    // that may still grow into a longer sequence gives length 0: read more and
    // decode again, or decode with false once nothing more came within the
    // escape delay (then a lone ESC is the Esc key).
    DecodeResult decode(std::string_view input, bool more_may_follow) const;

  private:
    bool utf8_;
    std::map<std::string, int, std::less<>> sequences_;
};

}  // namespace platform
