/*
 * Keeps numbered whole-file copies of a save in a folder and reads them back. Nothing is
 * remembered between calls: each one checks the folder and lists it afresh, and the file names
 * alone carry the numbering. Keeping a state runs in a fixed order: check or make the folder, list
 * it, compare with the newest state, write the new file, and only then drop old ones, so a failed
 * write costs no earlier state. Listing and keeping share the same checks and the same name
 * parser, so a name built here must also parse here.
 */
#include "model/save_history.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/file_replace.h"

namespace vd {

namespace {

// 000042-20270104-211403.DBS: the number, then the local date and time.
constexpr std::size_t kNumberDigits = 6;
constexpr const char* kStateSuffix = ".DBS";

// Checks the shape only, not whether the date exists. For 000042-20270104-211403.DBS the length is
// 26 and the tail 20, so 6 digits are left and the number is 42. *number is set only on success.
bool parse_state_name(const char* name, std::uint64_t* number) {
    const std::size_t length = std::strlen(name);
    // NNNNNN-YYYYMMDD-HHMMSS.DBS, the number possibly longer than six digits.
    constexpr std::size_t kTail = 1 + 8 + 1 + 6 + 4;
    if (length < kNumberDigits + kTail) return false;
    const std::size_t digits = length - kTail;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
        value = value * 10 + static_cast<std::uint64_t>(name[i] - '0');
    }
    const char* tail = name + digits;
    for (std::size_t i = 0; i < kTail - 4; ++i) {
        // The tail without its suffix is -YYYYMMDD-HHMMSS, so the dashes sit at 0 and 9 and the
        // other places up to 15 must be digits.
        const bool dash = i == 0 || i == 9;
        if (dash ? tail[i] != '-' : (tail[i] < '0' || tail[i] > '9')) return false;
    }
    if (std::strcmp(tail + kTail - 4, kStateSuffix) != 0) return false;
    *number = value;
    return true;
}

std::string state_name(std::uint64_t number, std::time_t when) {
    std::tm local{};
    // The zeros stay when the local time cannot be had; such a name still parses, so the state is
    // still listed.
    char stamp[32] = "00000000-000000";
    if (localtime_r(&when, &local)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    char name[64];
    // %06 pads but does not cut: 42 becomes 000042, while 1000000 takes seven digits, which the
    // parser accepts.
    std::snprintf(name, sizeof name, "%06llu-%s%s", static_cast<unsigned long long>(number), stamp,
                  kStateSuffix);
    return name;
}

std::string with_reason(std::string what, int error) {
    if (error != 0) what += ": " + std::string(std::strerror(error));
    return what;
}

// Why the folder cannot hold states, or nothing when it can (or is not there:
// *exists tells).
std::string folder_untrusted(const std::string& folder, bool* exists) {
    struct stat info {};
    *exists = false;
    // lstat looks at a link itself, so a link to a folder fails the S_ISDIR test below.
    if (::lstat(folder.c_str(), &info) != 0) {
        // A folder not there yet is no fault: the reason stays empty and *exists stays false.
        return errno == ENOENT ? std::string() : with_reason("cannot look at " + folder, errno);
    }
    *exists = true;
    if (!S_ISDIR(info.st_mode)) return folder + " is not a folder";
    if (info.st_uid != ::geteuid()) return folder + " belongs to another user";
    if ((info.st_mode & S_IWOTH) != 0) return folder + " can be changed by other users";
    return {};
}

bool trusted_state(int dir_fd, const char* name, struct stat* info) {
    // Looked up relative to the open folder, so the answer is about the folder being listed even
    // if its path changes meanwhile.
    return ::fstatat(dir_fd, name, info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info->st_mode) &&
           info->st_nlink == 1 && info->st_uid == ::geteuid();
}

// The states in the folder, newest first; stale temporaries of a killed run
// that was keeping one are removed on the way. False with *error when the
// folder cannot be read.
bool list_states(const std::string& folder, std::vector<KeptState>* found, std::string* error) {
    std::vector<KeptState>& states = *found;
    states.clear();
    const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir_fd < 0) {
        *error = with_reason("cannot read the folder " + folder, errno);
        return false;
    }
    // On success the stream owns dir_fd and closedir closes it; only the failure path closes it by
    // hand.
    DIR* dir = ::fdopendir(dir_fd);
    if (!dir) {
        *error = with_reason("cannot read the folder " + folder, errno);
        ::close(dir_fd);
        return false;
    }
    std::vector<std::string> temporaries_of;
    while (const dirent* entry = ::readdir(dir)) {
        std::uint64_t number = 0;
        if (parse_state_name(entry->d_name, &number)) {
            struct stat info {};
            if (!trusted_state(dir_fd, entry->d_name, &info)) continue;
            states.push_back({folder + "/" + entry->d_name, number, info.st_mtime,
                              static_cast<std::uint64_t>(info.st_size)});
        } else if (const char* tmp = std::strstr(entry->d_name, ".tmp-")) {
            // Keeps the part before ".tmp-", the name of the state that was being written.
            temporaries_of.emplace_back(entry->d_name, tmp);
        }
    }
    ::closedir(dir);
    // Sorting brings equal names together for unique, so several temporaries of one state lead to
    // one cleanup call.
    std::sort(temporaries_of.begin(), temporaries_of.end());
    temporaries_of.erase(std::unique(temporaries_of.begin(), temporaries_of.end()),
                         temporaries_of.end());
    // Runs after the directory stream is closed, so no entry is removed while the folder is still
    // being walked.
    for (const std::string& base : temporaries_of) {
        platform::remove_stale_temporaries(folder + "/" + base);
    }
    // Ordered by number and not by time, so a clock set back cannot make an old state look newest.
    std::sort(states.begin(), states.end(),
              [](const KeptState& a, const KeptState& b) { return a.number > b.number; });
    return true;
}

}  // namespace

