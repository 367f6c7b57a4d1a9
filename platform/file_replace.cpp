/*
 * Replaces a file by way of a temporary beside it. fill_temporary creates, fills, syncs and closes
 * the temporary, and put_in_place renames it over the target and syncs the folder; replace_file
 * runs the two in that order. The maker's process id is part of the temporary's name, and maker_of
 * reads it back so that leftovers of ended runs can be told from files still being written.
 * Failures come back as a step with its errno, which is why errno is saved before cleanup calls
 * can change it.
 */
#include "platform/file_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace platform {

namespace {

// Takes errno first, because unlink may overwrite it; call this directly after the failing step,
// with nothing in between that sets errno.
ReplaceResult failed_at(ReplaceStep step, const std::string& temporary) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return {step, error};
}

// "a/b" gives "a", "b" gives "." and "/b" gives "/": without the case for slash 0 a file in the
// root would get an empty folder name.
std::string directory_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_name_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

constexpr const char* kTemporaryMark = ".tmp-";

// The process that made a temporary of `base` named `name`, or 0 when the
// name is not one of ours.
pid_t maker_of(const std::string& name, const std::string& base) {
    const std::string head = base + kTemporaryMark;
    // The name must be longer than the head, so that there is at least one character to read as
    // the process id.
    if (name.size() <= head.size() || name.compare(0, head.size(), head) != 0) return 0;
    // For base "A.DBS", the name "A.DBS.tmp-123-abcdef" yields 123; "A.DBS.tmp-123" and
    // "A.DBS.tmp-x-abcdef" yield 0.
    std::size_t i = head.size();
    pid_t pid = 0;
    std::size_t digits = 0;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9' && digits < 10) {
        pid = pid * 10 + (name[i] - '0');
        ++i;
        ++digits;
    }
    // mkstemp's six characters follow the dash.
    if (digits == 0 || i >= name.size() || name[i] != '-' || name.size() - i - 1 != 6) return 0;
    return pid;
}

}  // namespace

