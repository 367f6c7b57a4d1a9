// The game's spell names, indexed by spell number. Names 0 to 95 are also the
// bit order of a character's spell set.
#pragma once

#include <array>

namespace vd {

inline constexpr int kSpellNameCount = 102;

extern const std::array<const char*, kSpellNameCount> spell_names;

}  // namespace vd
