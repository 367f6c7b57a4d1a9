// The terminal key decoder as a table: every form a terminal sends, with the
// PC key code it must give, and unknown sequences that must give no key at
// all (above all never 27, which would end a screen).
#include "platform/terminal_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/keys.h"

namespace {

using platform::DecodeResult;
using platform::InputEvent;
using platform::KeyDecoder;
using platform::MouseReport;

struct KeyCase {
    const char* name;
    std::string_view bytes;
    int code;  // -1: no key
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name << " (";
    for (unsigned char b : c.bytes) {
        if (b == 0x1b) {
            *os << "ESC ";
        } else if (b < 32 || b >= 127) {
            *os << "0x" << std::hex << static_cast<int>(b) << std::dec << ' ';
        } else {
            *os << b << ' ';
        }
    }
    *os << "-> " << c.code << ")";
}

std::string case_name(const testing::TestParamInfo<KeyCase>& info) {
    return info.param.name;
}

// Decodes the whole input as a terminal delivers it in one burst: nothing
// more follows. Returns the codes of every key it gives.
std::vector<int> decode_all(const KeyDecoder& d, std::string_view bytes) {
    std::vector<int> codes;
    while (!bytes.empty()) {
        DecodeResult r = d.decode(bytes, true);
        if (r.length == 0) r = d.decode(bytes, false);
        EXPECT_GT(r.length, 0u);
        if (r.length == 0) break;
        if (r.event.kind == InputEvent::Kind::key) codes.push_back(r.event.key);
        bytes.remove_prefix(r.length);
    }
    return codes;
}

class KnownSequence : public testing::TestWithParam<KeyCase> {};

TEST_P(KnownSequence, GivesItsPcCodeAndUsesEveryByte) {
    const KeyCase& c = GetParam();
    const KeyDecoder decoder;
    DecodeResult r = decoder.decode(c.bytes, true);
    if (r.length == 0) r = decoder.decode(c.bytes, false);  // Alt+O, lone ESC
    EXPECT_EQ(r.length, c.bytes.size());
    if (c.code < 0) {
        EXPECT_EQ(r.event.kind, InputEvent::Kind::none);
    } else {
        EXPECT_EQ(r.event.kind, InputEvent::Kind::key);
        EXPECT_EQ(r.event.key, c.code);
    }
}

using namespace key;

// clang-format off
INSTANTIATE_TEST_SUITE_P(CursorKeys, KnownSequence, testing::Values(
    KeyCase{"CsiUp", "\x1b[A", kUp},          KeyCase{"CsiDown", "\x1b[B", kDown},
    KeyCase{"CsiRight", "\x1b[C", kRight},    KeyCase{"CsiLeft", "\x1b[D", kLeft},
    KeyCase{"Ss3Up", "\x1bOA", kUp},          KeyCase{"Ss3Down", "\x1bOB", kDown},
    KeyCase{"Ss3Right", "\x1bOC", kRight},    KeyCase{"Ss3Left", "\x1bOD", kLeft},
    KeyCase{"CsiHome", "\x1b[H", kHome},      KeyCase{"CsiEnd", "\x1b[F", kEnd},
    KeyCase{"Ss3Home", "\x1bOH", kHome},      KeyCase{"Ss3End", "\x1bOF", kEnd},
    KeyCase{"Vt220Home", "\x1b[1~", kHome},   KeyCase{"Vt220End", "\x1b[4~", kEnd},
    KeyCase{"RxvtHome", "\x1b[7~", kHome},    KeyCase{"RxvtEnd", "\x1b[8~", kEnd},
    KeyCase{"Ins", "\x1b[2~", kIns},          KeyCase{"Del", "\x1b[3~", kDel},
    KeyCase{"PgUp", "\x1b[5~", kPgUp},        KeyCase{"PgDn", "\x1b[6~", kPgDn},
    KeyCase{"ShiftTab", "\x1b[Z", kShiftTab}),
    case_name);

INSTANTIATE_TEST_SUITE_P(FunctionKeys, KnownSequence, testing::Values(
    // xterm and VT220: PF1-PF4, then ESC [ n ~.
    KeyCase{"XtermF1", "\x1bOP", kF1},        KeyCase{"XtermF2", "\x1bOQ", kF2},
    KeyCase{"XtermF3", "\x1bOR", kF3},        KeyCase{"XtermF4", "\x1bOS", kF4},
    KeyCase{"XtermF5", "\x1b[15~", kF5},      KeyCase{"XtermF6", "\x1b[17~", kF6},
    KeyCase{"XtermF7", "\x1b[18~", kF7},      KeyCase{"XtermF8", "\x1b[19~", kF8},
    KeyCase{"XtermF9", "\x1b[20~", kF9},      KeyCase{"XtermF10", "\x1b[21~", kF10},
    KeyCase{"XtermF11", "\x1b[23~", kF11},    KeyCase{"XtermF12", "\x1b[24~", kF12},
    // PuTTY and rxvt: ESC [ 11 ~ .. ESC [ 14 ~.
    KeyCase{"PuttyF1", "\x1b[11~", kF1},      KeyCase{"PuttyF2", "\x1b[12~", kF2},
    KeyCase{"PuttyF3", "\x1b[13~", kF3},      KeyCase{"PuttyF4", "\x1b[14~", kF4},
    // The Linux console: ESC [ [ A .. E.
    KeyCase{"LinuxF1", "\x1b[[A", kF1},       KeyCase{"LinuxF2", "\x1b[[B", kF2},
    KeyCase{"LinuxF3", "\x1b[[C", kF3},       KeyCase{"LinuxF4", "\x1b[[D", kF4},
    KeyCase{"LinuxF5", "\x1b[[E", kF5},
    // With modifiers, PF1-PF4 take the CSI form.
    KeyCase{"CsiShiftF1", "\x1b[1;2P", kShiftF1}),
    case_name);

INSTANTIATE_TEST_SUITE_P(Keypad, KnownSequence, testing::Values(
    KeyCase{"Kp0", "\x1bOp", '0'}, KeyCase{"Kp1", "\x1bOq", '1'}, KeyCase{"Kp2", "\x1bOr", '2'},
    KeyCase{"Kp3", "\x1bOs", '3'}, KeyCase{"Kp4", "\x1bOt", '4'}, KeyCase{"Kp5", "\x1bOu", '5'},
    KeyCase{"Kp6", "\x1bOv", '6'}, KeyCase{"Kp7", "\x1bOw", '7'}, KeyCase{"Kp8", "\x1bOx", '8'},
    KeyCase{"Kp9", "\x1bOy", '9'}, KeyCase{"KpPoint", "\x1bOn", '.'},
    KeyCase{"KpEnter", "\x1bOM", kEnter},
    KeyCase{"KpPlus", "\x1bOk", '+'}, KeyCase{"KpMinus", "\x1bOm", '-'},
    KeyCase{"KpTimes", "\x1bOj", '*'}, KeyCase{"KpDivide", "\x1bOo", '/'}),
    case_name);

INSTANTIATE_TEST_SUITE_P(AltKeys, KnownSequence, testing::Values(
    KeyCase{"AltX", "\x1bx", extended(45)},   KeyCase{"AltShiftX", "\x1bX", extended(45)},
    KeyCase{"AltA", "\x1b" "a", extended(30)},  KeyCase{"AltQ", "\x1bq", extended(16)},
    KeyCase{"AltM", "\x1bm", extended(50)},   KeyCase{"AltZ", "\x1bz", extended(44)},
    KeyCase{"AltO", "\x1bO", extended(24)},   // nothing after it within the delay
    KeyCase{"Alt1", "\x1b" "1", extended(120)}, KeyCase{"Alt2", "\x1b" "2", extended(121)},
    KeyCase{"Alt9", "\x1b" "9", extended(128)}, KeyCase{"Alt0", "\x1b" "0", extended(129)},
    KeyCase{"AltMinus", "\x1b-", extended(130)}, KeyCase{"AltEquals", "\x1b=", extended(131)},
    // Alt with a character the PC has no Alt code for: swallowed.
    KeyCase{"AltComma", "\x1b,", -1},         KeyCase{"AltBracket", "\x1b[", -1},
    KeyCase{"AltEAcute", "\x1b\xc3\xa9", -1}),
    case_name);

INSTANTIATE_TEST_SUITE_P(ModifierForms, KnownSequence, testing::Values(
    KeyCase{"CtrlLeft", "\x1b[1;5D", extended(115)},  KeyCase{"CtrlRight", "\x1b[1;5C", extended(116)},
    KeyCase{"CtrlHome", "\x1b[1;5H", extended(119)},  KeyCase{"CtrlEnd", "\x1b[1;5F", extended(117)},
    KeyCase{"CtrlPgUp", "\x1b[5;5~", extended(132)},  KeyCase{"CtrlPgDn", "\x1b[6;5~", extended(118)},
    KeyCase{"CtrlUp", "\x1b[1;5A", extended(141)},    KeyCase{"CtrlDown", "\x1b[1;5B", extended(145)},
    KeyCase{"CtrlIns", "\x1b[2;5~", extended(146)},   KeyCase{"CtrlDel", "\x1b[3;5~", extended(147)},
    KeyCase{"CtrlShiftLeft", "\x1b[1;6D", extended(115)},
    KeyCase{"AltUp", "\x1b[1;3A", extended(152)},     KeyCase{"AltPgDn", "\x1b[6;3~", extended(161)},
    KeyCase{"ShiftUp", "\x1b[1;2A", kUp},         KeyCase{"ShiftEnd", "\x1b[1;2F", kEnd},
    KeyCase{"ShiftF1", "\x1b[1;2P", extended(84)},    KeyCase{"CtrlF1", "\x1b[1;5P", extended(94)},
    KeyCase{"AltF4", "\x1b[1;3S", extended(107)},     KeyCase{"ShiftF5", "\x1b[15;2~", extended(88)},
    KeyCase{"CtrlF10", "\x1b[21;5~", extended(103)},  KeyCase{"ShiftF12", "\x1b[24;2~", extended(136)},
    KeyCase{"CtrlF11", "\x1b[23;5~", extended(137)},  KeyCase{"AltF12", "\x1b[24;3~", extended(140)},
    // Older xterm and Konsole forms.
    KeyCase{"OldXtermCtrlLeft", "\x1b[5D", extended(115)},
    KeyCase{"Ss3CtrlRight", "\x1bO5C", extended(116)},
    KeyCase{"Ss3ShiftF1", "\x1bO2P", extended(84)},
    // rxvt.
    KeyCase{"RxvtCtrlLeft", "\x1bOd", extended(115)}, KeyCase{"RxvtCtrlUp", "\x1bOa", extended(141)},
    KeyCase{"RxvtShiftRight", "\x1b[c", kRight},  KeyCase{"RxvtCtrlHome", "\x1b[7^", extended(119)},
    KeyCase{"RxvtCtrlPgUp", "\x1b[5^", extended(132)}, KeyCase{"RxvtShiftDel", "\x1b[3$", kDel},
    KeyCase{"RxvtCtrlShiftEnd", "\x1b[8@", extended(117)},
    // Combinations the PC has no code for.
    KeyCase{"CtrlAltLeft", "\x1b[1;7D", -1},      KeyCase{"MetaLeft", "\x1b[1;9D", -1},
    KeyCase{"CtrlShiftTab", "\x1b[1;5Z", -1},     KeyCase{"CtrlKp5", "\x1bO5u", -1}),
    case_name);

INSTANTIATE_TEST_SUITE_P(Characters, KnownSequence, testing::Values(
    KeyCase{"LoneEsc", "\x1b", kEsc},         KeyCase{"Enter", "\r", kEnter},
    KeyCase{"Tab", "\t", kTab},               KeyCase{"Delete", "\x7f", kBackspace},
    KeyCase{"CtrlH", "\x08", kBackspace},     KeyCase{"CtrlS", "\x13", kCtrlS},
    KeyCase{"CtrlSpace", std::string_view("\0", 1), kCtrlAt},
    KeyCase{"Letter", "a", 'a'},              KeyCase{"EAcute", "\xc3\xa9", meta_character(0xE9)},
    KeyCase{"Pound", "\xc2\xa3", 156},        KeyCase{"BoxLight", "\xe2\x94\x80", 196},
    KeyCase{"NoGlyph", "\xe4\xb8\x80", -1},   KeyCase{"StrayContinuation", "\x80", -1}),
    case_name);

// rxvt-unicode sends Alt with a key of a sequence as ESC and the sequence:
// Alt with that key, never Esc and then the key. Where the PC has no Alt
// code for it, no key at all.
INSTANTIATE_TEST_SUITE_P(AltWithSequences, KnownSequence, testing::Values(
    KeyCase{"UrxvtAltUp", "\x1b\x1b[A", kAltUp},       KeyCase{"UrxvtAltDown", "\x1b\x1b[B", kAltDown},
    KeyCase{"UrxvtAltRight", "\x1b\x1b[C", kAltRight}, KeyCase{"UrxvtAltLeft", "\x1b\x1b[D", kAltLeft},
    KeyCase{"UrxvtAltHome", "\x1b\x1b[7~", kAltHome},  KeyCase{"UrxvtAltEnd", "\x1b\x1b[8~", kAltEnd},
    KeyCase{"UrxvtAltPgUp", "\x1b\x1b[5~", kAltPgUp},  KeyCase{"UrxvtAltPgDn", "\x1b\x1b[6~", kAltPgDn},
    KeyCase{"UrxvtAltIns", "\x1b\x1b[2~", kAltIns},    KeyCase{"UrxvtAltDel", "\x1b\x1b[3~", kAltDel},
    KeyCase{"UrxvtAltF1", "\x1b\x1b[11~", kAltF1},     KeyCase{"UrxvtAltF10", "\x1b\x1b[21~", kAltF1 + 9},
    KeyCase{"UrxvtAltF12", "\x1b\x1b[24~", kAltF12},   KeyCase{"UrxvtAltShiftDel", "\x1b\x1b[3$", kAltDel},
    KeyCase{"UrxvtAltShiftRight", "\x1b\x1b[c", kAltRight},
    KeyCase{"Ss3AltUp", "\x1b\x1bOA", kAltUp},         KeyCase{"Ss3AltF1", "\x1b\x1bOP", kAltF1},
    KeyCase{"Ss3AltEnd", "\x1b\x1bOF", kAltEnd},       KeyCase{"XtermFormAltUp", "\x1b\x1b[1;3A", kAltUp},
    KeyCase{"LinuxAltF2", "\x1b\x1b[[B", kAltF1 + 1},
    // ESC and a control key.
    KeyCase{"AltEnter", "\x1b\r", kAltEnter},          KeyCase{"AltBackspace", "\x1b\x7f", kAltBackspace},
    KeyCase{"AltCtrlH", "\x1b\x08", kAltBackspace},    KeyCase{"AltTab", "\x1b\t", kAltTab},
    KeyCase{"CtrlAltA", "\x1b\x01", -1},
    // No PC code: swallowed whole.
    KeyCase{"UrxvtCtrlAltPgUp", "\x1b\x1b[5^", -1},    KeyCase{"CtrlAltUp", "\x1b\x1b[1;5A", -1},
    KeyCase{"AltShiftTab", "\x1b\x1b[Z", -1},          KeyCase{"AltUnknown", "\x1b\x1b[99~", -1},
    KeyCase{"AltKeypad2", "\x1b\x1bOr", -1},           KeyCase{"AltReport", "\x1b\x1b[?1;2c", -1},
    KeyCase{"AltKeypadBegin", "\x1b\x1b[E", -1}),
    case_name);

// The keypad in normal mode, as the program leaves it: with NumLock off the
// navigation keys send the grey keys' sequences, with NumLock on the digits
// and the point are characters. st sends Delete (on the keypad too) as
// ESC [ P and Insert as ESC [ 4 h; keypad 5 without NumLock is no key.
INSTANTIATE_TEST_SUITE_P(KeypadNormalMode, KnownSequence, testing::Values(
    KeyCase{"XtermKpHome", "\x1b[H", kHome},    KeyCase{"UrxvtKpHome", "\x1b[7~", kHome},
    KeyCase{"XtermKpEnd", "\x1b[F", kEnd},      KeyCase{"UrxvtKpEnd", "\x1b[8~", kEnd},
    KeyCase{"StKpEnd", "\x1b[4~", kEnd},        KeyCase{"KpUp", "\x1b[A", kUp},
    KeyCase{"KpPgDn", "\x1b[6~", kPgDn},        KeyCase{"KpIns", "\x1b[2~", kIns},
    KeyCase{"KpDel", "\x1b[3~", kDel},          KeyCase{"KpBegin", "\x1b[E", -1},
    KeyCase{"StDelete", "\x1b[P", kDel},        KeyCase{"StInsert", "\x1b[4h", kIns},
    KeyCase{"StShiftInsert", "\x1b[4l", kIns},  KeyCase{"StCtrlInsert", "\x1b[L", kCtrlIns},
    KeyCase{"StShiftDelete", "\x1b[2K", kDel},  KeyCase{"StShiftHome", "\x1b[2J", kHome},
    KeyCase{"StShiftEnd", "\x1b[K", kEnd},      KeyCase{"StCtrlEnd", "\x1b[J", kCtrlEnd},
    KeyCase{"NumLockKp8", "8", '8'},             KeyCase{"NumLockKpPoint", ".", '.'},
    KeyCase{"KpEnter", "\r", kEnter},
    // tmux in xterm with NumLock off sends the keypad's Enter as LF (Ctrl-J),
    // which has no key of its own: it is Enter, and with ESC before it Alt+Enter.
    KeyCase{"TmuxKpEnter", "\n", kEnter},       KeyCase{"TmuxAltKpEnter", "\x1b\n", kAltEnter}),
    case_name);

// Eight-bit Meta (xterm's and mlterm's default): Alt+key as the key's
// character + 0x80, in UTF-8. The console decides what it is.
INSTANTIATE_TEST_SUITE_P(EightBitMeta, KnownSequence, testing::Values(
    KeyCase{"MetaOne", "\xc2\xb1", meta_character(0xB1)},   KeyCase{"MetaNine", "\xc2\xb9", meta_character(0xB9)},
    KeyCase{"MetaZero", "\xc2\xb0", meta_character(0xB0)},  KeyCase{"MetaA", "\xc3\xa1", meta_character(0xE1)},
    KeyCase{"MetaShiftA", "\xc3\x81", meta_character(0xC1)}, KeyCase{"MetaZ", "\xc3\xba", meta_character(0xFA)},
    KeyCase{"MetaMinus", "\xc2\xad", meta_character(0xAD)}, KeyCase{"MetaEquals", "\xc2\xbd", meta_character(0xBD)},
    // Not the Meta form of a key with a PC Alt code: the character.
    KeyCase{"MetaBackspace", "\xc3\xbf", 152},              KeyCase{"MetaHash", "\xc2\xa3", 156},
    KeyCase{"MetaSpace", "\xc2\xa0", 255},                  KeyCase{"MetaEnter", "\xc2\x8d", -1}),
    case_name);

// Sequences the PC has no key for: each is swallowed whole, gives no key, and
// above all is never taken for the Esc key.
INSTANTIATE_TEST_SUITE_P(Unknown, KnownSequence, testing::Values(
    KeyCase{"CsiTilde99", "\x1b[99~", -1},    KeyCase{"CsiTilde200", "\x1b[200~", -1},
    KeyCase{"Csi16Tilde", "\x1b[16~", -1},    KeyCase{"CsiThreeParams", "\x1b[1;2;3~", -1},
    KeyCase{"CsiPrivate", "\x1b[?1;2c", -1},  KeyCase{"CsiFocusIn", "\x1b[I", -1},
    KeyCase{"CsiIntermediate", "\x1b[2 q", -1}, KeyCase{"CsiKitty", "\x1b[97;5u", -1},
    KeyCase{"ModifyOtherKeys", "\x1b[27;5;13~", -1},
    KeyCase{"KeypadBegin", "\x1b[E", -1},     KeyCase{"PuttyBegin", "\x1b[G", -1},
    KeyCase{"Ss3Begin", "\x1bOE", -1},        KeyCase{"Ss3Unknown", "\x1bOz", -1},
    KeyCase{"LinuxUnknown", "\x1b[[Z", -1},   KeyCase{"CsiLongParams", "\x1b[1;2;3;4;5;6;7;8z", -1}),
    case_name);
// clang-format on

TEST(KeyDecoder, AnEscapeSequenceIsNeverTheEscKey) {
    const KeyDecoder decoder;
    for (std::string_view bytes : {"\x1b[A",
                                   "\x1b[1;5B",
                                   "\x1b[11~",
                                   "\x1b[[A",
                                   "\x1bOp",
                                   "\x1b[99~",
                                   "\x1b[1;2;3;4X",
                                   "\x1bx",
                                   "\x1b"
                                   "5",
                                   "\x1b[?25h",
                                   "\x1b[<0;1;1M",
                                   "\x1b[M !!",
                                   "\x1b[200~",
                                   "\x1b\x1b[A",
                                   "\x1b\x1b[6~",
                                   "\x1b\x1bOB",
                                   "\x1b\x1b[1;5D",
                                   "\x1b\x1b[99~",
                                   "\x1b\r",
                                   "\x1b[P",
                                   "\x1b[4h"}) {
        const std::vector<int> codes = decode_all(decoder, bytes);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), kEsc), 0) << testing::PrintToString(bytes);
        EXPECT_LE(codes.size(), 1u) << testing::PrintToString(bytes);
    }
}

