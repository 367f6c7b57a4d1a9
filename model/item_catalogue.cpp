/*
 * Bounds-checked lookup that turns an item number into its catalogue text.
 */
#include "model/item_catalogue.h"

namespace vd {

const char* catalogue_row(int item_number) {
    if (item_number < 0 || item_number >= kCatalogueRowCount) return kUnknownItemRow;
    return item_catalogue[item_number];
}

}  // namespace vd
