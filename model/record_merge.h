// A visit's edits put onto a record that someone else changed meanwhile:
// the fields the player changed (those that differ between the record as the
// visit began and as it ended) take the player's value; every other field,
// and every byte no field names, stays as the other side left it. A field
// changed and changed back is no change; a spell is one bit, an inventory
// entry merges member by member.
#pragma once

#include "model/character_record.h"

namespace vd {

CharacterRecord merge_visit(const CharacterRecord& entered, const CharacterRecord& edited,
                            const CharacterRecord& theirs);
PositionRecord merge_visit(const PositionRecord& entered, const PositionRecord& edited,
                           const PositionRecord& theirs);

}  // namespace vd