bool sync_directory_of(const std::string& path) {
    const int fd = ::open(directory_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    // close may change errno, and the caller is to see the one fsync left.
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

bool is_temporary_of(const std::string& name, const std::string& base) {
    return maker_of(name, base) > 0;
}

// Given lstat's result, a symbolic link fails the regular-file test; a link count above 1 means
// the contents also live under another name.
bool ours_by_owner(const struct stat& info, std::optional<uid_t> owner) {
    return S_ISREG(info.st_mode) && info.st_nlink == 1 &&
           (info.st_uid == ::geteuid() || (owner && info.st_uid == *owner));
}

std::vector<std::string> temporaries_of(const std::string& path) {
    const std::string base = base_name_of(path);
    std::vector<std::string> names;
    DIR* listing = ::opendir(directory_of(path).c_str());
    // A folder that cannot be opened counts as one without temporaries; the caller is not told the
    // difference.
    if (!listing) return names;
    while (const dirent* entry = ::readdir(listing)) {
        if (maker_of(entry->d_name, base) > 0) names.emplace_back(entry->d_name);
    }
    ::closedir(listing);
    return names;
}

int remove_stale_temporaries(const std::string& path, bool only_of_ended_processes,
                             std::optional<uid_t> owner, std::vector<std::string>* left_alone) {
    return remove_stale_temporaries_among(path, temporaries_of(path), only_of_ended_processes,
                                          owner, left_alone);
}

// Works in two passes: names are first chosen by their maker, then each file is checked and
// removed. Signal 0 delivers nothing and only asks whether the process exists; just ESRCH proves
// that it has ended, so a refusal such as EPERM keeps the file.
int remove_stale_temporaries_among(const std::string& path, const std::vector<std::string>& names,
                                   bool only_of_ended_processes, std::optional<uid_t> owner,
                                   std::vector<std::string>* left_alone) {
    const std::string base = base_name_of(path);
    const std::string dir = directory_of(path);
    std::vector<std::string> stale;
    for (const std::string& name : names) {
        const pid_t maker = maker_of(name, base);
        // This process's own temporaries stay even when only_of_ended_processes is false, since
        // one of them may be waiting to be put in place.
        if (maker <= 0 || maker == ::getpid()) continue;
        // Its maker may still be at work on it.
        if (only_of_ended_processes && (::kill(maker, 0) == 0 || errno != ESRCH)) continue;
        stale.push_back(name);
    }
    int removed = 0;
    for (const std::string& name : stale) {
        const std::string full = dir + "/" + name;
        struct stat info {};
        // lstat looks at the entry itself and not at what a link points to. A file that has gone
        // since the listing is passed over and not counted.
        if (::lstat(full.c_str(), &info) != 0) continue;
        if (!ours_by_owner(info, owner)) {
            // Reported in the form the caller used: a path without a folder gives the bare name,
            // one with a folder gives folder and name.
            if (left_alone)
                left_alone->push_back(path.find('/') == std::string::npos ? name : full);
            continue;
        }
        if (::unlink(full.c_str()) == 0) ++removed;
    }
    return removed;
}

// With 10 bytes to write and a first write that takes 4, the loop goes on with the remaining 6
// from where it stopped.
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

bool read_all(int fd, void* data, std::size_t size) {
    auto* bytes = static_cast<std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // read leaves errno alone at the end of the file, so it is cleared here to tell a file
            // that is too short from a failed read.
            if (n == 0) errno = 0;
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool write_all_at(int fd, const void* data, std::size_t size, off_t offset) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, bytes, size, offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // No byte written and no error: the disk takes no more.
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        bytes += n;
        // pwrite does not move the descriptor's position, so the offset has to advance along with
        // the data.
        offset += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

mode_t default_file_mode() {
    // umask can be read only by setting it, so it is set to 0 and put back at once. A mask of 022
    // gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Tries user and group together, then the group alone, which an ordinary user may give when
// belonging to it. If both fail, the file keeps its present group, and *mode loses that group's
// write bit; the caller must apply *mode afterwards.
void give_to(int fd, const FileOwner& owner, mode_t* mode) {
    // Nothing in the programs changes its user or group.
    static const uid_t user = ::geteuid();
    static const gid_t group = ::getegid();
    if (owner.uid == user && owner.gid == group) return;
    if (::fchown(fd, owner.uid, owner.gid) == 0) return;
    // A uid of -1 tells fchown to leave the user as it is.
    if (::fchown(fd, static_cast<uid_t>(-1), owner.gid) == 0) return;
    *mode &= ~static_cast<mode_t>(S_IWGRP);
}

namespace {

// On success *temporary names a complete, closed file; on failure the file is removed and
// *temporary is empty, so a later discard_temporary does nothing.
ReplaceResult fill_temporary(const std::string& path, mode_t mode,
                             const std::function<bool(int fd)>& fill, std::string* temporary,
                             const std::optional<FileOwner>& owner = std::nullopt) {
    *temporary = path + kTemporaryMark + std::to_string(::getpid()) + "-XXXXXX";
    // mkstemp writes the chosen characters over the X's in the string itself, and creates the file
    // readable and writable by its user alone.
    const int fd = ::mkstemp(temporary->data());
    if (fd < 0) {
        const int error = errno;
        temporary->clear();
        return {ReplaceStep::create, error};
    }
    // Must come before fchmod, because give_to may take a bit out of `mode`.
    if (owner) give_to(fd, *owner, &mode);
    // The order matters: the wider permissions come only once the contents are complete, and fsync
    // comes last so that it covers contents and mode alike.
    if (!fill(fd) || ::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        ReplaceResult result = failed_at(ReplaceStep::write, *temporary);
        temporary->clear();
        return result;
    }
    // Some file systems report a write error only at close, so a failure here counts as a failed
    // write.
    if (::close(fd) != 0) {
        ReplaceResult result = failed_at(ReplaceStep::write, *temporary);
        temporary->clear();
        return result;
    }
    return {};
}

}  // namespace

ReplaceResult write_temporary(const std::string& path, mode_t mode,
                              std::span<const std::uint8_t> bytes, std::string* temporary,
                              const std::optional<FileOwner>& owner) {
    return fill_temporary(
        path, mode, [&](int fd) { return write_all(fd, bytes.data(), bytes.size()); }, temporary,
        owner);
}

// A failed rename removes the temporary and leaves the old file in place. After a failed directory
// sync the new file already stands at `path`, so there is no temporary left to remove; the result
// only says that the rename may not outlast a power cut.
ReplaceResult put_in_place(const std::string& temporary, const std::string& path) {
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        return failed_at(ReplaceStep::rename, temporary);
    }
    // Until the directory is on the disk, a power cut may bring the old name back.
    if (!sync_directory_of(path)) return {ReplaceStep::sync_directory, errno};
    return {};
}

void discard_temporary(const std::string& temporary) {
    if (!temporary.empty()) ::unlink(temporary.c_str());
}

ReplaceResult replace_file(const std::string& path, mode_t mode,
                           const std::function<bool(int fd)>& fill) {
    std::string temporary;
    const ReplaceResult written = fill_temporary(path, mode, fill, &temporary);
    // fill_temporary has already removed its file here, so there is nothing to clean up.
    if (!written) return written;
    return put_in_place(temporary, path);
}

ReplaceResult replace_file(const std::string& path, mode_t mode,
                           std::span<const std::uint8_t> bytes) {
    return replace_file(path, mode,
                        [&](int fd) { return write_all(fd, bytes.data(), bytes.size()); });
}

}  // namespace platform
