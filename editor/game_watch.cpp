/*
 * Notices when the save file on disk comes to differ from the bytes the session holds, and when it
 * is gone. woke() rereads the file once the watch says a look is due and keeps the outcome in
 * saved_, saved_bytes_ and missing_, from which before_present() paints the notice. taken() clears
 * a noticed save, whereas missing_ is cleared by a later look that does not find the file gone.
 */
#include "editor/game_watch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "model/printable_text.h"
#include "platform/file_replace.h"
#include "platform/regular_file.h"
#include "platform/video_memory.h"

namespace vd {

namespace {

constexpr int kNoticeRow = 25;
constexpr std::uint8_t kNoticeColour = 0x4F;  // bright white on red

// The file's bytes by its name, as the game left them; nothing when it is not
// there. A FIFO or a device under the name is not waited on.
std::optional<std::vector<std::uint8_t>> bytes_by_name(const std::string& path, bool* missing) {
    bool not_regular = false;
    struct stat info {};
    // errno is examined straight after this call, before another call can overwrite it.
    const int fd = platform::open_regular_descriptor(path, "rb", &not_regular, &info);
    *missing = fd < 0 && !not_regular && errno == ENOENT;
    if (fd < 0) return std::nullopt;
    std::optional<std::vector<std::uint8_t>> bytes(std::in_place,
                                                   static_cast<std::size_t>(info.st_size));
    // A failed read gives no bytes at all, so that woke() cannot take a partly filled buffer for a
    // new save.
    if (!platform::read_all(fd, bytes->data(), bytes->size())) bytes.reset();
    ::close(fd);
    return bytes;
}

}  // namespace

std::string clock_time(std::time_t t) {
    std::tm local{};
    // HH:MM:SS needs 9 bytes with its terminator. The text stays empty when the local time cannot
    // be worked out.
    char text[16] = "";
    if (localtime_r(&t, &local)) std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

GameWatch::GameWatch(const SaveSession& session) : session_(session), watch_(session.path) {}

int GameWatch::timeout_ms() const {
    return watch_.timeout_ms(platform::monotonic_ms());
}

// True for a newly noticed save, for the file going missing and for its coming back; finding the
// same state again gives false.
bool GameWatch::woke() {
    const std::int64_t now = platform::monotonic_ms();
    watch_.take_events(now);
    if (!watch_.due(now)) return false;
    bool gone = false;
    const std::optional<std::vector<std::uint8_t>> bytes = bytes_by_name(session_.path, &gone);
    if (gone) {
        if (missing_) return false;
        missing_ = true;
        return true;
    }
    const bool was_missing = missing_;
    missing_ = false;
    if (!bytes || *bytes == session_.contents()) {
        // Back as it was, or this session's own write: nothing to take.
        if (saved_ && bytes) saved_ = false;
        return was_missing;
    }
    // The same bytes seen again keep their first time: a save noticed at 21:14:03 and looked at a
    // minute later still says 21:14:03. Other bytes replace both the copy and the time.
    if (saved_ && *bytes == saved_bytes_) return was_missing;
    saved_ = true;
    saved_bytes_ = *bytes;
    saved_at_ = std::time(nullptr);
    return true;
}

void GameWatch::before_present() {
    if (draw_notices_ && (saved_ || missing_)) draw_notice();
}

void GameWatch::taken() {
    saved_ = false;
    saved_bytes_.clear();
}

std::string GameWatch::saved_words() const {
    return "The game saved " +
           printable(session_.save_file_name.empty() ? session_.path : session_.save_file_name) +
           " at " + clock_time(saved_at_);
}

void GameWatch::draw_notice() const {
    // A missing file takes precedence when a save was noticed as well.
    const std::string text = missing_ ? " " + printable(session_.path) +
                                            " is gone: nothing is written until it is back. "
                                      : " " + saved_words() + "; Esc asks about your changes. ";
    platform::VideoMemory& vm = platform::video();
    const int page = vm.displayed_page;
    const std::size_t shown = std::min<std::size_t>(text.size(), platform::VideoMemory::kColumns);
    for (int column = 0; column < platform::VideoMemory::kColumns; ++column) {
        // Cell rows count from 0, so row 25 is cell row 24. Text longer than the row is cut, and
        // shorter text is padded with blanks to colour the row to its end.
        std::uint8_t* cell = vm.cell(page, column, kNoticeRow - 1);
        cell[0] = static_cast<std::size_t>(column) < shown ? static_cast<std::uint8_t>(text[column])
                                                           : ' ';
        cell[1] = kNoticeColour;
    }
}

}  // namespace vd
