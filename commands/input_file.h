// The files the commands by field name read. "-" is standard input, so that
// a pipeline needs no temporary file; so is a name that leads to standard
// input itself when it is a pipe or a terminal (/dev/stdin), which the
// refusal of FIFOs and devices would otherwise turn away. A file really
// named "-" is reached as "./-".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/inspected_file.h"

namespace vd {

// The name that stands for standard input or standard output.
inline constexpr const char* kStandardStream = "-";

// True for "-" and for a name of standard input that is no ordinary file.
bool names_standard_input(const std::string& name);

// All of standard input. It can be read once in a run: a second read is
// refused, as is more than any save file or export would hold.
bool read_standard_input(std::vector<std::uint8_t>* bytes, std::string* error);

// Reads `name` (standard input, or the file of that DOS name) and tells it by
// its contents, as inspect_file() does; standard input's path is the name given.
bool inspect_input(const std::string& name, InspectedFile* file, std::string* error);

}  // namespace vd
