#include "platform/terminal_keys.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "platform/cp437.h"
#include "platform/keys.h"

namespace platform {

namespace {

constexpr char kEscByte = '\x1b';

// The keys terminals send sequences for, before their modifiers are applied.
enum class TermKey {
    up,
    down,
    right,
    left,
    home,
    end,
    insert,
    del,
    page_up,
    page_down,
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
    back_tab,
};

// The PC codes of a key alone and with Shift, Ctrl or Alt; 0 where the PC has
// none. Shift leaves the grey cursor and editing keys as they are, as on the PC.
struct PcCodes {
    int plain, shift, ctrl, alt;
};

constexpr PcCodes function_key_codes(int n) {  // F1..F10
    return {key::kF1 + n - 1, key::kShiftF1 + n - 1, key::kCtrlF1 + n - 1, key::kAltF1 + n - 1};
}

constexpr std::array<PcCodes, 23> kPcCodes = {{
    {key::kUp, key::kUp, key::kCtrlUp, key::kAltUp},
    {key::kDown, key::kDown, key::kCtrlDown, key::kAltDown},
    {key::kRight, key::kRight, key::kCtrlRight, key::kAltRight},
    {key::kLeft, key::kLeft, key::kCtrlLeft, key::kAltLeft},
    {key::kHome, key::kHome, key::kCtrlHome, key::kAltHome},
    {key::kEnd, key::kEnd, key::kCtrlEnd, key::kAltEnd},
    {key::kIns, key::kIns, key::kCtrlIns, key::kAltIns},
    {key::kDel, key::kDel, key::kCtrlDel, key::kAltDel},
    {key::kPgUp, key::kPgUp, key::kCtrlPgUp, key::kAltPgUp},
    {key::kPgDn, key::kPgDn, key::kCtrlPgDn, key::kAltPgDn},
    function_key_codes(1),
    function_key_codes(2),
    function_key_codes(3),
    function_key_codes(4),
    function_key_codes(5),
    function_key_codes(6),
    function_key_codes(7),
    function_key_codes(8),
    function_key_codes(9),
    function_key_codes(10),
    {key::kF11, key::kShiftF11, key::kCtrlF11, key::kAltF11},
    {key::kF12, key::kShiftF12, key::kCtrlF12, key::kAltF12},
    {key::kShiftTab, key::kShiftTab, 0, 0},
}};

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
struct Modifiers {
    bool shift = false, alt = false, ctrl = false, meta = false;

    static Modifiers from_parameter(int p) {
        const int bits = p > 1 ? p - 1 : 0;
        return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & ~7) != 0};
    }
};

// 0 when the PC has no code for the combination (Ctrl+Alt, Meta ...).
int pc_code(TermKey k, Modifiers m) {
    const PcCodes& c = kPcCodes[static_cast<std::size_t>(k)];
    if (m.meta || (m.alt && m.ctrl)) return 0;
    if (m.alt) return c.alt;
    if (m.ctrl) return c.ctrl;
    if (m.shift) return c.shift;
    return c.plain;
}

template <typename Value>
struct Form {
    char final;
    Value value;
};

// ESC [ <final>, with xterm's modifiers as ESC [ 1 ; m <final>.
constexpr Form<TermKey> kCsiFinals[] = {
    {'A', TermKey::up},   {'B', TermKey::down}, {'C', TermKey::right},    {'D', TermKey::left},
    {'H', TermKey::home}, {'F', TermKey::end},  {'P', TermKey::f1},       {'Q', TermKey::f2},
    {'R', TermKey::f3},   {'S', TermKey::f4},   {'Z', TermKey::back_tab},
};
// st, whose keypad is left in normal mode: ESC [ P Delete, ESC [ L
// Ctrl+Insert, ESC [ K Shift+End, ESC [ J Ctrl+End (and, with a parameter,
// ESC [ 4 h Insert, ESC [ 4 l Shift+Insert, ESC [ 2 K Shift+Delete,
// ESC [ 2 J Shift+Home). Its Ctrl+Delete, ESC [ M, is the mouse's prefix.
struct ModifiedKey {
    TermKey key;
    Modifiers modifiers;
};
constexpr Form<ModifiedKey> kStEditingKeys[] = {
    {'P', {TermKey::del, {}}},
    {'L', {TermKey::insert, {false, false, true, false}}},
    {'K', {TermKey::end, {true, false, false, false}}},
    {'J', {TermKey::end, {false, false, true, false}}},
};
// rxvt: Shift + cursor key as ESC [ a..d.
constexpr Form<TermKey> kCsiShiftedFinals[] = {
    {'a', TermKey::up}, {'b', TermKey::down}, {'c', TermKey::right}, {'d', TermKey::left}};
