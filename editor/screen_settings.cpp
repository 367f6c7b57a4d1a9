/*
 * Sets the console's text and background colours; the normal and highlight pairs are read from
 * screen_colours at each call, so a change there affects later calls.
 */
#include "editor/screen_settings.h"

#include "platform/console.h"

namespace vd {

ScreenColours screen_colours = kDefaultScreenColours;
tk::WindowSettings window_settings{};

void use_colours(int foreground, int background) {
    con::text_colour(foreground);
    con::text_background(background);
}

void use_normal_colours() {
    use_colours(screen_colours.normal_fg, screen_colours.normal_bg);
}

void use_highlight_colours() {
    use_colours(screen_colours.highlight_fg, screen_colours.highlight_bg);
}

}  // namespace vd
