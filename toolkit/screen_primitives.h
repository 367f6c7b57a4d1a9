// The lowest layer of the toolkit: cells written with an explicit colour pair,
// screen rectangles saved and restored, whole text pages, scrolling, the error
// sound and the mouse. Positions are 1-based (column 1..80, row 1..25).
#pragma once

#include <cstdint>
#include <string_view>

namespace tk {

// Frame characters (code page 437).
constexpr std::uint8_t kBoxTopLeft = 218;
constexpr std::uint8_t kBoxHorizontal = 196;
constexpr std::uint8_t kBoxTopRight = 191;
constexpr std::uint8_t kBoxVertical = 179;
constexpr std::uint8_t kBoxBottomLeft = 192;
constexpr std::uint8_t kBoxBottomRight = 217;
constexpr std::uint8_t kBoxTeeLeft = 195;
constexpr std::uint8_t kBoxTeeRight = 180;

// A single-line frame on the displayed page; the inside is not touched; the
// hardware cursor is left at (right, bottom).
void draw_box(int left, int top, int right, int bottom, int foreground, int background);
// `count` copies of the character at the hardware cursor, going right; the cursor stays.
void write_cell_run(std::uint8_t character, int count, int foreground, int background);
// The text at (column, row) of `page` in the console's current attribute; the cursor stays.
void put_string_page(int column, int row, std::string_view text, int page);

// Bytes a saved rectangle needs: 2 x width x height.
constexpr int screen_area_bytes(int left, int top, int right, int bottom) {
    return 2 * (right - left + 1) * (bottom - top + 1);
}
void save_screen_area(std::uint8_t* buffer, int left, int top, int right, int bottom);
void restore_screen_area(const std::uint8_t* buffer, int left, int top, int right, int bottom);

void copy_video_page(int source, int destination);
void set_video_page(int page);
int get_video_page();
void video_refresh(bool on);
void clear_video_page(int page);
// direction 0 up, 1 down; incoming lines blank in the pair's attribute.
void scroll_area(int direction, int lines, int foreground, int background, int left, int top,
                 int right, int bottom);

// The one error sound: 2400 Hz for 100 ms.
void beep();

// Mouse driver: without one, no presses, no buttons, position 0.
int mouse_reset();            // -1 when a driver is present, else 0
void mouse_cursor(int hide);  // 0 shows the pointer, anything else hides it (nested)
int mouse_status(int what);   // 0 left bit, 1 right bit (2), 2 x, 3 y (pixels)
int mouse_presses(int button);
int mouse_releases(int button);

// The first `rows` screen rows, 80 cells each, filled with one character and pair.
void fill_screen_rows(int rows, std::uint8_t character, int foreground, int background);

}  // namespace tk
