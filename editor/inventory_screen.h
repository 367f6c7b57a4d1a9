// The inventory screen's parts: the twenty entries of a record shown
// through the item catalogue, items put in by number or from the item list
// and refilled from the scenario database, charges and weight edited.
// inventory_screen() itself is declared with the other screens in screens.h.
#pragma once

#include "model/character_record.h"
#include "model/scenario_database.h"

namespace vd {

inline constexpr const char* kScenarioReadError = "Error reading from Scenario file";

// Refills entry `entry` (0 to 19) of `record` after its item number changed:
// from the item's record in `scenario` when one is open (an item number
// outside 0 to 570 becomes 0), else bytes 2 to 11 cleared. False when the
// record could not be read; the entry then keeps its bytes and the screen
// shows the error.
bool fill_inventory_slot(CharacterRecord& record, int entry, ScenarioDatabase* scenario);
// Ctrl-L: the item list; a choice goes into the entry and refills it.
void pick_item(CharacterRecord& record, int entry, ScenarioDatabase* scenario);
// F2 and F3: the entry's charges and weight, each on a screen of its own.
void edit_charges(CharacterRecord& record, int entry);
void edit_weight(CharacterRecord& record, int entry);

void draw_inventory_screen(CharacterRecord& record);
void draw_inventory_line(CharacterRecord& record, int k);
void draw_item_breakdown(CharacterRecord& record, int entry);

}  // namespace vd
