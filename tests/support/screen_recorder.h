// A headless display that keeps a picture of the screen each time the program
// waits for a key, and can run a test's action at a chosen wait: what a user
// saw before each key press, cells and colours.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/headless_display.h"
#include "platform/video_memory.h"

namespace vd::test_support {

struct Picture {
    std::array<std::uint8_t, platform::VideoMemory::kPageBytes> page{};
    platform::CursorShape cursor_shape = platform::CursorShape::normal;
    int cursor_column = 1;  // 1-based
    int cursor_row = 1;

    char char_at(int column, int row) const {
        return static_cast<char>(page[(row - 1) * 160 + (column - 1) * 2]);
    }
    std::uint8_t attr_at(int column, int row) const {
        return page[(row - 1) * 160 + (column - 1) * 2 + 1];
    }
    std::string text(int row, int first = 1, int last = 80) const {
        std::string s;
        for (int c = first; c <= last; ++c) s += char_at(c, row);
        return s;
    }
    std::string trimmed(int row) const {
        std::string s = text(row);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    std::string dump() const {
        std::string s;
        for (int r = 1; r <= 25; ++r) s += trimmed(r) + "\n";
        return s;
    }
    // True when every cell of the row range has this attribute.
    bool all_attr(int row, int first, int last, std::uint8_t attr) const {
        for (int c = first; c <= last; ++c) {
            if (attr_at(c, row) != attr) return false;
        }
        return true;
    }
};

class RecordingDisplay : public platform::HeadlessDisplay {
  public:
    int wait_key() override {
        Picture p;
        platform::VideoMemory& vm = platform::video();
        const std::uint8_t* page = vm.page(vm.displayed_page);
        std::copy(page, page + p.page.size(), p.page.begin());
        p.cursor_shape = vm.cursor_shape;
        p.cursor_column = vm.cursor_column + 1;
        p.cursor_row = vm.cursor_row + 1;
        pictures.push_back(p);
        auto hook = hooks.find(pictures.size() - 1);
        if (hook != hooks.end()) hook->second();
        return HeadlessDisplay::wait_key();
    }

    // The screen at each key wait, in order.
    std::vector<Picture> pictures;
    // Actions run at the key wait of that index (0 = the first), before the key is given.
    std::map<std::size_t, std::function<void()>> hooks;
};

// A fresh screen-mode console on a recording display.
inline RecordingDisplay& attach_recorder() {
    platform::video().clear();
    con::reset();
    auto display = std::make_unique<RecordingDisplay>();
    RecordingDisplay& ref = *display;
    con::attach_display(std::move(display));
    return ref;
}

constexpr std::uint8_t attr(int foreground, int background) {
    return platform::colour_attribute(foreground, background);
}

}  // namespace vd::test_support