// The Linux console's F1..F5: ESC [ [ A..E.
constexpr Form<TermKey> kLinuxFunctionKeys[] = {{'A', TermKey::f1},
                                                {'B', TermKey::f2},
                                                {'C', TermKey::f3},
                                                {'D', TermKey::f4},
                                                {'E', TermKey::f5}};
// ESC O <final>: cursor keys in application mode, Home and End, PF1-PF4.
constexpr Form<TermKey> kSs3Finals[] = {
    {'A', TermKey::up},   {'B', TermKey::down}, {'C', TermKey::right}, {'D', TermKey::left},
    {'H', TermKey::home}, {'F', TermKey::end},  {'P', TermKey::f1},    {'Q', TermKey::f2},
    {'R', TermKey::f3},   {'S', TermKey::f4},
};
// rxvt: Ctrl + cursor key as ESC O a..d.
constexpr Form<TermKey> kSs3CtrlFinals[] = {
    {'a', TermKey::up}, {'b', TermKey::down}, {'c', TermKey::right}, {'d', TermKey::left}};
// The numeric keypad in application mode, as the keys it is labelled with.
constexpr Form<int> kKeypad[] = {
    {'p', '0'}, {'q', '1'}, {'r', '2'},         {'s', '3'},       {'t', '4'},
    {'u', '5'}, {'v', '6'}, {'w', '7'},         {'x', '8'},       {'y', '9'},
    {'n', '.'}, {'l', ','}, {'k', '+'},         {'m', '-'},       {'j', '*'},
    {'o', '/'}, {'X', '='}, {'M', key::kEnter}, {'I', key::kTab}, {' ', ' '},
};

struct NumberForm {
    int number;
    TermKey key;
};
// ESC [ n ~ (VT220, xterm, PuTTY, rxvt, Linux console), with ESC [ n ; m ~.
constexpr NumberForm kCsiNumbers[] = {
    {1, TermKey::home},    {2, TermKey::insert},    {3, TermKey::del},  {4, TermKey::end},
    {5, TermKey::page_up}, {6, TermKey::page_down}, {7, TermKey::home}, {8, TermKey::end},
    {11, TermKey::f1},     {12, TermKey::f2},       {13, TermKey::f3},  {14, TermKey::f4},
    {15, TermKey::f5},     {17, TermKey::f6},       {18, TermKey::f7},  {19, TermKey::f8},
    {20, TermKey::f9},     {21, TermKey::f10},      {23, TermKey::f11}, {24, TermKey::f12},
};

template <typename Value, std::size_t N>
std::optional<Value> find_final(const Form<Value> (&forms)[N], char final) {
    for (const Form<Value>& f : forms) {
        if (f.final == final) return f.value;
    }
    return std::nullopt;
}

std::optional<TermKey> find_number(int number) {
    for (const NumberForm& f : kCsiNumbers) {
        if (f.number == number) return f.key;
    }
    return std::nullopt;
}

// What the start of the input is, before an Alt prefix is applied.
struct Parsed {
    enum class Kind { need_more, none, code, term_key, mouse };
    Kind kind = Kind::none;
    std::size_t length = 0;
    int code = 0;
    TermKey term_key = TermKey::up;
    Modifiers modifiers{};
    MouseReport mouse{};
};

