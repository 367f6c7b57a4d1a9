// The editor's start: the scenario check, then the command line decides
// between the usage text, batch mode and the full-screen editor.
#pragma once

#include <string>

#include "model/save_session.h"

namespace vd {

// The exit status of a user who declines to go on without scenario data.
constexpr int kDeclinedStatus = 255;
// The exit status of a command line that names an option veldrin does not have.
constexpr int kUsageErrorStatus = 2;

// The full-screen editor on `session`, whose save_file_name is the name to offer.
using InteractiveEditor = int (*)(SaveSession& session);

// The whole program after the platform's set-up; returns the exit status.
// The save file the command line names is opened in `session`; `editor` runs
// the full-screen editor when no batch switch is given.
int program_start(int argc, char** argv, SaveSession& session, InteractiveEditor editor);

// Opens the scenario database, or asks whether to go on without it.
void scenario_check();

}  // namespace vd
