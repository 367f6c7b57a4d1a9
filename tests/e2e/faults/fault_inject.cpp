// Preloaded into a veldrin run: counts the system calls that touch the game's
// folder and makes one of them fail, come up short, or kill the process, so
// that a test can walk every call of a write path.
//
// Environment (all optional; without VD_FAULT_DIR nothing is counted):
//   VD_FAULT_DIR    the game's folder (absolute); relative names count as inside it
//   VD_FAULT_TRACE  a file outside the folder: one line "N<TAB>call<TAB>name" per counted call
//   VD_FAULT_AT     the number of the call to hit (1 = the first counted call)
//   VD_FAULT_KIND   eio, enospc, eacces, short (half of a write, the rest left to the
//                   caller), kill_before, kill_after, kill_half (half of a write, then killed)
//   VD_FAULT_PAUSE  a file outside the folder: before call VD_FAULT_AT it is made, and
//                   the call waits until the test removes it (for races)
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

namespace {

// Bounds the descriptor tables in State. A descriptor numbered 4096 or more is never marked as in
// the folder, so its calls go straight through, uncounted.
constexpr int kMaxFd = 4096;

// Kept in a single global whose initialisers are all constants, so it is usable even when a
// wrapped call arrives before the program's own constructors have run.
struct State {
    bool ready = false;
    bool counting = false;
    char dir[4096] = {};
    size_t dir_length = 0;
    // Counting starts at 1, so 0 matches no call and the run is only traced.
    long at = 0;
    char kind[32] = {};
    char trace[4096] = {};
    char pause[4096] = {};
    long calls = 0;
    bool in_folder[kMaxFd] = {};
    char names[kMaxFd][128] = {};  // what each descriptor of the folder was opened as
    bool busy = false;             // our own calls are not counted
};

State state;

// RTLD_NEXT looks past this library for the next definition of the name; a plain call would come
// back into the wrapper and recurse. The result is null when there is no further definition, which
// fcntl_call relies on.
template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// An unset variable leaves the zeroed buffer alone, and an empty string then reads as "off".
// Longer values are cut to fit, with the terminator kept.
void copy_env(char* to, size_t size, const char* name) {
    const char* value = getenv(name);
    if (value) snprintf(to, size, "%s", value);
}

// Runs from the first wrapped call and reads the environment once; later changes to the variables
// have no effect. Each path that needs dir or counting calls this first.
void set_up() {
    if (state.ready) return;
    state.ready = true;
    copy_env(state.dir, sizeof state.dir, "VD_FAULT_DIR");
    state.dir_length = strlen(state.dir);
    state.counting = state.dir_length > 0;
    const char* at = getenv("VD_FAULT_AT");
    state.at = at ? atol(at) : 0;
    copy_env(state.kind, sizeof state.kind, "VD_FAULT_KIND");
    copy_env(state.trace, sizeof state.trace, "VD_FAULT_TRACE");
    copy_env(state.pause, sizeof state.pause, "VD_FAULT_PAUSE");
}

// Compares text only: links and ".." are not resolved, and the folder must be given without a
// trailing slash. The character after the prefix has to end a path component: with dir
// "/tmp/game", "/tmp/game/SAVE.DBS" is inside but "/tmp/game2/SAVE.DBS" is not.
bool path_in_folder(const char* path) {
    if (!path) return false;
    if (path[0] != '/') return true;
    return strncmp(path, state.dir, state.dir_length) == 0 &&
           (path[state.dir_length] == '/' || path[state.dir_length] == '\0');
}

bool fd_in_folder(int fd) {
    return fd >= 0 && fd < kMaxFd && state.in_folder[fd];
}

// Also called for files outside the folder, so that a reused descriptor number loses the mark and
// name of its previous file. A failed open (-1) is ignored, and names are cut to 127 characters.
void note_fd(int fd, bool inside, const char* name = "") {
    if (fd < 0 || fd >= kMaxFd) return;
    state.in_folder[fd] = inside;
    snprintf(state.names[fd], sizeof state.names[fd], "%s", inside && name ? name : "");
}

const char* name_of(int fd) {
    return fd >= 0 && fd < kMaxFd ? state.names[fd] : "";
}

// Opens, appends and closes for each line, before the fault is applied, so the call that kills the
// process is already in the trace.
void write_trace(long n, const char* call, const char* name) {
    if (!state.trace[0]) return;
    state.busy = true;
    auto real_open = real<int (*)(const char*, int, ...)>("open");
    auto real_write = real<ssize_t (*)(int, const void*, size_t)>("write");
    auto real_close = real<int (*)(int)>("close");
    const int fd = real_open(state.trace, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) {
        char line[4400];
        const int size = snprintf(line, sizeof line, "%ld\t%s\t%s\n", n, call, name ? name : "");
        if (size > 0) real_write(fd, line, static_cast<size_t>(size));
        real_close(fd);
    }
    state.busy = false;
}

// Creating the file tells the test that the call has been reached; its removal lets the call go
// on. The wait is bounded: 20000 naps of 1 ms, so after some 20 seconds the call goes ahead even
// if the file is still there.
void wait_while_paused() {
    state.busy = true;
    auto real_open = real<int (*)(const char*, int, ...)>("open");
    auto real_close = real<int (*)(int)>("close");
    const int fd = real_open(state.pause, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) real_close(fd);
    struct stat info {};
    const timespec nap{0, 1000000};
    for (int i = 0; i < 20000 && stat(state.pause, &info) == 0; ++i) nanosleep(&nap, nullptr);
    state.busy = false;
}

// What to do with the call just counted.
enum class Action { none, fail, shorten, kill_before, kill_after, kill_half };

// Numbers the call, traces it and decides its fate. Only one call is hit: with VD_FAULT_AT=3,
// calls 1, 2, 4 and later return none. The caller must pass *error as 0, because a non-zero value
// there is what selects fail.
Action count(const char* call, const char* name, int* error) {
    set_up();
    if (!state.counting || state.busy) return Action::none;
    const long n = ++state.calls;
    write_trace(n, call, name);
    if (n != state.at) return Action::none;
    // A pause takes precedence over VD_FAULT_KIND: the call is held up, then runs unharmed.
    if (state.pause[0]) {
        wait_while_paused();
        return Action::none;
    }
    const char* k = state.kind;
    if (strcmp(k, "eio") == 0) *error = EIO;
    if (strcmp(k, "enospc") == 0) *error = ENOSPC;
    if (strcmp(k, "eacces") == 0) *error = EACCES;
    if (*error) return Action::fail;
    if (strcmp(k, "short") == 0) return Action::shorten;
    if (strcmp(k, "kill_before") == 0) return Action::kill_before;
    if (strcmp(k, "kill_after") == 0) return Action::kill_after;
    if (strcmp(k, "kill_half") == 0) return Action::kill_half;
    return Action::none;
}

// SIGKILL cannot be caught, so no destructor runs and no buffer is flushed, as in a sudden death.
// 137 is 128 + 9, the status a shell reports for that signal.
[[noreturn]] void die() {
    raise(SIGKILL);
    _exit(137);
}

// A call that takes a name: counted when the name lies in the folder.
template <typename Call>
auto on_path(const char* call, const char* name, Call&& go) -> decltype(go()) {
    // Must come before path_in_folder, which compares against the folder read here.
    set_up();
    if (!path_in_folder(name) || state.busy || !state.counting) return go();
    int error = 0;
    const Action action = count(call, name, &error);
    // The real call is never made, so the disk stays as it was and the caller sees just -1 and
    // errno.
    if (action == Action::fail) {
        errno = error;
        return static_cast<decltype(go())>(-1);
    }
    if (action == Action::kill_before) die();
    auto result = go();
    // A call on a name has no half, so kill_half acts here like kill_after; short lets the call
    // run whole.
    if (action == Action::kill_after || action == Action::kill_half) die();
    return result;
}

// Takes the name after the call has run. For mkstemp the template has been filled in by then, so
// later calls on the descriptor are traced under the final name, while the mkstemp line itself
// shows the template.
int opened(int fd, const char* name) {
    note_fd(fd, path_in_folder(name), name);
    return fd;
}

// A call on a descriptor of a file in the folder.
template <typename Call>
auto on_fd(const char* call, int fd, Call&& go) -> decltype(go()) {
    // Neither short nor kill_half changes a call that goes through here; it runs whole and the
    // process lives on.
    set_up();
    if (!fd_in_folder(fd) || state.busy || !state.counting) return go();
    int error = 0;
    const Action action = count(call, name_of(fd), &error);
    if (action == Action::fail) {
        errno = error;
        return static_cast<decltype(go())>(-1);
    }
    if (action == Action::kill_before) die();
    auto result = go();
    if (action == Action::kill_after) die();
    return result;
}

// Writes: the fault may also cut the write in half.
template <typename Call>
ssize_t on_write(const char* call, int fd, size_t size, Call&& go) {
    // The operation takes the byte count as a parameter, so that the same lambda can do the full
    // write or a part of it.
    set_up();
    if (!fd_in_folder(fd) || state.busy || !state.counting) return go(size);
    int error = 0;
    const Action action = count(call, name_of(fd), &error);
    if (action == Action::fail) {
        errno = error;
        return -1;
    }
    if (action == Action::kill_before) die();
    // Rounds down, but a single byte is written whole rather than turned into an empty write: 5
    // gives 2, 1 gives 1. After a short write the caller gets the smaller count, and its write of
    // the rest is counted as a new call.
    const size_t half = size > 1 ? size / 2 : size;
    if (action == Action::shorten) return go(half);
    if (action == Action::kill_half) {
        go(half);
        die();
    }
    const ssize_t result = go(size);
    if (action == Action::kill_after) die();
    return result;
}

// The mode may be read only when the caller passed one. O_TMPFILE shares a bit with O_DIRECTORY,
// so all its bits are compared; a plain test would take opening a directory for a call with a
// mode.
mode_t mode_argument(int flags, va_list args) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, mode_t) : 0;
}

}  // namespace

