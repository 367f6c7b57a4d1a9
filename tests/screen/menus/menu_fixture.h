// A headless screen filled with a pattern of characters and colours, so that
// anything a menu leaves behind shows as a changed cell.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/headless_display.h"
#include "platform/keys.h"
#include "platform/video_memory.h"
#include "toolkit/objalloc.h"
#include "toolkit/save_buffer.h"
#include "toolkit/window_settings.h"

using platform::colour_attribute;
using platform::VideoMemory;

class MenuScreenTest : public ::testing::Test {
  protected:
    platform::HeadlessDisplay* display = nullptr;
    tk::WindowSettings settings{};

    void SetUp() override {
        display = &platform::attach_headless();
        tk::default_window_settings(&settings);
        fill_pattern();
    }
    void TearDown() override {
        tk::fail_heap_allocations(0);
        tk::objalloc_shutdown();
        tk::objalloc_configure(tk::kObjallocDefaultArena, tk::kObjallocDefaultHandles);
        con::detach_display();
    }

    static void fill_pattern() {
        VideoMemory& vm = platform::video();
        for (int row = 0; row < VideoMemory::kRows; ++row) {
            for (int col = 0; col < VideoMemory::kColumns; ++col) {
                std::uint8_t* cell = vm.cell(0, col, row);
                cell[0] = static_cast<std::uint8_t>('a' + (col + row) % 26);
                cell[1] = static_cast<std::uint8_t>((col * 7 + row * 3) & 0x7F);
            }
        }
    }
    static std::vector<std::uint8_t> page0() {
        const std::uint8_t* p = platform::video().page(0);
        return {p, p + VideoMemory::kRows * VideoMemory::kRowBytes};
    }
    // The pattern's cell, to compare against after a menu.
    static char pattern_char(int column, int row) {
        return static_cast<char>('a' + (column - 1 + row - 1) % 26);
    }

    void keys(std::initializer_list<int> codes) { display->push_keys(codes); }

    // Runs a menu call until its key script is used up, leaving the menu on
    // the screen as the user would see it while it waits.
    template <typename Call>
    void open_and_stop(Call call) {
        EXPECT_THROW(call(), platform::ScriptExhausted);
    }
};
