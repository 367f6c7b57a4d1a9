#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

std::FILE* open_regular_file(const std::string& path, const char* mode, bool* not_regular,
                             struct stat* info_out) {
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
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = 0;
        if (not_regular) *not_regular = true;
        return nullptr;
    }
    // Reads of an ordinary file do not heed O_NONBLOCK (open(2)), so a file
    // opened for reading keeps it: the listing opens thousands. One written
    // to is given the flags it would have had without it.
    if (access != O_RDONLY && ::fcntl(fd, F_SETFL, append ? O_APPEND : 0) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return nullptr;
    }
    if (info_out) *info_out = info;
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
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace platform
