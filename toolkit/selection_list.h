// A full-screen list to pick one entry from: one entry a line, a highlight
// moved by line and page, Home, End, a jump by first letter, a help page on
// F1 and a title on the bottom line.
#pragma once

#include "toolkit/window_settings.h"

namespace tk {

// `entries` holds `count` records of `stride` bytes, each a NUL-terminated text
// (a text that fills its record is shown up to the record's end). `title` (may
// be null) stands on the last screen line. Returns the chosen index and copies
// its text into `result` (room for one record); after Esc returns -1 with
// `result` empty. The list stays on the screen, the console window is the whole
// screen and page 1 holds the help page. An empty list returns -1 at once.
int selection_screen(const char* entries, const char* title, char* result, int stride, int count,
                     const WindowSettings* settings);

}  // namespace tk
