// The main screen's commands on whole characters: a slot's record saved to a
// character file of its own (one bare record) and loaded back into a slot.
#pragma once

namespace vd {

void save_character_to_file();    // Ctrl-S
void load_character_from_file();  // Ctrl-L

}  // namespace vd
