/*
 * Gives the fuzz targets a private directory to work in, a scripted keyboard, a captured standard
 * output and the checks that end a failed run. A target clears the scratch directory, writes its
 * input files, attaches its keys and runs the program, then compares the files with what it put
 * there. Much of the state belongs to the process and outlives a single input: the current
 * directory, the redirected standard output, the cached samples, the console and the screen
 * colours. That is why the clearing and resetting calls must come before each run, or one input's
 * result would depend on those before it.
 */
#include "fuzz/fuzz_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "editor/screen_settings.h"
#include "model/character_record.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "platform/video_memory.h"

#ifndef VELDRIN_FUZZ_SAMPLE_DIR
#error "VELDRIN_FUZZ_SAMPLE_DIR must name the sample game folder"
#endif

namespace fuzz {

namespace {

// The extended keys the screens know, and a few they do not.
constexpr int kExtendedKeys[32] = {
    key::kF1,           key::kF2,      key::kF3,       key::kF4,   key::kF5,   key::kF6,
    key::kF7,           key::kF8,      key::kF9,       key::kF10,  key::kHome, key::kUp,
    key::kPgUp,         key::kLeft,    key::kRight,    key::kEnd,  key::kDown, key::kPgDn,
    key::kIns,          key::kDel,     key::kUp,       key::kDown, key::kLeft, key::kRight,
    key::kEnter,        key::kEsc,     key::kShiftTab, key::kF11,  key::kF12,  key::kHome,
    key::extended(255), key::kExtended};

// Stays -1 until the first begin_capture; from then on it holds the capture file open for the rest
// of the process.
int capture_fd = -1;

class FuzzDisplay : public platform::HeadlessDisplay {
  public:
    explicit FuzzDisplay(std::vector<int> keys) : HeadlessDisplay(std::move(keys)) {}
    // Code that polls before reading goes on to the read even when the list is used up, instead of
    // waiting on an idle keyboard.
    bool key_ready() override { return true; }
};

}  // namespace

bool verbose() {
    static const bool on = std::getenv("VELDRIN_FUZZ_VERBOSE") != nullptr;
    return on;
}

void tell(const char* what, int status, const std::string& output) {
    if (!verbose()) return;
    std::fprintf(stderr, "--- %s, status %d, output:\n%s\n---\n", what, status, output.c_str());
}

// Does not return, so callers go on without a further test of what they checked. Standard output
// is flushed first because abort need not write out buffered text.
void fail(const char* format, ...) {
    std::fflush(stdout);
    std::fputs("\n*** FUZZ CHECK FAILED: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputs("\n", stderr);
    std::fflush(stderr);
    std::abort();
}

// The first call makes the directory and moves the process into it; later calls return the same
// path. Relative file names land in the scratch directory only after that first call.
const fs::path& scratch() {
    static const fs::path dir = [] {
        std::string pattern = (fs::temp_directory_path() / "veldrin-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) fail("cannot make a scratch directory");
        fs::current_path(pattern);
        return fs::path(pattern);
    }();
    return dir;
}

// The scratch files are handled with the system's calls: every input clears,
// writes and reads them, and the streams' own set-up would cost more than the
// files do.
void clear_scratch() {
    const fs::path& dir = scratch();
    // A run may have moved the process elsewhere, so the current directory is set again for every
    // input.
    fs::current_path(dir);
    DIR* d = ::opendir(dir.c_str());
    if (!d) fail("cannot read %s", dir.c_str());
    std::vector<std::string> folders;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        // With flags 0 this removes files but not directories. Whatever it could not remove is
        // kept for the second pass, after the directory has been read to its end.
        if (::unlinkat(::dirfd(d), name.c_str(), 0) != 0) folders.push_back(name);
    }
    ::closedir(d);
    for (const std::string& name : folders) {
        const fs::path entry = dir / name;
        std::error_code error;
        // Without owner rights on a folder its entries could not be listed or deleted. Errors here
        // are passed over, since remove_all below sets the error afresh and that result decides.
        fs::permissions(entry, fs::perms::owner_all, fs::perm_options::add, error);
        for (const auto& inner : fs::recursive_directory_iterator(entry, error)) {
            fs::permissions(inner.path(), fs::perms::owner_all, fs::perm_options::add, error);
        }
        fs::remove_all(entry, error);
        if (error) fail("cannot clear %s: %s", entry.c_str(), error.message().c_str());
    }
}

void write_file(const fs::path& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail("cannot write %s", path.c_str());
    std::size_t done = 0;
    // A write may take fewer bytes than asked, so the rest is offered again. Empty content skips
    // the loop and still leaves an empty file, made or truncated by the open.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) fail("cannot write %s", path.c_str());
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

void write_file(const fs::path& path, const Bytes& bytes) {
    write_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Bytes read_file(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) fail("cannot read %s", path.c_str());
    // The size is fixed here: a file that shrinks during the read gives 0 bytes and fails.
    Bytes bytes(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) fail("cannot read %s", path.c_str());
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return bytes;
}

Snapshot snapshot() {
    Snapshot files;
    DIR* d = ::opendir(scratch().c_str());
    if (!d) fail("cannot read %s", scratch().c_str());
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat info {};
        if (::fstatat(::dirfd(d), name.c_str(), &info, 0) == 0 && S_ISREG(info.st_mode)) {
            files[name] = read_file(scratch() / name);
        } else {
            // Only the top level is listed. The trailing slash marks an entry that is not a
            // regular file, and its contents are not recorded.
            files[name + "/"] = {};
        }
    }
    ::closedir(d);
    return files;
}

// The count includes the two dot entries and the descriptor of this listing: with descriptors 0, 1
// and 2 open it gives 6. Only the difference between two calls is meaningful.
int open_descriptors() {
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir)) ++count;
        ::closedir(dir);
    }
    return count;
}

