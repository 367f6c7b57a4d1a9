// The item selection list as the screen tests see it on the headless console:
// its entry layout, its colours, and which list line is highlighted.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/headless_display.h"
#include "toolkit/screen_primitives.h"

namespace vd::test_support::selection_list {

constexpr int kStride = 66;
constexpr std::uint8_t kListAttr = platform::colour_attribute(15, 1);
constexpr std::uint8_t kHighlightAttr = platform::colour_attribute(14, 0);
constexpr std::uint8_t kHintAttr = platform::colour_attribute(15, 12);
inline const char* const kTitle = "  Select which item you would like to insert ";

// The texts as the list takes them: one block, kStride bytes an entry.
inline std::vector<char> make_entries(const std::vector<std::string>& texts) {
    std::vector<char> block(texts.size() * kStride, '\0');
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::memcpy(&block[i * kStride], texts[i].data(),
                    std::min<std::size_t>(texts[i].size(), kStride));
    }
    return block;
}

// The one highlighted list line (1-24), or -1; every other line must be in
// the list's colour.
inline int highlighted_line() {
    int found = -1;
    for (int line = 1; line <= 24; ++line) {
        if (platform::attr_at(1, line) == kHighlightAttr) {
            EXPECT_EQ(found, -1) << "two highlighted lines\n" << platform::screen_dump();
            found = line;
        } else {
            EXPECT_EQ(platform::attr_at(1, line), kListAttr) << "line " << line;
        }
    }
    return found;
}

}  // namespace vd::test_support::selection_list
