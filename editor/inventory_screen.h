// The inventory screen's parts: the twenty entries of current_record shown
// through the item catalogue, items put in by number or from the item list
// and refilled from the scenario database, charges and weight edited.
// inventory_screen() itself is declared with the other screens in screens.h.
#pragma once

namespace vd {

inline constexpr const char* kScenarioReadError = "Error reading from Scenario file";

// Refills entry `entry` (0 to 19) after its item number changed: from the
// item's scenario record when a database is open (an item number outside 0 to
// 570 becomes 0), else bytes 2 to 11 cleared. False when the record could not
// be read; the entry then keeps its bytes and the screen shows the error.
bool fill_inventory_slot(int entry);
// Ctrl-L: the item list; a choice goes into the entry and refills it.
void pick_item(int entry);
// F2 and F3: the entry's charges and weight, each on a screen of its own.
void edit_charges(int entry);
void edit_weight(int entry);

void draw_inventory_screen();
void draw_inventory_line(int k);
void draw_item_breakdown(int entry);

}  // namespace vd
