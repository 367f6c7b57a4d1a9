/*
 * Holds the settings the screens share and sends their colour pairs to the console. The pairs are
 * read at each call, so a change to screen_colours takes effect at the next one.
 */
#include "model/editor_state.h"

#include <utility>

#include "platform/console.h"
#include "platform/program_exit.h"

namespace vd {

ScreenColours screen_colours = kDefaultScreenColours;
std::int16_t safe_editing = 1;
std::FILE* scenario_stream = nullptr;
std::int16_t scenario_available = 0;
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

void quit_program(int status, std::string stderr_text) {
    // Comes first because end_program does not return.
    con::cursor_shape(platform::CursorShape::normal);
    platform::end_program(status, std::move(stderr_text));
}

}  // namespace vd
