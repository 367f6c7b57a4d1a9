// The toolkit's settings record, owned by the caller and passed by address.
#pragma once

#include <cstdint>

namespace tk {

struct WindowSettings {
    std::int16_t menu_title_fg;
    std::int16_t menu_title_bg;
    std::int16_t menu_fg;
    std::int16_t menu_bg;
    std::int16_t highlight_fg;
    std::int16_t highlight_bg;
    std::int16_t hint_fg;
    std::int16_t hint_bg;
    std::int16_t list_fg;
    std::int16_t list_bg;
    std::int16_t screen_rows;
    std::int16_t screen_columns;
    std::int16_t menu_start_item;
    std::int16_t menu_left_column;
    std::int16_t menu_top_row;
    std::uint8_t mouse;
};

void default_window_settings(WindowSettings* settings);

}  // namespace tk
