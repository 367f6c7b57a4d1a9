// How one scenario item record reads as a row of the item catalogue:
// the name in capitals, then damage or armour class, modifiers, curse, spell
// and special abilities, laid out in columns and shortened to fit 65 characters.
#pragma once

#include <cstddef>
#include <string>

#include "common/scenario_item.h"
#include "model/item_catalogue.h"

namespace vd {

// The longest row text: a row of the catalogue holds it with its NUL.
inline constexpr std::size_t kCatalogueRowMax = kCatalogueRowSize - 1;
// Column where the damage range or armour class starts: the name is padded to this.
inline constexpr std::size_t kCatalogueNameWidth = 18;

inline constexpr const char* kEmptyItemRow = " - ";    // item 0: an empty entry
inline constexpr const char* kUnusedItemRow = " -?-";  // a record without a name

// The record's name as the catalogue writes it: capitals, " of " and
// " of the " read "=/", a two-word name split by "/".
std::string catalogue_name(const ScenarioItemRecord& record);

// Successively tighter layouts, tried in order until the row fits.
enum class RowCompaction {
    kNone,            // full ability names, every column kept
    kShortNames,      // SLP, Plz, PO, Stn
    kTightAbilities,  // KIA15%
    kTightSpell,      // Sp:42(L:5)Plz25%
    kTightName,       // the name padded to two blanks only
    kNoBlankColumns,  // absent fields leave no blank columns
    kShortestNames,   // PZ, one blank after the name
};

// The row laid out with exactly the given compaction (no length limit).
std::string layout_row(const ScenarioItemRecord& record, RowCompaction compaction);

struct CatalogueRow {
    std::string text;
    bool cut = false;  // even the tightest layout was too long: the fields past 65 dropped
};

// The row of item `item_number`: " - " for item 0, " -?-" for a nameless
// record, else the loosest layout that fits in 65 characters.
CatalogueRow catalogue_row_for(int item_number, const ScenarioItemRecord& record);

}  // namespace vd
