// The editor's spine: set-up, the save-file prompt, the main screen with the
// party list and its key commands, and the program's end.
#pragma once

#include <string>

#include "model/save_session.h"
#include "platform/program_exit.h"

namespace vd {

// The whole interactive editor on the display that is attached; `initial_name`
// is offered at the save-file prompt. Returns how the program ends.
platform::ExitStatus run_editor(const std::string& initial_name);

// run_editor on the terminal for the session's save file: attaches the
// terminal display first. Status 1 with a message for standard error when
// there is no usable terminal.
platform::ExitStatus run_interactive_editor(SaveSession& session);

// The main screen as it is drawn before every key.
void draw_main_screen();

}  // namespace vd
