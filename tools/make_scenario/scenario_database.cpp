#include "tools/make_scenario/scenario_database.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vd {

std::vector<std::uint8_t> build_scenario_database(std::span<const ScenarioItemRecord> records) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kItemAreaEnd), 0);
    const std::size_t count = std::min(records.size(), static_cast<std::size_t>(kItemCount));
    for (std::size_t n = 0; n < count; ++n) {
        std::copy(records[n].begin(), records[n].end(),
                  bytes.begin() + kItemAreaStart + static_cast<long>(n * kItemRecordSize));
    }
    return bytes;
}

bool write_file_atomically(const std::string& path, std::span<const std::uint8_t> bytes,
                           std::string& error) {
    const std::string temporary = path + ".tmp";
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out) {
        error = "cannot create " + temporary + ": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) {
        error = "cannot write " + temporary + ": " + std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot replace " + path + ": " + std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace vd
