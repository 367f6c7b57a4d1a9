// How the editor writes to its save file: never over someone else's save, and
// never giving up a change without the user's word.
#pragma once

#include <functional>
#include <string>

#include "model/character_record.h"
#include "model/save_session.h"

namespace vd {

// Runs `write`, a write to the session's save file, until it is done or given
// up; `unwritten` names what it writes for the messages ("The changes to
// slot 2 are"). When the file was changed on the disk by someone else,
// nothing is written over it: the user reads the file again, or first saves
// `character` (when given) to a file of its own. Any other failure is shown
// with its reason; Enter tries again, Esc leaves the change unwritten. True
// when it was written.
bool write_to_save_file(SaveSession& session, const std::function<bool()>& write,
                        const std::string& unwritten, const CharacterRecord* character);

// The character saved to a file of its own, on a cleared screen that asks
// for the name (as Ctrl-S does); false when it was not saved (said).
bool save_character_apart(const SaveSession& session, const CharacterRecord& character,
                          std::string* saved_as);

// Reads the save file anew and decides its slots again (after someone else changed it).
bool read_save_file_again(SaveSession& session);

}  // namespace vd
