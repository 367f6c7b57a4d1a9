// The editor's spine: set-up, the save-file prompt, the main screen with the
// party list and its key commands, and the program's end.
#pragma once

#include <string>

#include "editor/session_history.h"
#include "model/save_session.h"
#include "model/scenario_database.h"
#include "platform/program_exit.h"

namespace vd {

// The whole interactive editor on the display that is attached, on the
// session's save file (opened already, or asked for at the prompt, which
// offers its save_file_name), with the scenario database the inventory reads
// item records from (none: an entry's item is not filled from it). Returns
// how the program ends.
platform::ExitStatus run_editor(SaveSession& session, ScenarioDatabase* scenario = nullptr);
// The same with the undo of the session's writes kept in `history`, which
// outlives the editor.
platform::ExitStatus run_editor(SaveSession& session, SessionHistory& history,
                                ScenarioDatabase* scenario = nullptr);

// run_editor on the terminal for the session's save file: attaches the
// terminal display first. Status 1 with a message for standard error when
// there is no usable terminal.
platform::ExitStatus run_interactive_editor(SaveSession& session, ScenarioDatabase& scenario);

// The main screen as it is drawn before every key.
void draw_main_screen(const SaveSession& session, bool safe_editing);

}  // namespace vd
