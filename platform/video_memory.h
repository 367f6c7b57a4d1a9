// The text display of the machine the programs were written for: eight pages
// of 25 x 80 cells (character byte, attribute byte), the displayed page, the
// refresh switch and the hardware cursor. Every screen writes here; a Display
// backend shows the displayed page.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

enum class CursorShape { hidden, normal, solid };

struct VideoMemory {
    static constexpr int kColumns = 80;
    static constexpr int kRows = 25;
    static constexpr int kPages = 8;
    static constexpr int kPageBytes = 4096;
    static constexpr int kRowBytes = kColumns * 2;

    std::array<std::uint8_t, kPages * kPageBytes> bytes{};
    int displayed_page = 0;
    bool refresh_on = true;
    int cursor_column = 0;  // 0-based screen position of the hardware cursor
    int cursor_row = 0;
    CursorShape cursor_shape = CursorShape::normal;

    // 0-based column and row; returns the character byte, the attribute follows it.
    std::uint8_t* cell(int page, int column, int row) {
        return &bytes[page * kPageBytes + row * kRowBytes + column * 2];
    }
    const std::uint8_t* cell(int page, int column, int row) const {
        return &bytes[page * kPageBytes + row * kRowBytes + column * 2];
    }
    std::uint8_t* page(int n) { return &bytes[n * kPageBytes]; }

    void clear();  // every page blank (space, light grey on black), page 0 shown
};

// The one video memory of the process, made at the first call.
VideoMemory& video();
// Whether it was made: a run that never drew (a batch run) has none.
bool video_is_made();

// Attribute of a colour pair: background taken modulo 8, blink bit clear.
constexpr std::uint8_t colour_attribute(int foreground, int background) {
    return static_cast<std::uint8_t>(((background * 16) | (foreground & 0x0F)) & 0x7F);
}

}  // namespace platform
