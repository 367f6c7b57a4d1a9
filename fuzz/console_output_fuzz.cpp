// The console's formatted output on any text in any window: wrapping at the
// window's right edge, scrolling it, CR, LF, BEL and backspace.
//
// Input: the window's left, top, right and bottom (taken modulo the screen),
// the text attribute, the cursor's window column and row, a byte choosing
// print() or out() and whether the window is cleared first, then the text.
//
// After every run: no cell outside the window changed, on any page; the
// cursor stands inside the window.
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/console.h"
#include "platform/video_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return -1;
    fuzz::reset_program_state();
    fuzz::attach_keys({});
    platform::VideoMemory& vm = platform::video();
    for (std::size_t i = 0; i < vm.bytes.size(); ++i) {
        vm.bytes[i] = static_cast<std::uint8_t>(i * 11 + i / 4096);
    }
    const int left = 1 + data[0] % 80, top = 1 + data[1] % 25;
    const int right = 1 + data[2] % 80, bottom = 1 + data[3] % 25;
    con::set_window(left, top, right, bottom);
    const int l = con::window_left(), t = con::window_top();
    const int r = con::window_right(), b = con::window_bottom();
    if (l < 1 || t < 1 || r > 80 || b > 25 || l > r || t > b) {
        fuzz::fail("the window became (%d,%d)-(%d,%d)", l, t, r, b);
    }
    con::text_attribute(data[4]);
    con::goto_xy(1 + data[5] % 81, 1 + data[6] % 26);
    if (data[7] & 2) con::clear();
    const std::vector<std::uint8_t> before(vm.bytes.begin(), vm.bytes.end());
    const std::string_view text(reinterpret_cast<const char*>(data) + 8, size - 8);
    if (data[7] & 1) {
        con::out_text(text);
    } else {
        con::puts(text);
    }

    for (int page = 0; page < platform::VideoMemory::kPages; ++page) {
        for (int row = 0; row < platform::VideoMemory::kRows; ++row) {
            for (int column = 0; column < platform::VideoMemory::kColumns; ++column) {
                const bool inside = page == vm.displayed_page && column >= l - 1 && column < r &&
                                    row >= t - 1 && row < b;
                const std::size_t at =
                    static_cast<std::size_t>(vm.cell(page, column, row) - vm.bytes.data());
                if (!inside && (vm.bytes[at] != before[at] || vm.bytes[at + 1] != before[at + 1])) {
                    fuzz::fail(
                        "output in the window (%d,%d)-(%d,%d) changed page %d, column %d, row %d",
                        l, t, r, b, page, column + 1, row + 1);
                }
            }
        }
    }
    if (vm.cursor_column < l - 1 || vm.cursor_column >= r || vm.cursor_row < t - 1 ||
        vm.cursor_row >= b) {
        fuzz::fail("the cursor left the window (%d,%d)-(%d,%d): column %d, row %d", l, t, r, b,
                   vm.cursor_column + 1, vm.cursor_row + 1);
    }
    fuzz::reset_program_state();
    return 0;
}
