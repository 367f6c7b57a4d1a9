#include "editor/save_backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/dos_files.h"

namespace vd {

namespace {

// Closes the descriptor on every way out.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_;
};

bool report(std::string* error, const std::string& text) {
    if (error) *error = text + ": " + std::strerror(errno);
    return false;
}

bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Copies everything from `in` to `out`; on failure *failed_reading tells which side failed.
bool copy_contents(int in, int out, bool* failed_reading) {
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            *failed_reading = true;
            return false;
        }
        if (!write_all(out, buffer.data(), static_cast<std::size_t>(n))) {
            *failed_reading = false;
            return false;
        }
    }
}

}  // namespace

std::string backup_path(const std::string& path) {
    return platform::find_dos_name(path + ".BAK");
}

bool make_backup(const std::string& path, std::string* error) {
    const std::string target = backup_path(path);
    FileDescriptor in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) return report(error, "Cannot read " + path + " to back it up");
    struct stat info {};
    if (::fstat(in.get(), &info) != 0)
        return report(error, "Cannot read " + path + " to back it up");

    // A temporary beside the target, so that a failed copy leaves the older one intact.
    std::string temporary = target + ".XXXXXX";
    FileDescriptor out(::mkstemp(temporary.data()));
    if (out.get() < 0) return report(error, "Cannot make the backup copy " + target);

    const auto discard = [&](const std::string& text) {
        const int saved_errno = errno;
        ::close(out.release());
        ::unlink(temporary.c_str());
        errno = saved_errno;
        return report(error, text);
    };
    bool failed_reading = false;
    if (!copy_contents(in.get(), out.get(), &failed_reading)) {
        return discard(failed_reading ? "Cannot read " + path + " to back it up"
                                      : "Cannot write the backup copy " + target);
    }
    ::fchmod(out.get(), info.st_mode & 0666);
    if (::fsync(out.get()) != 0) return discard("Cannot write the backup copy " + target);
    if (::close(out.release()) != 0) {
        const int saved_errno = errno;
        ::unlink(temporary.c_str());
        errno = saved_errno;
        return report(error, "Cannot write the backup copy " + target);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int saved_errno = errno;
        ::unlink(temporary.c_str());
        errno = saved_errno;
        return report(error, "Cannot make the backup copy " + target);
    }
    return true;
}

}  // namespace vd
