// The terminal key decoder on any bytes, split into reads anywhere, with the
// escape delay running out at any point.
//
// Input: byte 0 picks the decoder (bit 0: UTF-8 or Latin-1; bit 1: with an
// xterm's terminfo strings added); byte 1 is the number n of schedule bytes
// that follow; each schedule byte gives one read (low 4 bits: 1 to 16 bytes)
// and whether the delay runs out after it (bit 4). The rest is what the
// terminal sends; once the schedule is used up, reads of 7 bytes follow.
//
// Promises: no crash and no read beyond the bytes given (each decode sees an
// exact copy on the heap, so ASan sees an overrun); a result uses at most the
// bytes given, and at least one once the delay has run out; an event is a
// key, a mouse report or nothing; and input that starts with a whole known
// sequence is never the Esc key and is used whole.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/keys.h"
#include "platform/terminal_keys.h"

namespace {

using platform::DecodeResult;
using platform::InputEvent;
using platform::KeyDecoder;

// Sequences terminals send for one key press (or one Alt + key press).
constexpr std::string_view kKnown[] = {
    "\x1b[A",
    "\x1b[B",
    "\x1b[C",
    "\x1b[D",
    "\x1bOA",
    "\x1bOB",
    "\x1bOC",
    "\x1bOD",
    "\x1b[H",
    "\x1b[F",
    "\x1bOH",
    "\x1bOF",
    "\x1b[1~",
    "\x1b[2~",
    "\x1b[3~",
    "\x1b[4~",
    "\x1b[5~",
    "\x1b[6~",
    "\x1b[7~",
    "\x1b[8~",
    "\x1bOP",
    "\x1bOQ",
    "\x1bOR",
    "\x1bOS",
    "\x1b[11~",
    "\x1b[12~",
    "\x1b[13~",
    "\x1b[14~",
    "\x1b[15~",
    "\x1b[17~",
    "\x1b[18~",
    "\x1b[19~",
    "\x1b[20~",
    "\x1b[21~",
    "\x1b[23~",
    "\x1b[24~",
    "\x1b[[A",
    "\x1b[[B",
    "\x1b[[C",
    "\x1b[[D",
    "\x1b[[E",
    "\x1b[Z",
    "\x1b[1;5D",
    "\x1b[1;3A",
    "\x1b[5;5~",
    "\x1b[6;3~",
    "\x1b[1;2P",
    "\x1b[15;2~",
    "\x1bOp",
    "\x1bOr",
    "\x1bOx",
    "\x1bOM",
    "\x1bOn",
    "\x1b[P",
    "\x1b[4h",
    "\x1b[L",
    "\x1b[2K",
    "\x1b[J",
    "\x1b[E",
    "\x1b[3$",
    "\x1b[7^",
    "\x1b[a",
    "\x1bOd",
    "\x1b\x1b[A",
    "\x1b\x1b[B",
    "\x1b\x1b[6~",
    "\x1b\x1b[7~",
    "\x1b\x1bOA",
    "\x1b\x1b[11~",
    "\x1b\x1b[1;5A",
    "\x1b\x1bOr",
    "\x1b\x1b[3$",
    "\x1b"
    "1",
    "\x1b"
    "0",
    "\x1bx",
    "\x1b\r",
    "\x1b\x7f",
    "\x1b[200~",
    "\x1b[<0;1;1M",
    "\x1b[M !!",
};

// What an xterm's terminfo adds (the display takes these from terminfo).
constexpr std::pair<std::string_view, int> kXtermStrings[] = {
    {"\x1bOA", key::kUp},    {"\x1bOB", key::kDown},  {"\x1bOP", key::kF1},
    {"\x1b[21~", key::kF10}, {"\x1bOM", key::kEnter}, {"\x1b[1;5D", key::kCtrlLeft},
};

// The whole known sequence the input starts with; empty for none.
std::string_view known_at_start(std::string_view input) {
    std::string_view longest;
    for (std::string_view s : kKnown) {
        if (input.starts_with(s) && s.size() > longest.size()) longest = s;
    }
    return longest;
}

DecodeResult checked_decode(const KeyDecoder& decoder, std::string_view input, bool more) {
    // An exact copy: a read past its end is a heap overrun.
    const std::unique_ptr<char[]> copy(new char[input.size()]);
    std::copy(input.begin(), input.end(), copy.get());
    const std::string_view exact(copy.get(), input.size());
    const DecodeResult r = decoder.decode(exact, more);
    if (r.length > input.size()) fuzz::fail("used %zu of %zu bytes", r.length, input.size());
    if (!more && r.length == 0) fuzz::fail("nothing used after the delay ran out");
    switch (r.event.kind) {
        case InputEvent::Kind::none:
        case InputEvent::Kind::mouse:
            break;
        case InputEvent::Kind::key:
            if (r.event.key <= 0) fuzz::fail("key code %d", r.event.key);
            break;
        case InputEvent::Kind::resize:
            fuzz::fail("the decoder gave a resize");
    }
    if (r.length > 0) {
        const std::string_view known = known_at_start(input);
        if (!known.empty() && r.event.kind == InputEvent::Kind::key && r.event.key == key::kEsc) {
            fuzz::fail("a whole known sequence of %zu bytes gave Esc", known.size());
        }
        if (!known.empty() && r.length < known.size()) {
            fuzz::fail("a known sequence of %zu bytes was cut after %zu", known.size(), r.length);
        }
    }
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    KeyDecoder decoder((data[0] & 1) != 0);
    if ((data[0] & 2) != 0) {
        for (const auto& [bytes, code] : kXtermStrings) decoder.add_sequence(bytes, code);
    }
    const std::size_t schedule_size = std::min<std::size_t>(data[1], size - 2);
    const std::uint8_t* schedule = data + 2;
    std::string_view rest(reinterpret_cast<const char*>(data + 2 + schedule_size),
                          size - 2 - schedule_size);

    std::string pending;
    std::size_t step = 0;
    while (!rest.empty()) {
        const std::uint8_t s = step < schedule_size ? schedule[step] : 0x06;
        ++step;
        const std::size_t n = std::min<std::size_t>((s & 0x0F) + 1, rest.size());
        pending.append(rest.substr(0, n));
        rest.remove_prefix(n);
        const bool delay_over = (s & 0x10) != 0;
        while (!pending.empty()) {
            DecodeResult r = checked_decode(decoder, pending, true);
            if (r.length == 0) {
                if (!delay_over) break;
                r = checked_decode(decoder, pending, false);
            }
            pending.erase(0, r.length);
        }
    }
    // Nothing more comes.
    while (!pending.empty()) pending.erase(0, checked_decode(decoder, pending, false).length);
    return 0;
}
