// --diff's JSON: one changed field, and what differs between two files,
// written as text without a document between.
#pragma once

#include <string>
#include <vector>

#include "commands/json_writer.h"
#include "commands/record_diff.h"

namespace vd {

// [{"key", "old", "new", "says"}, ...]: the changes.
void write_change_list(JsonWriter& out, const std::vector<FieldChange>& changes);
// The characters' changes, the position's and the unnamed bytes as members
// of the open object, as --diff --json names them: "characters", "position",
// "unnamed_bytes".
void write_changes(JsonWriter& out, const FileDiff& diff);
// The whole of --diff --json, with its newline.
std::string diff_json_text(const FileDiff& diff, const InspectedFile& a, const InspectedFile& b);

}  // namespace vd
