// Shared set-up for the sub-screen tests: a fresh headless console, the default
// colours, a record whose every byte is distinct from its neighbours, and
// helpers to run a screen on a key script and read what it left on the screen.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "editor/screen_settings.h"
#include "editor/screens.h"
#include "model/character_record.h"
#include "model/editor_state.h"
#include "platform/headless_display.h"
#include "platform/keys.h"
#include "toolkit/window_routines.h"

namespace subtest {

constexpr std::uint8_t kNormalAttr = 0x1E;     // 14 on 1
constexpr std::uint8_t kHighlightAttr = 0x3E;  // 14 on 3
constexpr std::uint8_t kLegendAttr = 0x13;     // 3 on 1

struct Cell {
    int column;
    int row;
};

// Every byte differs from its neighbours, so a write one byte off shows.
inline vd::CharacterRecord patterned_record() {
    vd::CharacterRecord r;
    for (std::size_t i = 0; i < r.size(); ++i) r[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return r;
}

inline std::vector<int> keys_then(std::vector<int> head, std::initializer_list<int> tail) {
    head.insert(head.end(), tail);
    return head;
}

inline std::vector<int> repeat(int key, int times) {
    return std::vector<int>(times, key);
}

// Keys that type `text` into an open field editor after emptying it.
inline std::vector<int> typed(const std::string& text) {
    std::vector<int> keys{key::kCtrlY};
    for (char c : text) keys.push_back(static_cast<unsigned char>(c));
    keys.push_back(key::kEnter);
    return keys;
}

inline std::string text_at(int column, int row, int length) {
    return platform::row_text(row, column, column + length - 1);
}

// Columns first..last of a row without their trailing blanks.
inline std::string trimmed_text(int row, int first, int last) {
    std::string text = platform::row_text(row, first, last);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// Index of the one cell drawn in the highlight colours, -1 when none is or
// more than one is.
inline int highlighted(const std::vector<Cell>& cells) {
    int found = -1;
    for (int i = 0; i < static_cast<int>(cells.size()); ++i) {
        if (platform::attr_at(cells[i].column, cells[i].row) != kHighlightAttr) continue;
        if (found != -1) return -1;
        found = i;
    }
    return found;
}

class SubScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        vd::screen_colours = vd::kDefaultScreenColours;
        tk::setup_win_rtn();
        record_ = patterned_record();
    }

    // Runs the screen on the keys (a character's screen on record_, its undo
    // starting there). True when the screen returned; false when it was still
    // waiting for a key after the last one, its screen as it stood then left
    // to inspect.
    template <typename Screen>
    bool run(Screen screen, std::vector<int> keys) {
        display_ = &platform::attach_headless(std::move(keys));
        try {
            if constexpr (std::is_invocable_v<Screen, vd::EditedCharacter&>) {
                vd::EditedCharacter character(record_);
                screen(character);
            } else {
                screen();
            }
        } catch (const platform::ScriptExhausted&) {
            return false;
        }
        return true;
    }

    platform::HeadlessDisplay& display() { return *display_; }

    vd::CharacterRecord record_{};

  private:
    platform::HeadlessDisplay* display_ = nullptr;
};

}  // namespace subtest
