// The party position editor behind the main screen's F1: the save file's
// position record as nine editable 16-bit numbers, with a facing legend and a
// table of known places beside them.
#pragma once

#include "editor/field_editor.h"
#include "model/character_record.h"

namespace vd {

constexpr int kPositionFields = 9;

extern FieldDescriptor position_fields[kPositionFields];

// Fills the nine descriptors, one for each field of the position record.
void build_position_fields();
void draw_position_screen(const PositionRecord& record);
// The field loop over `record`; returns when the user presses Esc.
void position_screen(PositionRecord& record);

}  // namespace vd