TEST(KeyDecoder, ALoneEscWaitsForTheRestOfABurstThenIsEsc) {
    const KeyDecoder decoder;
    EXPECT_EQ(decoder.decode("\x1b", true).length, 0u);
    const DecodeResult r = decoder.decode("\x1b", false);
    EXPECT_EQ(r.length, 1u);
    EXPECT_EQ(r.event.key, kEsc);
}

TEST(KeyDecoder, IncompleteSequencesWaitThenAreSwallowed) {
    const KeyDecoder decoder;
    for (std::string_view bytes :
         {"\x1b[", "\x1b[1", "\x1b[1;", "\x1b[1;5", "\x1bO", "\x1bO5", "\x1b[[", "\x1b[<0;1",
          "\x1b[M", "\xc3", "\x1b\x1b[1;3", "\x1b\x1b[2"}) {
        EXPECT_EQ(decoder.decode(bytes, true).length, 0u) << testing::PrintToString(bytes);
        const DecodeResult r = decoder.decode(bytes, false);
        EXPECT_EQ(r.length, bytes.size()) << testing::PrintToString(bytes);
        EXPECT_NE(r.event.key, kEsc) << testing::PrintToString(bytes);
    }
}

TEST(KeyDecoder, KeysOfOneBurstComeOneByOne) {
    const KeyDecoder decoder;
    EXPECT_EQ(decode_all(decoder, "\x1b[A\x1bOB\x1b[99~x\x1b[1;5D\r"),
              (std::vector<int>{kUp, kDown, 'x', kCtrlLeft, kEnter}));
    // Esc twice: Esc and Esc; ESC and a whole sequence: Alt with its key.
    EXPECT_EQ(decode_all(decoder, "\x1b\x1b"), (std::vector<int>{kEsc, kEsc}));
    EXPECT_EQ(decode_all(decoder, "\x1b\x1bOB"), (std::vector<int>{kAltDown}));
    EXPECT_EQ(decode_all(decoder, "\x1b\x1b\x1b[A"), (std::vector<int>{kEsc, kAltUp}));
    // ESC ESC [ and nothing after: Esc, then Alt+[ (no key).
    EXPECT_EQ(decode_all(decoder, "\x1b\x1b["), (std::vector<int>{kEsc}));
    // ESC and a control key: Alt with it.
    EXPECT_EQ(decode_all(decoder, "\x1b\r"), (std::vector<int>{kAltEnter}));
    // A byte that cannot be in a CSI ends it where it stands.
    EXPECT_EQ(decode_all(decoder, "\x1b[1\x1b[B"), (std::vector<int>{kDown}));
}

