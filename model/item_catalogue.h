// The built-in item catalogue: one description row per item number,
// generated at build time from a scenario database and never built at run time.
#pragma once

#include <cstddef>

namespace vd {

inline constexpr int kCatalogueRowCount = 571;        // item numbers 0 to 570
inline constexpr std::size_t kCatalogueRowSize = 66;  // text of at most 65, NUL-filled

// One contiguous block, so the selection list can take it as (base, 66, 571).
using ItemCatalogue = char[kCatalogueRowCount][kCatalogueRowSize];
extern const ItemCatalogue item_catalogue;

// Shown for an item number that has no row (a damaged entry, or one typed
// while no scenario database is open).
inline constexpr const char* kUnknownItemRow = "?? unknown item";

// The row of an item number; kUnknownItemRow outside 0 to 570.
const char* catalogue_row(int item_number);

}  // namespace vd
