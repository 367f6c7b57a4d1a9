// Read-only views of the character screens' own field tables, so that the
// named-field table takes each field's label and place from the screen that
// shows it instead of spelling them a second time.
#pragma once

#include <cstddef>
#include <span>

namespace vd {

struct ScreenFieldEntry {
    const char* label;   // as the screen shows it, blanks and ": " included
    int kind;            // FIELD_BYTE, FIELD_WORD, FIELD_LONG, FIELD_RACE...
    std::size_t offset;  // in the character record (position record for the position screen)
};

// The statistics screen's table is kStatisticsFieldTable (statistics_fields.h).
// The identity screen's five fields and its three name tables.
std::span<const ScreenFieldEntry> identity_field_entries();
std::span<const char* const> race_names();
std::span<const char* const> gender_names();
std::span<const char* const> class_names();
// The resistances screen's 13 labels, in record order.
std::span<const char* const> resistance_labels();
// The position editor's nine fields and its facing legend.
std::span<const ScreenFieldEntry> position_field_entries();
std::span<const char* const> facing_names();

}  // namespace vd
