#include "platform/video_memory.h"

namespace platform {

void VideoMemory::clear() {
    // Made once and copied: every console reset clears all the pages.
    static const auto blank = [] {
        decltype(bytes) b;
        for (std::size_t i = 0; i < b.size(); i += 2) {
            b[i] = ' ';
            b[i + 1] = 0x07;
        }
        return b;
    }();
    bytes = blank;
    displayed_page = 0;
    refresh_on = true;
    cursor_column = 0;
    cursor_row = 0;
    cursor_shape = CursorShape::normal;
}

namespace {
bool made = false;
}  // namespace

VideoMemory& video() {
    static VideoMemory vm = [] {
        VideoMemory v;
        v.clear();
        made = true;
        return v;
    }();
    return vm;
}

bool video_is_made() {
    return made;
}

}  // namespace platform
