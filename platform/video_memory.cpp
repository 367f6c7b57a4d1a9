/*
 * Blanks the text pages and resets the cursor, and hands out one shared instance that is cleared
 * on the first call to video().
 */
#include "platform/video_memory.h"

namespace platform {

void VideoMemory::clear() {
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        bytes[i] = ' ';
        bytes[i + 1] = 0x07;
    }
    displayed_page = 0;
    refresh_on = true;
    cursor_column = 0;
    cursor_row = 0;
    cursor_shape = CursorShape::normal;
}

VideoMemory& video() {
    static VideoMemory vm = [] {
        VideoMemory v;
        v.clear();
        return v;
    }();
    return vm;
}

}  // namespace platform
