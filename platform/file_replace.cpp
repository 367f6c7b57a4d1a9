#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

ReplaceResult failed_at(ReplaceStep step, const std::string& temporary) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return {step, error};
}

// The rename itself reaches the disk only with the directory.
void sync_directory_of(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : path.substr(0, slash);
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool write_all(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

mode_t default_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

namespace {

ReplaceResult fill_temporary(const std::string& path, mode_t mode,
                             const std::function<bool(int fd)>& fill, std::string* temporary) {
    *temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary->data());
    if (fd < 0) {
        const int error = errno;
        temporary->clear();
        return {ReplaceStep::create, error};
    }
    if (!fill(fd) || ::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        ReplaceResult result = failed_at(ReplaceStep::write, *temporary);
        temporary->clear();
        return result;
    }
    if (::close(fd) != 0) {
        ReplaceResult result = failed_at(ReplaceStep::write, *temporary);
        temporary->clear();
        return result;
    }
    return {};
}

}  // namespace

ReplaceResult write_temporary(const std::string& path, mode_t mode,
                              std::span<const std::uint8_t> bytes, std::string* temporary) {
    return fill_temporary(
        path, mode, [&](int fd) { return write_all(fd, bytes.data(), bytes.size()); }, temporary);
}

ReplaceResult put_in_place(const std::string& temporary, const std::string& path) {
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        return failed_at(ReplaceStep::rename, temporary);
    }
    sync_directory_of(path);
    return {};
}

void discard_temporary(const std::string& temporary) {
    if (!temporary.empty()) ::unlink(temporary.c_str());
}

ReplaceResult replace_file(const std::string& path, mode_t mode,
                           const std::function<bool(int fd)>& fill) {
    std::string temporary;
    const ReplaceResult written = fill_temporary(path, mode, fill, &temporary);
    if (!written) return written;
    return put_in_place(temporary, path);
}

ReplaceResult replace_file(const std::string& path, mode_t mode,
                           std::span<const std::uint8_t> bytes) {
    return replace_file(path, mode,
                        [&](int fd) { return write_all(fd, bytes.data(), bytes.size()); });
}

}  // namespace platform