std::string history_folder(const std::string& save_path) {
    return save_path + ".history";
}

std::vector<KeptState> kept_states(const std::string& save_path, std::string* error) {
    const std::string folder = history_folder(save_path);
    bool exists = false;
    const std::string why = folder_untrusted(folder, &exists);
    if (!why.empty()) {
        if (error) *error = why;
        return {};
    }
    std::vector<KeptState> states;
    std::string why_not;
    // A missing folder gives an empty list and leaves *error untouched.
    if (exists && !list_states(folder, &states, &why_not) && error) *error = why_not;
    return states;
}

bool read_kept_state(const KeptState& state, std::vector<std::uint8_t>* bytes, std::string* error) {
    // O_NONBLOCK keeps the open from waiting when the name belongs to a pipe; the fstat below then
    // turns it down.
    const int fd = ::open(state.path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = with_reason("cannot open " + state.path, errno);
        return false;
    }
    struct stat info {};
    bool read_whole = false;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1) {
        // Sized from the opened file, not from state.size, which dates from the listing.
        bytes->assign(static_cast<std::size_t>(info.st_size), 0);
        read_whole = platform::read_all(fd, bytes->data(), bytes->size());
    }
    // Taken before close, which may change errno.
    const int reason = errno;
    ::close(fd);
    if (!read_whole) *error = with_reason("cannot read " + state.path, reason);
    return read_whole;
}

KeepResult keep_state(const std::string& save_path, std::span<const std::uint8_t> bytes,
                      std::string* error) {
    const std::string folder = history_folder(save_path);
    bool exists = false;
    std::string why = folder_untrusted(folder, &exists);
    if (!why.empty()) {
        *error = why;
        return KeepResult::kFailed;
    }
    if (!exists) {
        // Others may read the states as they may read the save, never change them.
        if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
            *error = with_reason("cannot make the folder " + folder, errno);
            return KeepResult::kFailed;
        }
        // Checked again because EEXIST passes above: what is there now may have been made by
        // someone else.
        why = folder_untrusted(folder, &exists);
        if (!why.empty()) {
            *error = why;
            return KeepResult::kFailed;
        }
    }
    std::vector<KeptState> states;
    if (!list_states(folder, &states, error)) return KeepResult::kFailed;
    if (!states.empty()) {
        std::vector<std::uint8_t> newest;
        std::string ignored;
        // Sizes are compared first, so a differing one saves the read. A newest state that cannot
        // be read counts as different, and the bytes are kept anew.
        if (states.front().size == bytes.size() &&
            read_kept_state(states.front(), &newest, &ignored) &&
            std::equal(newest.begin(), newest.end(), bytes.begin(), bytes.end())) {
            return KeepResult::kAlreadyKept;
        }
    }
    // One above the highest number present, so gaps are not filled: after 42 comes 43.
    const std::uint64_t number = states.empty() ? 1 : states.front().number + 1;
    const std::string path = folder + "/" + state_name(number, std::time(nullptr));
    // Takes write permission from group and others: 0664 becomes 0644.
    const mode_t mode = platform::default_file_mode() & ~static_cast<mode_t>(S_IWGRP | S_IWOTH);
    const platform::ReplaceResult written = platform::replace_file(path, mode, bytes);
    if (!written) {
        *error = with_reason("cannot keep the state in " + path, written.error);
        return KeepResult::kFailed;
    }
    // Put in front so that the new state counts towards the bounds below.
    states.insert(states.begin(), {path, number, std::time(nullptr), bytes.size()});
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < states.size(); ++i) {
        // The total runs from the newest down and still counts dropped states, so once it passes
        // kKeptBytes all older ones go too. With 30 states of 2,000,000 bytes it reaches
        // 52,000,000 at index 25, and 25 to 29 are dropped.
        total += states[i].size;
        if (i < kKeptAtLeast) continue;
        // A failed unlink does not turn the result into a failure; the file is listed again, and
        // tried again, when a later state is kept.
        if (i >= kKeptAtMost || total > kKeptBytes) ::unlink(states[i].path.c_str());
    }
    return KeepResult::kKept;
}

}  // namespace vd
