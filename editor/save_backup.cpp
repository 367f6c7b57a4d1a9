/*
 * Copies a save file whole to its backup name by handing a callback to the platform's replace
 * routine, which supplies the descriptor to write to. The source is opened and its mode read
 * before that routine runs, so an unreadable source ends the work early. Failures travel as errno
 * values and become one sentence in *error.
 */
#include "editor/save_backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/dos_files.h"
#include "platform/file_replace.h"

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

  private:
    int fd_;
};

// Takes the reason from errno, so errno must still hold the failure's code on entry. The constant
// false lets a caller return the result directly; a null `error` drops the words.
bool report(std::string* error, const std::string& text) {
    if (error) *error = text + ": " + std::strerror(errno);
    return false;
}

// Copies everything from `in` to `out`; on failure *failed_reading tells which side failed.
bool copy_contents(int in, int out, bool* failed_reading) {
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n == 0) return true;
        if (n < 0) {
            // A signal stopped the read before a byte arrived; nothing is lost by trying again.
            if (errno == EINTR) continue;
            *failed_reading = true;
            return false;
        }
        if (!platform::write_all(out, buffer.data(), static_cast<std::size_t>(n))) {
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

    // A failed copy leaves the older one intact.
    bool failed_reading = false;
    // The mask keeps read and write bits only: a source with mode 0755 asks for 0644.
    const platform::ReplaceResult result = platform::replace_file(
        target, info.st_mode & 0666,
        [&](int out) { return copy_contents(in.get(), out, &failed_reading); });
    if (result) return true;
    // report() reads errno, which may no longer hold the code of the step that failed.
    errno = result.error;
    switch (result.failed) {
        // The callback reads as well as writes within this step, so the flag decides which file is
        // named.
        case platform::ReplaceStep::write:
            return report(error, failed_reading ? "Cannot read " + path + " to back it up"
                                                : "Cannot write the backup copy " + target);
        default:
            return report(error, "Cannot make the backup copy " + target);
    }
}

}  // namespace vd
