// Entry points of the editor's screens. Each screen is modal, works on the
// one in-memory current_record (or, for the position editor, on the save
// file's position record) and returns when the user presses Esc.
#pragma once

namespace vd {

void build_statistics_fields();  // once at start-up
int statistics_screen();         // returns 0

void spell_book_screen();
void identity_screen();
void resistances_screen();
void inventory_screen();
void edit_position();  // F1 on the main screen

}  // namespace vd
