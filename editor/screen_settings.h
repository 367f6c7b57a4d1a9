// The editor's colours: the field screens' pairs and the toolkit's settings
// record the editor hands to its windows, menus and lists.
#pragma once

#include <cstdint>

#include "toolkit/window_settings.h"

namespace vd {

struct ScreenColours {
    std::int16_t normal_fg;
    std::int16_t normal_bg;
    std::int16_t highlight_fg;
    std::int16_t highlight_bg;
    std::int16_t screen_rows;
};
constexpr ScreenColours kDefaultScreenColours{14, 1, 14, 3, 25};

extern ScreenColours screen_colours;
extern tk::WindowSettings window_settings;

// Normal and highlight colour pairs of the field screens, and any other pair
// by its colour names (con::colours).
void use_normal_colours();
void use_highlight_colours();
void use_colours(int foreground, int background);

}  // namespace vd
