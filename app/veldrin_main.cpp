// The veldrin program: the commands by field name, else the start with the
// full-screen editor; a run that changed the save file says so on standard
// error, once the terminal is back, on every way out.
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/batch_mode.h"
#include "commands/change_summary.h"
#include "commands/field_commands.h"
#include "commands/program_start.h"
#include "editor/main_screen.h"
#include "model/printable_text.h"
#include "model/save_session.h"
#include "model/scenario_database.h"
#include "platform/program_exit.h"

namespace vd {
namespace {

platform::ExitStatus run_veldrin(int argc, char** argv) {
    if (argc > 1 && is_field_command(argv[1])) return {run_field_command(argc, argv), {}};
    if (argc > 1 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        say_ignored_words(argc, argv, 2, std::string(argv[1]) + " takes no arguments");
        show_usage();
        show_field_command_usage();
        return {};
    }
    // The start opens the scenario database for the editor; it is closed
    // after the save file.
    ScenarioDatabase scenario;
    // A batch run or an editor session that changed its save file says so on
    // standard error, once the terminal is back, on every way out.
    // What the run changed is told from the bytes it read at the open and
    // the bytes it last read or wrote, not from a read of the file anew.
    SaveSession session;
    auto summary = [&session] {
        if (session.contents_at_open() == session.contents()) return std::string();
        auto [before, after] = session.take_contents();
        return change_summary(session.path, std::move(before), std::move(after));
    };
    // A name in a message (a file's, a character's) cannot drive the
    // terminal; to a pipe or a file the bytes go as they are.
    auto for_stderr = [](const std::string& text) {
        static const bool terminal = ::isatty(STDERR_FILENO) == 1;
        return terminal ? inert_for_terminal(text) : text;
    };
    platform::ExitStatus end;
    try {
        end = program_start(argc, argv, session, scenario, run_interactive_editor);
    } catch (platform::ProgramExit& e) {
        e.stderr_text = for_stderr(summary() + e.stderr_text);
        throw;
    }
    end.stderr_text = for_stderr(summary() + end.stderr_text);
    return end;
}

}  // namespace
}  // namespace vd

int main(int argc, char** argv) {
    return platform::run_program([&] { return vd::run_veldrin(argc, argv); });
}
