/*
 * Resets the cursor shape, then hands status and text back without exiting itself.
 */
#include "model/editor_state.h"

#include <utility>

#include "platform/console.h"

namespace vd {

platform::ExitStatus quit_program(int status, std::string stderr_text) {
    con::cursor_shape(platform::CursorShape::normal);
    return {status, std::move(stderr_text)};
}

}  // namespace vd
