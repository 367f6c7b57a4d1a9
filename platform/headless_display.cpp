/*
 * Plays a key script to the program and keeps its own clock, so that tests run without a terminal
 * or real waiting. Pauses and wake marks travel in the same queue as the keys, and the clock moves
 * on as they are taken. The free functions read the shared video memory, not the display.
 */
#include "platform/headless_display.h"

#include "platform/console.h"

namespace platform {

HeadlessDisplay::HeadlessDisplay(std::vector<int> keys) {
    for (int code : keys) push_one(code);
}

// The pause gathered so far goes to this one entry and is then cleared; push_pause(50) before two
// keys delays only the first.
void HeadlessDisplay::push_one(int code) {
    keys_.push_back({code, pending_pause_ms_});
    pending_pause_ms_ = 0;
}

void HeadlessDisplay::push_keys(std::initializer_list<int> codes) {
    for (int code : codes) push_one(code);
}

void HeadlessDisplay::push_text(std::string_view text) {
    // Without the cast, a byte such as 0x90 could become a negative code instead of 144.
    for (char c : text) push_one(static_cast<unsigned char>(c));
}

void HeadlessDisplay::present(const VideoMemory&) {
    ++presents_;
}

int HeadlessDisplay::wait_key() {
    for (;;) {
        if (keys_.empty()) throw ScriptExhausted();
        const ScriptedKey k = keys_.front();
        keys_.pop_front();
        clock_ms_ += k.pause_ms;
        if (k.code != kWakeMark) return k.code;
    }
}

int HeadlessDisplay::wait_key_or(int /*fd*/, int /*timeout_ms*/) {
    // Only a mark at the front ends the wait; the descriptor and the time limit play no part.
    if (!keys_.empty() && keys_.front().code == kWakeMark) {
        clock_ms_ += keys_.front().pause_ms;
        keys_.pop_front();
        return kNoKey;
    }
    return wait_key();
}

char char_at(int column, int row, int page) {
    // A cell holds the character in byte 0 and the attribute in byte 1; cell counts from 0, hence
    // the subtractions.
    return static_cast<char>(video().cell(page, column - 1, row - 1)[0]);
}

std::uint8_t attr_at(int column, int row, int page) {
    return video().cell(page, column - 1, row - 1)[1];
}

std::string row_text(int row, int first, int last, int page) {
    std::string s;
    for (int c = first; c <= last; ++c) s.push_back(char_at(c, row, page));
    return s;
}

std::string row_trimmed(int row, int page) {
    std::string s = row_text(row, 1, VideoMemory::kColumns, page);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string screen_dump(int page) {
    std::string s;
    for (int r = 1; r <= VideoMemory::kRows; ++r) {
        if (r > 1) s += '\n';
        s += row_trimmed(r, page);
    }
    return s;
}

HeadlessDisplay& attach_headless(std::vector<int> keys) {
    video().clear();
    con::reset();
    auto display = std::make_unique<HeadlessDisplay>(std::move(keys));
    // Taken before the move: the object stays where it is when its owner changes, so the reference
    // remains good.
    HeadlessDisplay& ref = *display;
    con::attach_display(std::move(display));
    return ref;
}

}  // namespace platform
