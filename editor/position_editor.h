// The party position editor behind the main screen's F1: the save file's
// position record as nine editable 16-bit numbers, with a facing legend and a
// table of known places beside them.
#pragma once

#include <array>
#include <cstdint>

#include "editor/field_editor.h"
#include "model/character_record.h"

namespace vd {

constexpr int kPositionFields = 9;

extern FieldDescriptor position_fields[kPositionFields];

// Fills the nine descriptors and binds each to its word of `record`.
void build_position_fields(PositionRecord& record);
void draw_position_screen(const std::array<std::uint8_t*, kPositionFields>& values);
// The field loop over `record` (bound by build_position_fields); returns when
// the user presses Esc.
void position_screen(PositionRecord& record);

}  // namespace vd
