// A Display shows the displayed page of the video memory and delivers keys.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/video_memory.h"

namespace platform {

struct MouseState {
    bool left_down = false;
    bool right_down = false;
    int x = 0;  // pixels: a text cell is 8 x 8
    int y = 0;
    int presses[2] = {0, 0};  // since the last query, per button (0 left, 1 right)
    int releases[2] = {0, 0};
};

class Display {
  public:
    virtual ~Display() = default;

    // Shows the displayed page and the cursor as they are now.
    virtual void present(const VideoMemory& vm) = 0;
    // Waits for one key (presenting first is the caller's business) and returns
    // its code: a character code, or 256 + scan code for an extended key.
    virtual int wait_key() = 0;
    // wait_key(), or kNoKey once `fd` is readable (-1: no descriptor) or
    // `timeout_ms` has passed (-1: no limit), whichever comes first.
    static constexpr int kNoKey = -1;
    virtual int wait_key_or(int fd, int timeout_ms) {
        (void)fd;
        (void)timeout_ms;
        return wait_key();
    }
    // True when a key can be read without waiting.
    virtual bool key_ready() = 0;
    // The speaker: one tone (the terminal bell).
    virtual void tone() = 0;
    // A real delay on a terminal; tests record it instead of sleeping.
    virtual void delay_ms(int ms) = 0;
    virtual int text_rows() const { return VideoMemory::kRows; }
    // Milliseconds on a clock that only goes forward: how far apart two keys
    // came. Tests give their own, so that timing is part of the script.
    virtual std::int64_t now_ms() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    // Mouse driver. Without one: no presses, no buttons, position 0.
    virtual bool mouse_present() const { return false; }
    virtual void mouse_enable(bool /*on*/) {}
    virtual MouseState& mouse() { return mouse_; }

    // Gives the terminal back (idempotent).
    virtual void shutdown() {}

  protected:
    MouseState mouse_{};
};

}  // namespace platform
