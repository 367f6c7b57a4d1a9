#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

int open_regular_descriptor(const std::string& path, const char* mode, bool* not_regular,
                            struct stat* info) {
    if (not_regular) *not_regular = false;
    const bool update = std::strchr(mode, '+') != nullptr;
    const bool append = mode[0] == 'a';
    const int access = update ? O_RDWR : append ? O_WRONLY | O_APPEND : O_RDONLY;
    // O_NONBLOCK only for the open itself: it is what keeps a FIFO from hanging us.
    const int fd = ::open(path.c_str(), access | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // A directory cannot even be opened for writing.
        if (errno == EISDIR) {
            errno = 0;
            if (not_regular) *not_regular = true;
        }
        return -1;
    }
    if (::fstat(fd, info) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    if (!S_ISREG(info->st_mode)) {
        ::close(fd);
        errno = 0;
        if (not_regular) *not_regular = true;
        return -1;
    }
    // Of the flags F_SETFL can change, the open set O_APPEND and O_NONBLOCK.
    // Reads of an ordinary file do not heed O_NONBLOCK (open(2)), so a file
    // opened for reading keeps it: the listing opens thousands.
    if (access != O_RDONLY && ::fcntl(fd, F_SETFL, access & O_APPEND) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

std::FILE* open_regular_file(const std::string& path, const char* mode, bool* not_regular) {
    struct stat info {};
    const int fd = open_regular_descriptor(path, mode, not_regular, &info);
    if (fd < 0) return nullptr;
    std::FILE* stream = ::fdopen(fd, mode);
    if (!stream) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
    }
    return stream;
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    // Inode numbers are unique only within one device, so both must match.
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace platform