Parsed need_more() {
    return {Parsed::Kind::need_more, 0, 0, TermKey::up, {}, {}};
}
Parsed nothing(std::size_t length) {
    return {Parsed::Kind::none, length, 0, TermKey::up, {}, {}};
}
Parsed code_of(int code, std::size_t length) {
    return {code == 0 ? Parsed::Kind::none : Parsed::Kind::code, length, code, TermKey::up, {}, {}};
}
Parsed term_key(TermKey k, Modifiers m, std::size_t length) {
    return {Parsed::Kind::term_key, length, 0, k, m, {}};
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The numbers of a parameter string "1;5"; an empty field is 0. Null when the
// string holds anything but digits and ';'.
std::optional<std::vector<int>> numbers_of(std::string_view params) {
    std::vector<int> numbers;
    int value = 0;
    for (char c : params) {
        if (c == ';') {
            numbers.push_back(value);
            value = 0;
        } else if (is_digit(c)) {
            value = value > 100000 ? value : value * 10 + (c - '0');
        } else {
            return std::nullopt;
        }
    }
    if (!params.empty()) numbers.push_back(value);
    return numbers;
}

MouseReport mouse_report(int b, bool pressed, int column, int row) {
    MouseReport m;
    m.motion = (b & 32) != 0;
    if ((b & 64) != 0) {
        m.button = MouseReport::Button::wheel;
    } else {
        switch (b & 3) {
            case 0:
                m.button = MouseReport::Button::left;
                break;
            case 1:
                m.button = MouseReport::Button::middle;
                break;
            case 2:
                m.button = MouseReport::Button::right;
                break;
            default:
                m.button = MouseReport::Button::none;
                break;
        }
    }
    m.pressed = pressed && m.button != MouseReport::Button::none && !m.motion;
    m.column = column;
    m.row = row;
    return m;
}

Parsed mouse_of(MouseReport m, std::size_t length) {
    Parsed p{Parsed::Kind::mouse, length, 0, TermKey::up, {}, m};
    return p;
}

Parsed parse_escape(std::string_view in, bool more, bool utf8);
Parsed parse_alt_sequence(std::string_view in, bool more, bool utf8);

// ESC [ ...: the Linux console's ESC [ [ x, the normal mouse protocol's
// ESC [ M b x y, and every other CSI up to its final byte.
Parsed parse_csi(std::string_view in, bool more) {
    if (in.size() == 2) return more ? need_more() : nothing(2);  // Alt+[: no PC code
    if (in[2] == '[') {
        if (in.size() == 3) return more ? need_more() : nothing(3);
        const char final = in[3];
        if (final < 0x40 || final > 0x7E) return nothing(3);
        if (auto k = find_final(kLinuxFunctionKeys, final)) return term_key(*k, {}, 4);
        return nothing(4);
    }
    if (in[2] == 'M') {
        if (in.size() < 6) return more ? need_more() : nothing(in.size());
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(in[i]); };
        if (byte(3) < 32 || byte(4) < 33 || byte(5) < 33) return nothing(6);
        const int b = byte(3) - 32;
        return mouse_of(mouse_report(b, (b & 3) != 3, byte(4) - 33, byte(5) - 33), 6);
    }
    // Parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F, a final byte.
    std::size_t i = 2;
    while (i < in.size() && in[i] >= 0x30 && in[i] <= 0x3F) ++i;
    const std::string_view params = in.substr(2, i - 2);
    const std::optional<std::vector<int>> numbers = numbers_of(params);
    // rxvt ends Shift + an editing key with '$', an intermediate byte elsewhere.
    if (i < in.size() && in[i] == '$' && numbers && !numbers->empty()) {
        if (auto k = find_number(numbers->front()); k && numbers->size() == 1) {
            return term_key(*k, Modifiers{true, false, false, false}, i + 1);
        }
        return nothing(i + 1);
    }
    const std::size_t intermediates_start = i;
    while (i < in.size() && in[i] >= 0x20 && in[i] <= 0x2F) ++i;
    if (i == in.size()) return more ? need_more() : nothing(in.size());
    const char final = in[i];
    const std::size_t length = i + 1;
    // Any other byte ends the sequence where it stands: swallowed up to there.
    if (final < 0x40 || final > 0x7E) return nothing(i);
    if (i != intermediates_start) return nothing(length);

    if (!params.empty() && params[0] == '<' && (final == 'M' || final == 'm')) {
        const std::optional<std::vector<int>> n = numbers_of(params.substr(1));
        if (!n || n->size() != 3 || (*n)[1] < 1 || (*n)[2] < 1) return nothing(length);
        return mouse_of(mouse_report((*n)[0], final == 'M', (*n)[1] - 1, (*n)[2] - 1), length);
    }
    if (!numbers) return nothing(length);  // private parameters: a report, not a key
    const std::vector<int>& n = *numbers;
    const auto parameter = [&](std::size_t index) { return index < n.size() ? n[index] : 0; };

    switch (final) {
        case '~':
            if (auto k = find_number(parameter(0)); k && n.size() <= 2) {
                return term_key(*k, Modifiers::from_parameter(parameter(1)), length);
            }
            return nothing(length);
        case '^':  // rxvt: Ctrl
        case '@':  // rxvt: Ctrl + Shift
            if (auto k = find_number(parameter(0)); k && n.size() == 1) {
                return term_key(*k, Modifiers{final == '@', false, true, false}, length);
            }
            return nothing(length);
        default:
            break;
    }
    if (n.empty()) {
        // st without the application keypad: ESC [ P is Delete (its F1 is
        // ESC O P), and Insert and the edited keys in its own forms.
        if (auto k = find_final(kStEditingKeys, final))
            return term_key(k->key, k->modifiers, length);
    }
    if (params == "4" && (final == 'h' || final == 'l')) {
        return term_key(TermKey::insert, Modifiers{final == 'l', false, false, false}, length);
    }
    if (params == "2" && (final == 'K' || final == 'J')) {
        return term_key(final == 'K' ? TermKey::del : TermKey::home,
                        Modifiers{true, false, false, false}, length);
    }
    if (auto k = find_final(kCsiFinals, final)) {
        // ESC [ A, ESC [ 1 ; 5 A, and the older ESC [ 5 A.
        if (n.size() > 2 || (n.size() == 2 && parameter(0) != 1)) return nothing(length);
        const int m = n.size() == 2 ? parameter(1) : parameter(0);
        return term_key(*k, Modifiers::from_parameter(m), length);
    }
    if (auto k = find_final(kCsiShiftedFinals, final); k && n.empty()) {
        return term_key(*k, Modifiers{true, false, false, false}, length);
    }
    return nothing(length);
}

