// The toolkit's pop-up menus. Each draws a framed box over the screen, lets the
// user move a highlight with the cursor keys, puts back what was under the box
// (the bottom row included, where an item's description is shown) and returns
// the index of the chosen item.
//
// -1 when the menu could not be shown: no save buffer, no items, or a box that
// does not fit on the screen; a message then stands at the top-left corner.
#pragma once

#include <cstdint>

#include "toolkit/window_settings.h"

namespace tk {

// A titled menu with a separator under the title; Enter chooses. `descriptions`
// may be null, else it holds one text per item. A start item outside 0..count-1
// is reset to 0 in `settings`.
int showmenu(const char* title, const char* const* items, const char* const* descriptions,
             int count, WindowSettings* settings);

// As showmenu, but a key matching an item's code (letters compared in upper
// case) chooses that item; when several match, the last one wins. Enter and Esc
// count only as key codes here.
int showmenu_hotkey(const char* title, const char* const* items, const char* const* descriptions,
                    const std::uint16_t* key_codes, int count, WindowSettings* settings);

// An untitled pick list; Enter chooses.
int choose_one(const char* const* items, const char* const* descriptions, int count,
               WindowSettings* settings);

}  // namespace tk
