// --diff's JSON: one changed field, and what differs between two files.
#pragma once

#include "commands/character_json.h"
#include "commands/record_diff.h"

namespace vd {

// {"key", "old", "new", "says"} of one change.
Json change_json(const FieldChange& change);
// Puts the characters' changes, the position's and the unnamed bytes into
// *j, as --diff --json names them: "characters", "position", "unnamed_bytes".
void put_changes(Json* j, const FileDiff& diff);
// The whole of --diff --json.
Json diff_json(const FileDiff& diff, const InspectedFile& a, const InspectedFile& b);

}  // namespace vd
