// Placeholder until the screen is written: returns at once.
#include "editor/screens.h"

namespace vd {

void resistances_screen() {}

}  // namespace vd
