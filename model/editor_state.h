// Program-wide state of the editor besides the save file: the field screens'
// colours, the safe-editing switch, the scenario stream and the toolkit's
// settings record.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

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
extern std::int16_t safe_editing;        // 1 on (the start value), 0 off
extern std::FILE* scenario_stream;       // open for reading, or null
extern std::int16_t scenario_available;  // 1 when scenario_stream is open
extern tk::WindowSettings window_settings;

// Normal and highlight colour pairs of the field screens, and any other pair
// by its colour names (con::colours).
void use_normal_colours();
void use_highlight_colours();
void use_colours(int foreground, int background);

// Restores the normal cursor shape and ends the program with `status`;
// `stderr_text` goes to standard error.
[[noreturn]] void quit_program(int status, std::string stderr_text = {});

}  // namespace vd
