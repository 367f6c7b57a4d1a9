// The player's undo: before a save file is opened for update, a whole copy of
// it goes beside it under the same name with ".BAK" appended.
#pragma once

#include <string>

namespace vd {

// The name of the copy for `path`: an existing copy in another case is reused.
std::string backup_path(const std::string& path);

// Copies `path` whole to backup_path(path), replacing an older copy only once
// the new one is complete and on the disk. False with the reason in *error
// (file names included); the save file is never touched.
bool make_backup(const std::string& path, std::string* error);

}  // namespace vd
