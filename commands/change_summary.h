// The line said on standard error after a run that changed a save file: who
// changed how much, where the file as it was is kept, and the command that
// shows it field by field.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/printable_text.h"

namespace vd {

// The whole file, or nothing when it cannot be read as an ordinary file.
// Null when it cannot be read, with the reason (file name included) in *error when given.
std::optional<std::vector<std::uint8_t>> read_whole_file(const std::string& path,
                                                         std::string* error = nullptr);

// "NAME: BRANDOCK 5 fields, ISELDA 1 field changed; before: NAME.BAK (veldrin
// --diff NAME.BAK NAME)\n", or "" when the bytes are the same.
std::string change_summary(const std::string& path, const std::vector<std::uint8_t>& before,
                           const std::vector<std::uint8_t>& after);
// The same, taking the bytes over (the end of a run has no more use for them).
std::string change_summary(const std::string& path, std::vector<std::uint8_t>&& before,
                           std::vector<std::uint8_t>&& after);
// The same against the file as it is on disk now.
std::string change_summary(const std::string& path, const std::vector<std::uint8_t>& before);

}  // namespace vd
