// A Display for tests: keys come from a script, and what the program showed
// (cells, attributes, cursor, bells, presented frames) can be inspected.
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"

namespace platform {

// Thrown when the program waits for a key and the script has none left.
struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("headless display: key script exhausted") {}
};

class HeadlessDisplay : public Display {
  public:
    HeadlessDisplay() = default;
    explicit HeadlessDisplay(std::vector<int> keys);

    // Script: key codes (256 + scan for extended keys) and plain text.
    void push_key(int code) { push_one(code); }
    void push_keys(std::initializer_list<int> codes);
    void push_text(std::string_view text);
    // The keys pushed after this come `ms` later on the display's clock than
    // the key before them; without a pause scripted keys come at once.
    void push_pause(int ms) { pending_pause_ms_ += ms; }
    // At this point of the script a wait for a key that also watches
    // something (wait_key_or) ends without a key, as if what it watches
    // had changed; a plain wait_key passes over it.
    void push_wake() { push_one(kWakeMark); }
    std::size_t keys_left() const { return keys_.size(); }

    void present(const VideoMemory& vm) override;
    int wait_key() override;
    int wait_key_or(int fd, int timeout_ms) override;
    bool key_ready() override { return !keys_.empty(); }
    void tone() override { ++bells_; }
    void delay_ms(int ms) override {
        delays_ms_ += ms;
        clock_ms_ += ms;
    }
    int text_rows() const override { return rows_; }
    // Time passes only by the script's pauses (and delays).
    std::int64_t now_ms() const override { return clock_ms_; }
    bool mouse_present() const override { return mouse_present_; }

    int bells() const { return bells_; }
    int presents() const { return presents_; }
    long delays_ms() const { return delays_ms_; }
    void set_text_rows(int rows) { rows_ = rows; }
    void set_mouse_present(bool present) { mouse_present_ = present; }

  private:
    struct ScriptedKey {
        int code;
        std::int64_t pause_ms;  // before it
    };
    static constexpr int kWakeMark = -100;
    void push_one(int code);
    std::deque<ScriptedKey> keys_;
    std::int64_t pending_pause_ms_ = 0;
    std::int64_t clock_ms_ = 0;
    int bells_ = 0;
    int presents_ = 0;
    long delays_ms_ = 0;
    int rows_ = VideoMemory::kRows;
    bool mouse_present_ = false;
};

// Screen inspection (1-based column and row, like every toolkit interface);
// they read the given page of the process-wide video memory.
char char_at(int column, int row, int page = 0);
std::uint8_t attr_at(int column, int row, int page = 0);
// The characters of a screen row, columns first..last (the whole row by default).
std::string row_text(int row, int first = 1, int last = VideoMemory::kColumns, int page = 0);
// The row without its trailing blanks.
std::string row_trimmed(int row, int page = 0);
// All 25 rows, trimmed, joined with "\n": handy in failure messages.
std::string screen_dump(int page = 0);

// Sets up a fresh screen-mode console on a new HeadlessDisplay and returns it;
// the console owns it until the next attach or detach.
HeadlessDisplay& attach_headless(std::vector<int> keys = {});

}  // namespace platform
