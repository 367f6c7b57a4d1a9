/*
 * Loads input for inspection from a named file or from standard input. inspect_input() picks the
 * route: a name standing for the stream is read whole into memory and inspected as bytes, any
 * other goes through the DOS name lookup to inspect_file(). A process-wide flag lets the stream be
 * consumed once, so a second input naming it is refused.
 */
#include "commands/input_file.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos_files.h"

namespace vd {

namespace {

// Far above any save file or export: what lies beyond is no game data, and
// an endless stream must not take the machine's memory.
constexpr std::size_t kLongestInput = 64u << 20;

bool standard_input_taken = false;

}  // namespace

bool names_standard_input(const std::string& name) {
    if (name == kStandardStream) return true;
    struct stat named {
    }, input{};
    // Matching device and inode catches names such as /dev/stdin with a pipe behind them. A
    // redirected regular file gives false and is opened by its name.
    return ::stat(name.c_str(), &named) == 0 && ::fstat(STDIN_FILENO, &input) == 0 &&
           !S_ISREG(input.st_mode) && named.st_dev == input.st_dev && named.st_ino == input.st_ino;
}

bool read_standard_input(std::vector<std::uint8_t>* bytes, std::string* error) {
    if (standard_input_taken) {
        *error = "standard input can be read once only: give the other input as a file";
        return false;
    }
    // Set before the first read, so a failed or oversized read uses up the one chance too.
    standard_input_taken = true;
    bytes->clear();
    std::uint8_t buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // A pipe some parent left non-blocking: wait for it as for any other.
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd input{STDIN_FILENO, POLLIN, 0};
            // Any other poll() failure falls through, and the message below reports its errno.
            if (::poll(&input, 1, -1) >= 0 || errno == EINTR) continue;
        }
        if (got < 0) {
            *error = std::string("Cannot read standard input: ") + std::strerror(errno);
            return false;
        }
        if (got == 0) return true;
        // Checked before the append, so *bytes never outgrows the limit; exactly 64 MiB still
        // passes.
        if (bytes->size() + static_cast<std::size_t>(got) > kLongestInput) {
            *error = "standard input holds more than " + std::to_string(kLongestInput >> 20) +
                     " MiB: no save file, character file or export is that long";
            return false;
        }
        bytes->insert(bytes->end(), buffer, buffer + got);
    }
}

bool inspect_input(const std::string& name, InspectedFile* file, std::string* error) {
    if (!names_standard_input(name))
        return inspect_file(platform::find_dos_name(name), file, error);
    std::vector<std::uint8_t> bytes;
    if (!read_standard_input(&bytes, error)) return false;
    if (bytes.empty()) {
        *error = "standard input is empty: pipe a save file, a character file or an export into it";
        return false;
    }
    return inspect_bytes(name, std::move(bytes), file, error);
}

}  // namespace vd
