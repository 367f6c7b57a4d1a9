// The command line's batch mode: the usage text, the switch table applied to
// every character of one save file.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "model/character_record.h"
#include "model/editor_state.h"
#include "model/save_session.h"
#include "platform/program_exit.h"

namespace vd {

// A dry run of the batch mode: the save file is opened for reading only, no
// copy is made, and each edited record is kept here instead of being written.
struct BatchDryRun {
    std::string path;  // the save file as it was opened
    std::array<std::optional<CharacterRecord>, kSlotCount> records;
    // The whole file as it was read before it was closed (empty when it
    // could not be read), for what the run would have changed.
    std::vector<std::uint8_t> bytes;
};

void show_usage();
// Scans the switches (argv[2] on), opens argv[1] in `session` for update and
// applies the selected edits to every slot that holds a character.
// With `dry_run`, nothing is written: the edited records are kept there.
// Nothing when the run went through; else the end of the program it came to
// (a listing that found nothing, a file that cannot be opened, a failure).
std::optional<platform::ExitStatus> HandleCommandLine(int argc, char** argv, SaveSession& session,
                                                      BatchDryRun* dry_run = nullptr);

}  // namespace vd