TEST(KeyDecoder, TheTerminalsOwnSequencesWin) {
    KeyDecoder decoder;
    decoder.add_sequence("\x1b[M", kF1);  // an SCO-style F1, not a mouse report
    decoder.add_sequence("\x1b[99~", kF9);
    decoder.add_sequence("x", kF2);  // not a sequence: ignored
    EXPECT_EQ(decode_all(decoder, "\x1b[M"), (std::vector<int>{kF1}));
    EXPECT_EQ(decode_all(decoder, "\x1b[99~"), (std::vector<int>{kF9}));
    EXPECT_EQ(decode_all(decoder, "x"), (std::vector<int>{'x'}));
    EXPECT_EQ(decode_all(decoder, "\x1b[A"), (std::vector<int>{kUp}));
}

TEST(KeyDecoder, WithoutUtf8EachByteIsLatin1) {
    const KeyDecoder decoder(false);
    EXPECT_EQ(decode_all(decoder, "\xa3"), (std::vector<int>{156}));  // £: no Meta form
    EXPECT_EQ(decode_all(decoder, "\xe9"), (std::vector<int>{meta_character(0xE9)}));
    // Ã is Meta+C; © is no key's Meta form and has no glyph.
    EXPECT_EQ(decode_all(decoder, "\xc3\xa9"), (std::vector<int>{meta_character(0xC3)}));
}

