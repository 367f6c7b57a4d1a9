// The editor's start: the scenario check, then the command line decides
// between the usage text, batch mode and the full-screen editor.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "model/save_session.h"
#include "model/scenario_database.h"
#include "platform/program_exit.h"

namespace vd {

// The exit status of a user who declines to go on without scenario data.
constexpr int kDeclinedStatus = 255;
// The exit status of a command line that names an option veldrin does not have.
constexpr int kUsageErrorStatus = 2;

// The full-screen editor on `session`, whose save_file_name is the name to
// offer, with the scenario database the start opened (or none).
using InteractiveEditor =
    std::function<platform::ExitStatus(SaveSession& session, ScenarioDatabase& scenario)>;

// The whole program after the platform's set-up; returns how it ends.
// The save file the command line names is opened in `session`, the scenario
// database in `scenario`; `editor` runs the full-screen editor when no batch
// switch is given.
platform::ExitStatus program_start(int argc, char** argv, SaveSession& session,
                                   ScenarioDatabase& scenario, const InteractiveEditor& editor);

// The command line whose save file a missing database is looked for beside:
// argv[save_index] is the save file (0: none), `program` what the user typed
// before the arguments ("veldrin", "veldrin --dry-run").
struct ScenarioCommand {
    std::string_view program = "veldrin";
    int argc = 0;
    char** argv = nullptr;
    int save_index = 0;
};

// Opens the scenario database in `scenario`, or asks whether to go on without
// it; without one, standard error says where it was looked for and, when the
// save file's folder holds one, how to run veldrin there. The end of the
// program when the user declines.
std::optional<platform::ExitStatus> scenario_check(ScenarioDatabase& scenario,
                                                   const ScenarioCommand& command = {});

// "veldrin: ignored 'x', 'y': why\n" for the arguments from `first` on, or
// nothing when there are none.
std::string ignored_words_line(int argc, char** argv, int first, const std::string& why);
// That line on standard error, for a command that ends in line mode.
void say_ignored_words(int argc, char** argv, int first, const std::string& why);

}  // namespace vd
