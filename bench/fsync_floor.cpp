// The least a batch run that changes a save file must do to keep it safe, as a
// yardstick for bench/batch_mode.sh: the whole file copied beside it and
// synced, the directory synced so that the copy's name is on the disk, and the
// six records written back and synced. A process of its own, like veldrin.
//   fsync_floor SAVE.DBS
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kPartyBytes = 6 * 584;

int fail(const std::string& what) {
    std::perror(what.c_str());
    return 1;
}

bool write_all(int fd, const char* data, std::size_t size, off_t at) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, at);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
        at += n;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fsync_floor SAVE.DBS\n");
        return 2;
    }
    const std::string path = argv[1];
    const int save = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (save < 0) return fail(path);
    std::vector<char> bytes;
    char buffer[64 * 1024];
    for (ssize_t n; (n = ::read(save, buffer, sizeof buffer)) > 0;) {
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    if (bytes.size() < kPartyBytes) return fail(path + " is too short");

    const std::string copy = path + ".BAK";
    const int backup = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (backup < 0 || !write_all(backup, bytes.data(), bytes.size(), 0) || ::fsync(backup) != 0 ||
        ::close(backup) != 0) {
        return fail(copy);
    }
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int directory = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0 || ::fsync(directory) != 0 || ::close(directory) != 0) return fail(dir);

    const off_t records = static_cast<off_t>(bytes.size() - kPartyBytes);
    if (!write_all(save, bytes.data() + records, kPartyBytes, records) || ::fsync(save) != 0 ||
        ::close(save) != 0) {
        return fail(path);
    }
    return 0;
}
