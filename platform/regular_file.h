// Opening a file only when it is an ordinary file. A FIFO or a device under a
// file's name is refused without being waited on: opening a FIFO for reading
// blocks until someone writes to it, and a device is no saved game.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace platform {

// fopen() for the modes "rb", "r+b", "rb+" and "ab" (the file must exist). Null
// when it cannot be opened (errno set) or is not an ordinary file (errno
// cleared to 0 and *not_regular set, when given).
std::FILE* open_regular_file(const std::string& path, const char* mode,
                             bool* not_regular = nullptr);
// The same as a descriptor (close-on-exec), with what fstat said of the file
// in *info; -1 when it cannot be opened or is not an ordinary file.
int open_regular_descriptor(const std::string& path, const char* mode, bool* not_regular,
                            struct stat* info);

// True when both names lead to one file (the same device and inode), through
// links or another spelling; false when either does not exist.
bool same_file(const std::string& a, const std::string& b);

}  // namespace platform
