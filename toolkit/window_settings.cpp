/*
 * Fills the caller's record by position, so field order matters.
 */
#include "toolkit/window_settings.h"

namespace tk {

void default_window_settings(WindowSettings* s) {
    *s = WindowSettings{14, 7, 15, 1, 14, 0, 15, 12, 15, 1, 25, 80, 0, 0, 0, 0};
}

}  // namespace tk