Bytes sample_file(const char* name) {
    static std::map<std::string, Bytes> cache;
    auto found = cache.find(name);
    if (found == cache.end()) {
        const fs::path path = fs::path(VELDRIN_FUZZ_SAMPLE_DIR) / name;
        if (!fs::exists(path)) fail("no sample file %s: build the sample game first", path.c_str());
        found = cache.emplace(name, read_file(path)).first;
    }
    return found->second;
}

void feed_stdin(std::string_view bytes) {
    // The process number keeps parallel fuzzers apart, and the place outside the scratch directory
    // keeps this file out of snapshots.
    const fs::path path =
        fs::temp_directory_path() / ("veldrin-fuzz-stdin-" + std::to_string(::getpid()));
    write_file(path, bytes);
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0 || ::dup2(fd, STDIN_FILENO) < 0) fail("cannot feed standard input");
    ::close(fd);
    ::unlink(path.c_str());
}

void begin_capture() {
    std::fflush(stdout);
    if (capture_fd < 0) {
        std::FILE* file = std::tmpfile();
        if (!file) fail("cannot make a file for standard output");
        // The duplicate keeps the unnamed temporary file alive once fclose has closed the stream's
        // own descriptor.
        capture_fd = ::dup(::fileno(file));
        std::fclose(file);
        if (capture_fd < 0 || ::dup2(capture_fd, STDOUT_FILENO) < 0) {
            fail("cannot capture standard output");
        }
    }
    // Both steps are needed: truncating does not move the offset, and writing on from the old one
    // would leave a gap of zero bytes at the front.
    if (::ftruncate(STDOUT_FILENO, 0) != 0 || ::lseek(STDOUT_FILENO, 0, SEEK_SET) != 0) {
        fail("cannot rewind the captured standard output");
    }
    std::clearerr(stdout);
}

std::string end_capture() {
    // Text still in the stream's buffer would be missing from the size taken next. Standard output
    // stays redirected afterwards.
    std::fflush(stdout);
    const off_t size = ::lseek(STDOUT_FILENO, 0, SEEK_END);
    std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0 && ::pread(STDOUT_FILENO, text.data(), text.size(), 0) != size) {
        fail("cannot read the captured standard output");
    }
    return text;
}

// Cuts at the first two line ends only: "ab\ncd\nef\ng" gives "ab", "cd" and "ef\ng". Parts that
// the input does not reach stay empty.
Parts split_input(const std::uint8_t* data, std::size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    Parts parts;
    const std::size_t first_end = all.find('\n');
    if (first_end == std::string_view::npos) {
        parts.first = std::string(all);
        return parts;
    }
    parts.first = std::string(all.substr(0, first_end));
    const std::string_view after_first = all.substr(first_end + 1);
    const std::size_t second_end = after_first.find('\n');
    if (second_end == std::string_view::npos) {
        parts.second = std::string(after_first);
        return parts;
    }
    parts.second = std::string(after_first.substr(0, second_end));
    parts.rest = after_first.substr(second_end + 1);
    return parts;
}

// Only the space separates, and runs of spaces make no empty words; tabs and quotes stay in the
// word.
std::vector<std::string> split_words(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
        if (c == ' ') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

int key_from_byte(std::uint8_t byte) {
    // The terminal delivers a NUL byte as Ctrl-@ (0 and 3 on the PC).
    if (byte == 0) return key::kExtended + 3;
    // The 32 byte values match the table's 32 entries: 0x80 gives F1, while 0x8B and 0x94 both
    // give Up. Reordering the table changes what stored inputs do.
    if (byte >= 0x80 && byte < 0xA0) return kExtendedKeys[byte - 0x80];
    return byte;
}

void attach_keys(std::vector<int> keys) {
    platform::video().clear();
    con::reset();
    con::attach_display(std::make_unique<FuzzDisplay>(std::move(keys)));
}

void reset_program_state() {
    con::detach_display();
    con::reset();
    vd::screen_colours = vd::kDefaultScreenColours;
}

void expect_same_outside(const Bytes& before, const Bytes& after, const std::vector<Range>& ranges,
                         const std::string& what) {
    // Lengths must match even where changes are allowed, and the loop below relies on it to index
    // both.
    if (before.size() != after.size()) {
        fail("%s changed its length from %zu to %zu bytes", what.c_str(), before.size(),
             after.size());
    }
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i] == after[i]) continue;
        bool allowed = false;
        // The end is exclusive: {10, 12} allows bytes 10 and 11. Ranges may overlap, and an empty
        // list demands identical files.
        for (const Range& r : ranges) allowed = allowed || (i >= r.begin && i < r.end);
        if (!allowed) {
            fail("%s: byte %zu (%zu before the end) changed from %u to %u", what.c_str(), i,
                 before.size() - i, before[i], after[i]);
        }
    }
}

}  // namespace fuzz
