// The end of a visit (a character's screens, the position editor): its edits
// written back, also when the game saved the file meanwhile. Then nothing is
// written without the user's word: Y puts the fields the user changed onto
// the game's save (its other changes stay; the game's save is kept in the
// history first), N keeps the game's save as it is and drops the visit's
// changes. A visit that changed nothing asks nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "editor/game_watch.h"
#include "editor/session_history.h"
#include "model/character_record.h"
#include "model/save_session.h"

namespace vd {

// What the main screen lends a visit: the watch on the file and the history
// the write becomes a step of. Either may be absent (then no game save is
// looked for beyond the write's own check).
struct VisitContext {
    GameWatch* watch = nullptr;
    SessionHistory* history = nullptr;
};

// The character of `slot`: `entered` as its screens began, `edited` as they ended.
void write_character_visit(SaveSession& session, const VisitContext& context, int slot,
                           const CharacterRecord& entered, const CharacterRecord& edited);
// The party's position, the same way.
void write_position_visit(SaveSession& session, const VisitContext& context,
                          const PositionRecord& entered, const PositionRecord& edited);

// The file was saved by someone else (the watch saw it, or the check before a
// write): it is read again, kept in the history, and the watch told.
void take_game_save(SaveSession& session, const VisitContext& context);

// The save file's name leads to nothing: it was deleted and not made again.
bool save_file_is_missing(const SaveSession& session);

}  // namespace vd
