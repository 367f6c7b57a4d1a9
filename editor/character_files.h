// The main screen's commands on whole characters: a slot's record saved to a
// character file of its own (one bare record) and loaded back into a slot.
#pragma once

#include <string>

#include "model/character_record.h"
#include "model/save_session.h"

namespace vd {

void save_character_to_file(SaveSession& session);    // Ctrl-S
void load_character_from_file(SaveSession& session);  // Ctrl-L

// The character file rules of both commands. A character file is an ordinary
// file of exactly 584 bytes; nothing else is read as one or replaced by one,
// nor are the game's own files (the save file, its backups, the scenario
// database), `session`'s save file being the game's. An existing character
// file that is replaced is kept as NAME.BAK first (save_backup.h). False with
// the reason in *error.
bool write_character_file(const SaveSession& session, const std::string& path,
                          const CharacterRecord& record, std::string* error);
bool read_character_file(const SaveSession& session, const std::string& path,
                         CharacterRecord* record, std::string* error);

// Asks for a file name and saves `record` there, showing any refusal; true
// when it was saved (*saved_as, when given, gets the file's name).
bool save_record_to_character_file(const SaveSession& session, const CharacterRecord& record,
                                   std::string* saved_as);

}  // namespace vd
