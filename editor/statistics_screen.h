// The statistics screen: the character's 61 numeric values in three columns,
// and the hub from which the other character screens are opened.
#pragma once

#include "editor/field_editor.h"
#include "editor/statistics_fields.h"

namespace vd {

// Filled once by build_statistics_fields from kStatisticsFieldTable.
extern FieldDescriptor statistics_fields[kStatisticsFieldCount];
// Where field i's value lives in the character record.
int statistics_field_offset(int index);

}  // namespace vd