// ESC O, optional modifier digits, one byte.
Parsed parse_ss3(std::string_view in, bool more) {
    if (in.size() == 2) return more ? need_more() : code_of(key::alt_letter('O'), 2);
    std::size_t i = 2;
    while (i < in.size() && (is_digit(in[i]) || in[i] == ';')) ++i;
    if (i == in.size()) return more ? need_more() : nothing(in.size());
    const char final = in[i];
    if (final < 0x20 || final > 0x7E) return nothing(i);
    const std::size_t length = i + 1;
    const std::optional<std::vector<int>> n = numbers_of(in.substr(2, i - 2));
    const int m = n && !n->empty() ? n->back() : 1;
    if (auto k = find_final(kSs3Finals, final)) {
        return term_key(*k, Modifiers::from_parameter(m), length);
    }
    if (auto k = find_final(kSs3CtrlFinals, final); k && i == 2) {
        return term_key(*k, Modifiers{false, false, true, false}, length);
    }
    if (auto c = find_final(kKeypad, final); c && i == 2) return code_of(*c, length);
    return nothing(length);
}

// ESC and a control key: Alt with it, where the PC has a code for that.
int alt_control_code(unsigned char c) {
    switch (c) {
        case 0x7F:
        case 0x08:
            return key::kAltBackspace;
        case '\t':
            return key::kAltTab;
        case '\r':
        case '\n':
            return key::kAltEnter;
        default:
            return 0;
    }
}

// The length of a UTF-8 sequence from its first byte; 0 when it cannot start one.
std::size_t utf8_length(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// A character beyond ASCII: its code page 437 code, or, for the eight-bit
// Meta form of a key (U+00B1 for Alt+1), both, for the console to choose from.
Parsed character_code(char32_t c, std::size_t length) {
    if (key::meta_form_of(c) != 0) return code_of(key::meta_character(c), length);
    return code_of(std::max(unicode_to_cp437(c), 0), length);
}

// A character typed on the keyboard: one byte, or a UTF-8 sequence.
Parsed parse_character(std::string_view in, bool more, bool utf8) {
    const auto lead = static_cast<unsigned char>(in[0]);
    if (lead == 0) return code_of(key::kCtrlAt, 1);  // a bare 0 would be an extended prefix
    if (lead == 0x7F || lead == 0x08) return code_of(key::kBackspace, 1);  // what terminals send
    // LF is no key of the PC's; tmux sends the keypad's Enter as LF when
    // NumLock is off, so every Enter of a screen or an edit takes it.
    if (lead == '\n') return code_of(key::kEnter, 1);
    if (lead < 0x80) return code_of(lead, 1);
    if (!utf8) return character_code(lead, 1);
    const std::size_t length = utf8_length(lead);
    if (length == 0) return nothing(1);
    char32_t c = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if (i == in.size()) return more ? need_more() : nothing(i);
        const auto b = static_cast<unsigned char>(in[i]);
        if ((b & 0xC0) != 0x80) return nothing(i);
        c = (c << 6) | (b & 0x3F);
    }
    return character_code(c, length);
}

