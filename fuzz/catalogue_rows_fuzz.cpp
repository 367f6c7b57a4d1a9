// The item catalogue's row layout on any item record, as the build-time
// generator runs it over a player's own scenario database.
//
// Input: two bytes of item number (taken modulo 571), then the 72-byte record
// (shorter inputs are padded with zero bytes).
//
// After every run: the row holds at most 65 characters and no NUL; item 0 is
// the empty entry; a row that was not cut is one of the layouts tried, and the
// layouts grow no longer as they get tighter.
#include <algorithm>
#include <cstdint>
#include <string>

#include "common/scenario_item.h"
#include "fuzz/fuzz_support.h"
#include "tools/catalogue_generator/catalogue_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return -1;
    const int item = (data[0] | (data[1] << 8)) % vd::kItemCount;
    vd::ScenarioItemRecord record{};
    std::copy_n(data + 2, std::min(size - 2, record.size()), record.begin());

    const vd::CatalogueRow row = vd::catalogue_row_for(item, record);
    if (row.text.size() > vd::kCatalogueRowMax) {
        fuzz::fail("item %d: a row of %zu characters", item, row.text.size());
    }
    if (row.text.find('\0') != std::string::npos) fuzz::fail("item %d: a NUL inside the row", item);
    if (item == 0 && row.text != vd::kEmptyItemRow) fuzz::fail("item 0 is not the empty entry");

    using C = vd::RowCompaction;
    bool found = item == 0 || row.text == vd::kUnusedItemRow || row.cut;
    std::size_t previous = std::string::npos;
    for (C c : {C::kNone, C::kShortNames, C::kTightAbilities, C::kTightSpell, C::kTightName,
                C::kNoBlankColumns, C::kShortestNames}) {
        const std::string layout = vd::layout_row(record, c);
        if (layout.size() > previous) {
            fuzz::fail("item %d: compaction %d made the row longer (%zu after %zu)", item,
                       static_cast<int>(c), layout.size(), previous);
        }
        previous = layout.size();
        found = found || layout == row.text;
    }
    if (!found) fuzz::fail("item %d: the row is none of the layouts: %s", item, row.text.c_str());
    vd::catalogue_name(record);
    return 0;
}
