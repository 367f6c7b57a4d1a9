/*
 * Gives storage to the globals that the header's inline functions use.
 */
#include "model/save_file.h"

namespace vd {

SaveSession save_file;
CharacterRecord current_record{};

}  // namespace vd