TEST(KeyDecoder, MouseReportsOfBothProtocols) {
    const KeyDecoder decoder;
    DecodeResult r = decoder.decode("\x1b[<0;12;5M", true);
    ASSERT_EQ(r.event.kind, InputEvent::Kind::mouse);
    EXPECT_EQ(r.length, 10u);
    EXPECT_EQ(r.event.mouse.button, MouseReport::Button::left);
    EXPECT_TRUE(r.event.mouse.pressed);
    EXPECT_EQ(r.event.mouse.column, 11);
    EXPECT_EQ(r.event.mouse.row, 4);

    r = decoder.decode("\x1b[<2;1;1m", true);
    ASSERT_EQ(r.event.kind, InputEvent::Kind::mouse);
    EXPECT_EQ(r.event.mouse.button, MouseReport::Button::right);
    EXPECT_FALSE(r.event.mouse.pressed);

    r = decoder.decode("\x1b[M !*", true);  // normal protocol: left press at (0, 9)
    ASSERT_EQ(r.event.kind, InputEvent::Kind::mouse);
    EXPECT_EQ(r.length, 6u);
    EXPECT_EQ(r.event.mouse.button, MouseReport::Button::left);
    EXPECT_TRUE(r.event.mouse.pressed);
    EXPECT_EQ(r.event.mouse.column, 0);
    EXPECT_EQ(r.event.mouse.row, 9);

    r = decoder.decode("\x1b[M#!*", true);  // a release, button not said
    ASSERT_EQ(r.event.kind, InputEvent::Kind::mouse);
    EXPECT_EQ(r.event.mouse.button, MouseReport::Button::none);
    EXPECT_FALSE(r.event.mouse.pressed);
}

