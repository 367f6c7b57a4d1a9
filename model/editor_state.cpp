#include "model/editor_state.h"

#include <utility>

#include "platform/console.h"

namespace vd {

std::int16_t safe_editing = 1;
std::FILE* scenario_stream = nullptr;
std::int16_t scenario_available = 0;

platform::ExitStatus quit_program(int status, std::string stderr_text) {
    con::cursor_shape(platform::CursorShape::normal);
    return {status, std::move(stderr_text)};
}

}  // namespace vd
