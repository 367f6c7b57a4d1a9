/*
 * Lays item records out as a zero-filled image in memory and puts such an image on disk by
 * replacing the target file. The two functions share no state: the caller builds the bytes first,
 * then passes them on.
 */
#include "tools/make_scenario/scenario_database.h"

#include <algorithm>
#include <cstring>

#include "platform/file_replace.h"

namespace vd {

std::vector<std::uint8_t> build_scenario_database(std::span<const ScenarioItemRecord> records) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kItemAreaEnd), 0);
    // Surplus records are dropped, because copying them would run past the item area and the end
    // of the buffer.
    const std::size_t count = std::min(records.size(), static_cast<std::size_t>(kItemCount));
    for (std::size_t n = 0; n < count; ++n) {
        std::copy(records[n].begin(), records[n].end(),
                  bytes.begin() + kItemAreaStart + static_cast<long>(n * kItemRecordSize));
    }
    return bytes;
}

bool write_file_atomically(const std::string& path, std::span<const std::uint8_t> bytes,
                           std::string& error) {
    const platform::ReplaceResult result =
        platform::replace_file(path, platform::default_file_mode(), bytes);
    if (result) return true;
    // The step that failed picks the wording; the last case covers whatever is neither create nor
    // write.
    const char* what = result.failed == platform::ReplaceStep::create  ? "cannot create "
                       : result.failed == platform::ReplaceStep::write ? "cannot write "
                                                                       : "cannot replace ";
    error = what + path + ": " + std::strerror(result.error);
    return false;
}

}  // namespace vd