TEST(Keys, MetaFormsAreTheAltKeysOfDigitsLettersMinusAndEquals) {
    EXPECT_EQ(meta_form_of(0xB1), alt_digit(1));
    EXPECT_EQ(meta_form_of(0xB9), alt_digit(9));
    EXPECT_EQ(meta_form_of(0xB0), alt_digit(0));
    EXPECT_EQ(meta_form_of(0xE1), alt_letter('a'));
    EXPECT_EQ(meta_form_of(0xDA), alt_letter('z'));
    EXPECT_EQ(meta_form_of(0xAD), kAltMinus);
    EXPECT_EQ(meta_form_of(0xBD), kAltEquals);
    for (char32_t c : {0xA0, 0xA3, 0xAC, 0xBA, 0xC0, 0xDB, 0xE0, 0xFB, 0xFF, 0x7A, 0x100}) {
        EXPECT_EQ(meta_form_of(c), 0) << static_cast<int>(c);
    }
}

TEST(Keys, AltDigitsAlsoActAsFunctionKeys) {
    EXPECT_EQ(alt_digit_as_function_key(alt_digit(1)), kF1);
    EXPECT_EQ(alt_digit_as_function_key(alt_digit(9)), kF9);
    EXPECT_EQ(alt_digit_as_function_key(alt_digit(0)), kF10);
    EXPECT_EQ(alt_digit_as_function_key(kAltMinus), kAltMinus);
    EXPECT_EQ(alt_digit_as_function_key('1'), '1');
    // The codes every screen knows.
    EXPECT_EQ(kF1, 315);
    EXPECT_EQ(kF10, 324);
    EXPECT_EQ(kHome, 327);
    EXPECT_EQ(kDel, 339);
    EXPECT_EQ(kF11, 389);
    EXPECT_EQ(kF12, 390);
    EXPECT_EQ(kShiftTab, 271);
}

}  // namespace
