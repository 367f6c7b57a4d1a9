// Key codes of the keyboard convention: an ordinary key is its character code,
// an extended key is 256 + its scan code.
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
constexpr int kF1 = 315;
constexpr int kF2 = 316;
constexpr int kF3 = 317;
constexpr int kF4 = 318;
constexpr int kF5 = 319;
constexpr int kF6 = 320;
constexpr int kF7 = 321;
constexpr int kF8 = 322;
constexpr int kF9 = 323;
constexpr int kF10 = 324;
constexpr int kHome = 327;
constexpr int kUp = 328;
constexpr int kPgUp = 329;
constexpr int kLeft = 331;
constexpr int kRight = 333;
constexpr int kEnd = 335;
constexpr int kDown = 336;
constexpr int kPgDn = 337;
constexpr int kIns = 338;
constexpr int kDel = 339;

// F1..F10
constexpr int function_key(int n) {
    return kF1 + n - 1;
}

}  // namespace key