extern "C" {

int open(const char* name, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_argument(flags, args);
    va_end(args);
    static auto go = real<int (*)(const char*, int, ...)>("open");
    return opened(on_path("open", name, [&] { return go(name, flags, mode); }), name);
}

// Traced as "open" like the other variants, so the trace does not depend on which entry point the
// program was built against.
int open64(const char* name, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_argument(flags, args);
    va_end(args);
    static auto go = real<int (*)(const char*, int, ...)>("open64");
    return opened(on_path("open", name, [&] { return go(name, flags, mode); }), name);
}

// The C library's fortified headers call this form when an open has no mode argument, so none is
// passed on.
int __open_2(const char* name, int flags) {
    static auto go = real<int (*)(const char*, int, ...)>("open");
    return opened(on_path("open", name, [&] { return go(name, flags); }), name);
}

int __open64_2(const char* name, int flags) {
    static auto go = real<int (*)(const char*, int, ...)>("open64");
    return opened(on_path("open", name, [&] { return go(name, flags); }), name);
}

// A relative name counts as inside the folder whatever dirfd refers to.
int openat(int dirfd, const char* name, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_argument(flags, args);
    va_end(args);
    static auto go = real<int (*)(int, const char*, int, ...)>("openat");
    return opened(on_path("open", name, [&] { return go(dirfd, name, flags, mode); }), name);
}

int mkstemp(char* name) {
    static auto go = real<int (*)(char*)>("mkstemp");
    return opened(on_path("mkstemp", name, [&] { return go(name); }), name);
}

int mkstemp64(char* name) {
    static auto go = real<int (*)(char*)>("mkstemp64");
    return opened(on_path("mkstemp", name, [&] { return go(name); }), name);
}

// Judged by the destination alone: moving a file into the folder is counted, moving one out of it
// is not.
int rename(const char* from, const char* to) {
    static auto go = real<int (*)(const char*, const char*)>("rename");
    return on_path("rename", to, [&] { return go(from, to); });
}

int unlink(const char* name) {
    static auto go = real<int (*)(const char*)>("unlink");
    return on_path("unlink", name, [&] { return go(name); });
}

int close(int fd) {
    static auto go = real<int (*)(int)>("close");
    const int result = on_fd("close", fd, [&] { return go(fd); });
    // Cleared only after on_fd, which needs the mark and the name to count and trace the close.
    note_fd(fd, false);
    return result;
}

// The lease around the save's write: its calls are points of the walk; the
// other commands go through uncounted.
int fcntl_call(const char* real_name, int fd, int cmd, void* arg) {
    using Fcntl = int (*)(int, int, ...);
    Fcntl go = real<Fcntl>(real_name);
    // Falls back for C libraries that have no separate fcntl64.
    if (!go) go = real<Fcntl>("fcntl");
    if (cmd == F_SETSIG) return on_fd("setsig", fd, [&] { return go(fd, cmd, arg); });
    if (cmd == F_SETLEASE) {
        // The lease type travels as a small integer in the pointer-sized argument; F_UNLCK gives
        // the lease up, and other values ask for one.
        const bool taking = reinterpret_cast<long>(arg) != F_UNLCK;
        return on_fd(taking ? "lease" : "unlease", fd, [&] { return go(fd, cmd, arg); });
    }
    return go(fd, cmd, arg);
}

int fcntl(int fd, int cmd, ...) {
    va_list args;
    va_start(args, cmd);
    void* arg = va_arg(args, void*);
    va_end(args);
    return fcntl_call("fcntl", fd, cmd, arg);
}

int fcntl64(int fd, int cmd, ...) {
    va_list args;
    va_start(args, cmd);
    void* arg = va_arg(args, void*);
    va_end(args);
    return fcntl_call("fcntl64", fd, cmd, arg);
}

int fsync(int fd) {
    static auto go = real<int (*)(int)>("fsync");
    return on_fd("fsync", fd, [&] { return go(fd); });
}

int fdatasync(int fd) {
    static auto go = real<int (*)(int)>("fdatasync");
    return on_fd("fsync", fd, [&] { return go(fd); });
}

int fchmod(int fd, mode_t mode) {
    static auto go = real<int (*)(int, mode_t)>("fchmod");
    return on_fd("fchmod", fd, [&] { return go(fd, mode); });
}

int ftruncate(int fd, off_t length) {
    static auto go = real<int (*)(int, off_t)>("ftruncate");
    return on_fd("ftruncate", fd, [&] { return go(fd, length); });
}

ssize_t read(int fd, void* data, size_t size) {
    static auto go = real<ssize_t (*)(int, void*, size_t)>("read");
    return on_fd("read", fd, [&] { return go(fd, data, size); });
}

// Entry point of fortified builds. Going through read keeps it one counted call under the same
// name.
ssize_t __read_chk(int fd, void* data, size_t size, size_t /*buffer*/) {
    return read(fd, data, size);
}

ssize_t pread(int fd, void* data, size_t size, off_t offset) {
    static auto go = real<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    return on_fd("pread", fd, [&] { return go(fd, data, size, offset); });
}

// Passes the offset on as off_t, which is 64 bits wide on 64-bit Linux.
ssize_t pread64(int fd, void* data, size_t size, off_t offset) {
    return pread(fd, data, size, offset);
}

ssize_t __pread_chk(int fd, void* data, size_t size, off_t offset, size_t /*buffer*/) {
    return pread(fd, data, size, offset);
}

ssize_t __pread64_chk(int fd, void* data, size_t size, off_t offset, size_t /*buffer*/) {
    return pread(fd, data, size, offset);
}

ssize_t write(int fd, const void* data, size_t size) {
    static auto go = real<ssize_t (*)(int, const void*, size_t)>("write");
    return on_write("write", fd, size, [&](size_t n) { return go(fd, data, n); });
}

// A halved write keeps its offset: 512 bytes at 1024 become 256 bytes at 1024, with the second
// half of the range untouched.
ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    static auto go = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    return on_write("pwrite", fd, size, [&](size_t n) { return go(fd, data, n, offset); });
}

ssize_t pwrite64(int fd, const void* data, size_t size, off_t offset) {
    return pwrite(fd, data, size, offset);
}

}  // extern "C"
