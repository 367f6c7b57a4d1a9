// Key codes of the keyboard convention: an ordinary key is its character code,
// an extended key is 256 + its scan code (the PC reads it as 0, then the scan
// code). Every code a terminal key can become is named here.
#pragma once

namespace key {

constexpr int kEndOfInput = -1;  // line mode only: standard input is exhausted

constexpr int kCtrlC = 3;
constexpr int kCtrlE = 5;
constexpr int kBell = 7;
constexpr int kBackspace = 8;
constexpr int kTab = 9;  // also Ctrl-I
constexpr int kCtrlL = 12;
constexpr int kEnter = 13;  // also Ctrl-M
constexpr int kCtrlQ = 17;
constexpr int kCtrlR = 18;
constexpr int kCtrlS = 19;
constexpr int kCtrlY = 25;
constexpr int kCtrlZ = 26;
constexpr int kEsc = 27;

constexpr int kExtended = 256;
constexpr int extended(int scan_code) {
    return kExtended + scan_code;
}

constexpr int kCtrlAt = extended(3);  // Ctrl-@ (Ctrl-Space): the NUL byte
constexpr int kShiftTab = extended(15);

constexpr int kF1 = extended(59);
constexpr int kF2 = extended(60);
constexpr int kF3 = extended(61);
constexpr int kF4 = extended(62);
constexpr int kF5 = extended(63);
constexpr int kF6 = extended(64);
constexpr int kF7 = extended(65);
constexpr int kF8 = extended(66);
constexpr int kF9 = extended(67);
constexpr int kF10 = extended(68);
constexpr int kHome = extended(71);
constexpr int kUp = extended(72);
constexpr int kPgUp = extended(73);
constexpr int kLeft = extended(75);
constexpr int kRight = extended(77);
constexpr int kEnd = extended(79);
constexpr int kDown = extended(80);
constexpr int kPgDn = extended(81);
constexpr int kIns = extended(82);
constexpr int kDel = extended(83);
constexpr int kF11 = extended(133);
constexpr int kF12 = extended(134);

constexpr int function_key(int n) {
    return kF1 + n - 1;
}  // F1..F10

// F1..F10 with Shift, Ctrl and Alt; F11 and F12 with them.
constexpr int kShiftF1 = extended(84);  // .. Shift-F10 93
constexpr int kCtrlF1 = extended(94);   // .. Ctrl-F10 103
constexpr int kAltF1 = extended(104);   // .. Alt-F10 113
constexpr int kShiftF11 = extended(135);
constexpr int kShiftF12 = extended(136);
constexpr int kCtrlF11 = extended(137);
constexpr int kCtrlF12 = extended(138);
constexpr int kAltF11 = extended(139);
constexpr int kAltF12 = extended(140);

// The editing and cursor keys with Ctrl and with Alt (enhanced keyboard).
constexpr int kCtrlLeft = extended(115);
constexpr int kCtrlRight = extended(116);
constexpr int kCtrlEnd = extended(117);
constexpr int kCtrlPgDn = extended(118);
constexpr int kCtrlHome = extended(119);
constexpr int kCtrlPgUp = extended(132);
constexpr int kCtrlUp = extended(141);
constexpr int kCtrlDown = extended(145);
constexpr int kCtrlIns = extended(146);
constexpr int kCtrlDel = extended(147);
constexpr int kAltHome = extended(151);
constexpr int kAltUp = extended(152);
constexpr int kAltPgUp = extended(153);
constexpr int kAltLeft = extended(155);
constexpr int kAltRight = extended(157);
constexpr int kAltEnd = extended(159);
constexpr int kAltDown = extended(160);
constexpr int kAltPgDn = extended(161);
constexpr int kAltIns = extended(162);
constexpr int kAltDel = extended(163);

// Alt with a letter: the scan code of the letter's key; with a digit of the
// top row: Alt-1 120 .. Alt-9 128, Alt-0 129; Alt-minus 130, Alt-equals 131.
constexpr int kAltEsc = extended(1);
constexpr int kAltBackspace = extended(14);
constexpr int kAltEnter = extended(28);
constexpr int kAltTab = extended(165);
constexpr int kAlt1 = extended(120);
constexpr int kAlt0 = extended(129);
constexpr int kAltMinus = extended(130);
constexpr int kAltEquals = extended(131);
// 0 when the character is not a letter.
constexpr int alt_letter(char c) {
    constexpr unsigned char kScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                         49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    if (c >= 'a' && c <= 'z') return extended(kScan[c - 'a']);
    if (c >= 'A' && c <= 'Z') return extended(kScan[c - 'A']);
    return 0;
}
constexpr int alt_digit(int digit) {
    return digit == 0 ? kAlt0 : kAlt1 + digit - 1;
}  // 0..9

// ESC and a character: Alt with that key; 0 where the PC has no Alt code.
constexpr int alt_character(char c) {
    if (const int code = alt_letter(c)) return code;
    if (c >= '0' && c <= '9') return alt_digit(c - '0');
    if (c == '-') return kAltMinus;
    if (c == '=') return kAltEquals;
    return 0;
}

// Eight-bit Meta: a terminal that sends Alt+key as the key's character plus
// 0x80 (xterm's and mlterm's defaults: Alt+1 is U+00B1) gives a character that
// is also a typed one. The decoder passes such a character on as this code;
// the console makes it the Alt key where no text is being typed and the
// character where it is.
constexpr int kMetaCharacterBase = 0x10000;
// No key: what con::read_key_or_wake() returns when its wake source asked to
// be heard (a watched file changed). Above every key and Meta character.
constexpr int kWoken = 0x20000;
constexpr int meta_character(char32_t latin1) {
    return kMetaCharacterBase + static_cast<int>(latin1);
}
constexpr bool is_meta_character(int code) {
    return code >= kMetaCharacterBase + 0xA0 && code <= kMetaCharacterBase + 0xFF;
}
// The Alt key a character U+00A0..U+00FF is the Meta form of; 0 for none.
constexpr int meta_form_of(char32_t latin1) {
    if (latin1 < 0xA0 || latin1 > 0xFF) return 0;
    return alt_character(static_cast<char>(latin1 - 0x80));
}

// Alt-1 .. Alt-0 also act as F1 .. F10, for terminals that keep a function key
// for themselves; every other code is returned as it is.
constexpr int alt_digit_as_function_key(int code) {
    return code >= kAlt1 && code <= kAlt0 ? kF1 + (code - kAlt1) : code;
}

}  // namespace key
