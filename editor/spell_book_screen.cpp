// Placeholder until the screen is written: returns at once.
#include "editor/screens.h"

namespace vd {

void spell_book_screen() {}

}  // namespace vd