// ESC and what follows it.
Parsed parse_escape(std::string_view in, bool more, bool utf8) {
    if (in.size() == 1) return more ? need_more() : code_of(key::kEsc, 1);
    const char next = in[1];
    if (next == '[') return parse_csi(in, more);
    if (next == 'O') return parse_ss3(in, more);
    if (next == kEscByte) return parse_alt_sequence(in, more, utf8);
    const auto c = static_cast<unsigned char>(next);
    // ESC and a control key: Alt with it (rxvt-unicode's Alt+Enter is ESC CR).
    if (c < 0x20 || c == 0x7F) return code_of(alt_control_code(c), 2);
    if (c >= 0x80) {
        // Alt with a character beyond ASCII: no PC code; the character goes with it.
        const Parsed ch = parse_character(in.substr(1), more, utf8);
        if (ch.kind == Parsed::Kind::need_more) return ch;
        return nothing(1 + ch.length);
    }
    return code_of(key::alt_character(next), 2);
}

// ESC ESC: rxvt-unicode's Alt with a key that sends a sequence (ESC ESC [ A
// is Alt+Up, ESC ESC [ 6 ~ Alt+PgDn), else Esc pressed twice. A sequence
// that follows is never left behind for its own ESC to become a second Esc.
Parsed parse_alt_sequence(std::string_view in, bool more, bool utf8) {
    if (in.size() == 2) return more ? need_more() : code_of(key::kEsc, 1);
    if (in[2] != '[' && in[2] != 'O') return code_of(key::kEsc, 1);
    const Parsed inner = parse_escape(in.substr(1), more, utf8);
    if (inner.kind == Parsed::Kind::need_more) return inner;
    // ESC ESC [ or ESC ESC O and nothing after: Esc, then Alt+[ or Alt+O.
    if (inner.length <= 2) return code_of(key::kEsc, 1);
    if (inner.kind == Parsed::Kind::term_key) {
        Modifiers m = inner.modifiers;
        m.alt = true;
        return term_key(inner.term_key, m, inner.length + 1);
    }
    // Alt with a keypad character, a report or an unknown sequence: no key.
    return nothing(inner.length + 1);
}

Parsed parse(std::string_view in, bool more, bool utf8) {
    if (in[0] == kEscByte) return parse_escape(in, more, utf8);
    return parse_character(in, more, utf8);
}

}  // namespace

void KeyDecoder::add_sequence(std::string_view bytes, int code) {
    if (bytes.size() < 2 || bytes[0] != kEscByte || code <= 0) return;
    sequences_[std::string(bytes)] = code;
}

DecodeResult KeyDecoder::decode(std::string_view input, bool more_may_follow) const {
    if (input.empty()) return {};
    if (input[0] == kEscByte && !sequences_.empty()) {
        // This terminal's own strings first: the longest that the input starts with.
        const std::string* found = nullptr;
        int found_code = 0;
        bool longer_possible = false;
        for (const auto& [bytes, code] : sequences_) {
            if (input.starts_with(bytes)) {
                if (!found || bytes.size() > found->size()) {
                    found = &bytes;
                    found_code = code;
                }
            } else if (bytes.size() > input.size() && std::string_view(bytes).starts_with(input)) {
                longer_possible = true;
            }
        }
        if (more_may_follow && longer_possible) return {};
        if (found) return {InputEvent::of_key(found_code), found->size()};
    }
    const Parsed p = parse(input, more_may_follow, utf8_);
    DecodeResult r;
    r.length = p.length;
    switch (p.kind) {
        case Parsed::Kind::need_more:
            return {};
        case Parsed::Kind::none:
            break;
        case Parsed::Kind::code:
            r.event = InputEvent::of_key(p.code);
            break;
        case Parsed::Kind::term_key:
            if (const int code = pc_code(p.term_key, p.modifiers))
                r.event = InputEvent::of_key(code);
            break;
        case Parsed::Kind::mouse:
            r.event.kind = InputEvent::Kind::mouse;
            r.event.mouse = p.mouse;
            break;
    }
    return r;
}

}  // namespace platform
