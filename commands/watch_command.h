// veldrin --watch: the save file followed while the game runs, one line for
// each save the game makes, in --diff's words; every state it saw is kept in
// the file's history (save_history.h). It takes no lock and writes nothing to
// the save file, so it may run beside the editor.
#pragma once

namespace vd {

// veldrin --watch [--json] SAVE; runs until SIGINT or SIGTERM (status 0). 2:
// wrong arguments, a file that is missing or no save file, or output that
// cannot be written.
int watch_command(int argc, char** argv);

}  // namespace vd
