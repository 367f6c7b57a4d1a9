#include "model/save_session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "common/scenario_file.h"
#include "model/printable_text.h"
#include "model/record_layout.h"
#include "model/save_backup.h"
#include "platform/file_replace.h"
#include "platform/program_exit.h"
#include "platform/regular_file.h"
#include "platform/write_lease.h"

namespace vd {

namespace {

constexpr std::size_t kReadOnlyTail = position_distance_from_end(kSlotCount);

// All `size` bytes at `offset`, going on after short reads and interruptions;
// false on an error (errno set) or when the file ends first (errno 0).
bool read_all_at(int fd, std::uint8_t* data, std::size_t size, std::size_t offset) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, data + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = 0;
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// Who holds the lock on the file, in words: the process and its name where
// the system tells them.
std::string lock_holder(int fd) {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    if (::fcntl(fd, F_GETLK, &probe) != 0 || probe.l_type == F_UNLCK || probe.l_pid <= 0) {
        return "another program";
    }
    std::string holder = "process " + std::to_string(probe.l_pid);
    // Its name, up to the end of the line; a process gone meanwhile has none.
    const std::string comm = "/proc/" + std::to_string(probe.l_pid) + "/comm";
    char name[64];
    const int named = ::open(comm.c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t got = named < 0 ? -1 : ::read(named, name, sizeof name);
    if (named >= 0) ::close(named);
    const std::string_view text(name, got > 0 ? static_cast<std::size_t>(got) : 0);
    const std::string_view line = text.substr(0, text.find('\n'));
    if (!line.empty()) holder += " (" + std::string(line) + ")";
    return holder;
}

// fsync, again when a signal interrupts it.
bool sync_descriptor(int fd) {
    for (;;) {
        if (::fsync(fd) == 0) return true;
        if (errno != EINTR) return false;
    }
}

constexpr const layout::Field& kNameField = layout::character_field("name");
constexpr auto kNameWidth = static_cast<std::size_t>(kNameField.width);
static_assert(std::tuple_size_v<decltype(SaveSession::slot_names)::value_type> == kNameWidth + 1);

bool name_is_bad(const std::array<char, 9>& name) {
    for (std::size_t i = 0; i < kNameWidth && name[i] != '\0'; ++i) {
        if (bad_name_char(static_cast<std::uint8_t>(name[i]))) return true;
    }
    return false;
}

}  // namespace

SaveSession::SaveSession(SaveSession&& other) noexcept {
    *this = std::move(other);
}

SaveSession& SaveSession::operator=(SaveSession&& other) noexcept {
    if (this == &other) return *this;
    if (fd_ >= 0) ::close(fd_);
    save_file_name = std::move(other.save_file_name);
    path = std::move(other.path);
    slot_empty = other.slot_empty;
    slot_names = other.slot_names;
    party_count = other.party_count;
    last_error = std::move(other.last_error);
    last_reason = std::move(other.last_reason);
    changed_on_disk = other.changed_on_disk;
    left_alone = std::move(other.left_alone);
    fd_ = std::exchange(other.fd_, -1);
    opened_for_update_ = std::exchange(other.opened_for_update_, false);
    unsynced_write_ = std::exchange(other.unsynced_write_, false);
    locked_ = std::exchange(other.locked_, false);
    tidied_ = std::exchange(other.tidied_, false);
    rereads_ = std::exchange(other.rereads_, 0);
    device_ = other.device_;
    inode_ = other.inode_;
    contents_ = std::move(other.contents_);
    contents_at_open_ = std::move(other.contents_at_open_);
    read_only_tail_ = std::move(other.read_only_tail_);
    return *this;
}

SaveSession::~SaveSession() {
    if (fd_ >= 0) ::close(fd_);
}

bool SaveSession::load_read_only_tail(const struct stat& info) {
    read_only_tail_ = ReadOnlyTail{};
    const auto length = static_cast<std::size_t>(info.st_size);
    std::vector<std::uint8_t> bytes(std::min(length, kReadOnlyTail));
    if (!read_all_at(descriptor(), bytes.data(), bytes.size(), length - bytes.size())) return false;
    read_only_tail_ = {true, static_cast<long>(length), std::move(bytes)};
    return true;
}

const std::string& SaveSession::file_label() const {
    return path.empty() ? save_file_name : path;
}

int SaveSession::descriptor() const {
    return fd_;
}

// Records why an operation failed, in words, with the file name and the
// system's reason (errno is taken before anything else can change it).
bool SaveSession::fail(const char* action, bool short_transfer) {
    const int saved_errno = errno;
    last_reason = short_transfer ? "the file ends too early" : std::strerror(saved_errno);
    last_error = std::string("Error ") + action + " " + file_label() + ": " + last_reason;
    return false;
}

bool SaveSession::require_stream() {
    if (fd_ >= 0) return true;
    last_error = "No save file is open";
    last_reason.clear();
    return false;
}

// A stream opened for reading only holds no copy of the whole file to write into.
bool SaveSession::require_update() {
    if (!require_stream()) return false;
    if (opened_for_update_) return true;
    errno = EBADF;
    return fail("writing");
}

std::string SaveSession::too_short_message(long length) const {
    return file_label() + " is only " + std::to_string(length) +
           " bytes long: too short for a saved game, which holds six characters in its last " +
           std::to_string(kPartyBytes) + " bytes";
}

// The offset `distance` bytes before the end; refuses to go before the start
// of the file, where a short file would put a record.
bool SaveSession::offset_from_end(std::size_t distance, const char* what, std::size_t* offset) {
    const long file_length = length();
    if (file_length < 0) return false;
    if (!fits_before_end(static_cast<std::size_t>(file_length), distance, what)) return false;
    *offset = static_cast<std::size_t>(file_length) - distance;
    return true;
}

bool SaveSession::fits_before_end(std::size_t file_length, std::size_t distance, const char* what) {
    if (file_length >= distance) return true;
    last_error = "The " + std::string(what) + " of " + file_label() +
                 " would lie before the start of the file (it is " + std::to_string(file_length) +
                 " bytes long)";
    last_reason.clear();
    return false;
}

// Reads and writes go straight to the descriptor at their offset: no buffer
// of the stream can hand back bytes the disk no longer holds.
bool SaveSession::read_exact(std::size_t offset, std::uint8_t* data, std::size_t size) {
    if (read_all_at(descriptor(), data, size, offset)) return true;
    return fail("reading", errno == 0);
}

// `size` bytes from `distance` bytes before the end, by the rules of offset_from_end.
// A file open for update is read from the bytes read under its lock: what a
// record is edited from is what the write is checked against.
bool SaveSession::read_from_end(std::size_t distance, const char* what, std::uint8_t* data,
                                std::size_t size) {
    if (opened_for_update_ && size <= distance) {
        if (!fits_before_end(contents_.size(), distance, what)) return false;
        const auto from = contents_.end() - static_cast<std::ptrdiff_t>(distance);
        std::copy(from, from + static_cast<std::ptrdiff_t>(size), data);
        return true;
    }
    const std::vector<std::uint8_t>& tail = read_only_tail_.bytes;
    if (read_only_tail_.loaded && distance <= tail.size() && size <= distance) {
        const auto from = tail.end() - static_cast<std::ptrdiff_t>(distance);
        std::copy(from, from + static_cast<std::ptrdiff_t>(size), data);
        return true;
    }
    std::size_t offset = 0;
    return offset_from_end(distance, what, &offset) && read_exact(offset, data, size);
}

// The whole file from its first byte.
bool SaveSession::read_whole_file(std::vector<std::uint8_t>* bytes) {
    const long file_length = length();
    if (file_length < 0) return false;
    return read_whole_file(bytes, static_cast<std::size_t>(file_length));
}

bool SaveSession::read_whole(std::vector<std::uint8_t>* bytes) {
    return require_stream() && read_whole_file(bytes);
}

bool SaveSession::read_whole_file(std::vector<std::uint8_t>* bytes, std::size_t file_length) {
    std::vector<std::uint8_t> all(file_length);
    if (!read_exact(0, all.data(), all.size())) return false;
    *bytes = std::move(all);
    return true;
}

// Puts `size` bytes of `data` `distance` bytes before the end of `bytes`.
bool SaveSession::put_before_end(std::vector<std::uint8_t>& bytes, std::size_t distance,
                                 const char* what, const std::uint8_t* data, std::size_t size) {
    if (!fits_before_end(bytes.size(), distance, what)) return false;
    std::copy(data, data + size,
              bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() - distance));
    return true;
}

// A POSIX record lock over the whole file, so that a second veldrin sees who
// holds it. Such a lock belongs to the process and goes away when any
// descriptor of the file is closed, so the editor never opens its save file a
// second time. A file system without locks is no reason to refuse the file;
// the check before every write still stands.
bool SaveSession::lock_for_update(int fd, const std::string& locked_path, bool* held) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    *held = ::fcntl(fd, F_SETLK, &lock) == 0;
    if (*held) return true;
    if (errno != EACCES && errno != EAGAIN) return true;
    last_error = locked_path + " is being changed by " + lock_holder(fd) +
                 "; leave that first, so that neither loses the other's changes";
    return false;
}

bool SaveSession::valid_slot(int slot) {
    if (slot >= 0 && slot < kSlotCount) return true;
    last_error = "There is no slot " + std::to_string(slot + 1);
    return false;
}

bool SaveSession::require_six_records() {
    const long file_length = opened_for_update_ ? static_cast<long>(contents_.size()) : length();
    if (file_length < 0) return false;
    if (static_cast<std::size_t>(file_length) >= kPartyBytes) return true;
    last_error = too_short_message(file_length);
    return false;
}

bool SaveSession::read_slot_name(int slot) {
    std::array<char, 9>& name = slot_names[slot];
    std::array<std::uint8_t, kNameWidth> bytes{};
    if (!read_from_end(slot_distance_from_end(slot) - kNameField.offset, "character record",
                       bytes.data(), bytes.size())) {
        return false;
    }
    std::copy(bytes.begin(), bytes.end(), name.begin());
    name[kNameWidth] = '\0';
    return true;
}

long SaveSession::length() {
    if (!require_stream()) return -1;
    if (read_only_tail_.loaded) return read_only_tail_.length;
    struct stat info {};
    if (::fstat(descriptor(), &info) != 0) {
        fail("looking at");
        return -1;
    }
    return static_cast<long>(info.st_size);
}

bool SaveSession::read_slot(int slot, CharacterRecord& record) {
    if (!require_stream() || !valid_slot(slot)) return false;
    CharacterRecord bytes;
    if (!read_from_end(slot_distance_from_end(slot), "character record", bytes.data(),
                       bytes.size())) {
        return false;
    }
    record = bytes;
    return true;
}

bool SaveSession::write(std::span<const std::uint8_t> wanted, std::size_t begin, std::size_t end) {
    return write_range(wanted, begin, end, nullptr);
}

bool SaveSession::write(std::vector<std::uint8_t>&& wanted, std::size_t begin, std::size_t end) {
    return write_range(wanted, begin, end, &wanted);
}

bool SaveSession::write_range(std::span<const std::uint8_t> wanted, std::size_t begin,
                              std::size_t end, std::vector<std::uint8_t>* owned) {
    changed_on_disk = false;
    last_reason.clear();
    if (!require_update()) return false;
    std::vector<std::uint8_t>& known = contents_;
    if (wanted.size() != known.size() || begin > end || end > known.size() ||
        !std::equal(known.begin(), known.begin() + static_cast<std::ptrdiff_t>(begin),
                    wanted.begin()) ||
        !std::equal(known.begin() + static_cast<std::ptrdiff_t>(end), known.end(),
                    wanted.begin() + static_cast<std::ptrdiff_t>(end))) {
        last_error = "A write to " + file_label() +
                     " was refused: it would change bytes outside its own range or"
                     " the file's length";
        return false;
    }
    const bool changes_a_byte = !std::equal(known.begin(), known.end(), wanted.begin());
    // The copy comes from the bytes this run read, and the check after it:
    // whatever saved the file while the copy was made is seen and kept.
    bool copy_holds_known = false;
    if (changes_a_byte) {
        std::string backup_error;
        if (!back_up_before_first_change(file_label(), known, &backup_error, &copy_holds_known)) {
            last_error = backup_error + ", so " + file_label() + " was not changed";
            return false;
        }
    }
    // The note of the write goes before the check, so that nothing but the
    // write itself lies between the check and the write; a write whose copy
    // was made for it needs none (note_write).
    if (changes_a_byte && !copy_holds_known) {
        std::string note_error;
        if (!note_write(file_label(), begin, wanted.subspan(begin, end - begin), &note_error)) {
            last_error = note_error + ", so " + file_label() + " was not changed";
            return false;
        }
    }
    // Under the lease the game's open waits from before the check until the
    // write is synced; where no lease can be had, the check and the write
    // still lie side by side.
    platform::WriteLease lease(descriptor());
    if (!unchanged_on_disk() || opened_meanwhile(lease)) {
        lease.release();
        // Nothing was written, so the note is of nothing.
        write_seen_through(file_label());
        // Putting back what this run read would undo the other writer's work there.
        return !changes_a_byte && changed_on_disk;
    }
    unsynced_write_ = true;
    const bool written = platform::write_all_at(descriptor(), wanted.data() + begin, end - begin,
                                                static_cast<off_t>(begin));
    if (!written || !sync_descriptor(descriptor())) {
        fail("writing");
        // Whatever part of it reached the file is our own doing, not someone
        // else's; the lease still holds the game back while it is put back.
        const std::string why = last_error;
        const std::string reason = last_reason;
        put_back_after_failed_write(begin, end);
        lease.release();
        keep_bytes_at_open();
        read_whole_file(&known);
        last_error = why;
        last_reason = reason;
        return false;
    }
    lease.release();
    unsynced_write_ = false;
    write_seen_through(file_label());
    return written_as_meant(wanted, owned);
}

// The lease was broken: another process is opening the file, most likely the
// game about to save it. Nothing is written over what it may save.
bool SaveSession::opened_meanwhile(const platform::WriteLease& lease) {
    if (!lease.broken()) return false;
    changed_on_disk = true;
    last_reason.clear();
    last_error = file_label() +
                 " was opened by the game or another program as veldrin was about to write it"
                 " (it may be saving it)";
    return true;
}

// The game honours no lock: it may save between the check and the write, or
// right after the write. Read back, the file must hold what was written; when
// it does not, the run says so instead of claiming the write, and knows the
// file as it is now. A read that fails here leaves the write as done: it was
// written and synced.
bool SaveSession::written_as_meant(std::span<const std::uint8_t> wanted,
                                   std::vector<std::uint8_t>* owned) {
    know_written(wanted, owned);
    std::vector<std::uint8_t> now;
    const std::string why = last_error;
    const std::string reason = last_reason;
    if (!read_whole_file(&now) || now.size() != wanted.size()) {
        last_error = why;
        last_reason = reason;
        return true;
    }
    // The bytes are read through the descriptor: a new file renamed over the
    // save's name since the check is seen by its name alone.
    if (std::equal(now.begin(), now.end(), wanted.begin())) return name_leads_to_opened_file();
    contents_ = std::move(now);
    changed_on_disk = true;
    last_reason.clear();
    last_error = file_label() +
                 " was saved by the game or another program in the same instant as veldrin"
                 " wrote it: it does not hold what veldrin wrote";
    return false;
}

// A write that failed may have left part of it in the file: what this run
// read goes back over its range, so that the file is again what its copy
// holds, and the note of the write goes, as a run that ends by itself leaves
// no temporary. Where even that fails the file may stay a mix of the two; the
// copy still holds what was read.
void SaveSession::put_back_after_failed_write(std::size_t begin, std::size_t end) {
    if (platform::write_all_at(descriptor(), contents_.data() + begin, end - begin,
                               static_cast<off_t>(begin)) &&
        ::fsync(descriptor()) == 0) {
        unsynced_write_ = false;
    }
    write_seen_through(file_label());
}

std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>> SaveSession::take_contents() {
    keep_bytes_at_open();
    return {std::exchange(contents_at_open_, {}), std::exchange(contents_, {})};
}

// The bytes at open stay apart from the bytes this run knows only once these
// change: a run that writes once holds two copies of the file, not three.
void SaveSession::keep_bytes_at_open() {
    if (contents_at_open_.empty()) contents_at_open_ = contents_;
}

// The bytes this run knows become `wanted`, taken over when the caller gave
// them up (`owned`, which `wanted` views), copied otherwise.
void SaveSession::know_written(std::span<const std::uint8_t> wanted,
                               std::vector<std::uint8_t>* owned) {
    if (contents_at_open_.empty()) {
        contents_at_open_ = std::move(contents_);
        contents_.clear();
        if (!owned) contents_.assign(wanted.begin(), wanted.end());
    }
    if (owned) {
        contents_ = std::move(*owned);
    } else {
        std::copy(wanted.begin(), wanted.end(), contents_.begin());
    }
}

bool SaveSession::write(std::span<const std::uint8_t> wanted) {
    if (!require_stream()) return false;
    const std::vector<std::uint8_t>& known = contents_;
    if (wanted.size() != known.size()) return write(wanted, 0, 0);
    const auto first = std::mismatch(known.begin(), known.end(), wanted.begin()).first;
    if (first == known.end()) return true;
    std::size_t end = known.size();
    while (known[end - 1] == wanted[end - 1]) --end;
    return write(wanted, static_cast<std::size_t>(first - known.begin()), end);
}

bool SaveSession::write_slot(int slot, const CharacterRecord& record) {
    if (!require_update() || !valid_slot(slot)) return false;
    std::vector<std::uint8_t> wanted = contents_;
    if (!put_before_end(wanted, slot_distance_from_end(slot), "character record", record.data(),
                        record.size())) {
        return false;
    }
    const std::size_t at = wanted.size() - slot_distance_from_end(slot);
    return write(std::move(wanted), at, at + kRecordSize);
}

bool SaveSession::write_party(
    const std::array<std::optional<CharacterRecord>, kSlotCount>& records) {
    if (!require_update()) return false;
    std::vector<std::uint8_t> wanted = contents_;
    std::size_t begin = wanted.size(), end = 0;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (!records[slot]) continue;
        if (!put_before_end(wanted, slot_distance_from_end(slot), "character record",
                            records[slot]->data(), records[slot]->size())) {
            return false;
        }
        const std::size_t at = wanted.size() - slot_distance_from_end(slot);
        begin = std::min(begin, at);
        end = std::max(end, at + kRecordSize);
    }
    if (begin >= end) return true;
    return write(std::move(wanted), begin, end);
}

int SaveSession::slot_is_empty(int slot) const {
    if (slot < 0 || slot >= kSlotCount) return 1;
    return slot_empty[slot] != 0 ? 1 : 0;
}

int bad_name_char(std::uint8_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return 0;
    if (c < 32 || c > 126) return 1;
    return std::strchr("`~=-|{}_", c) != nullptr ? 1 : 0;
}

bool SaveSession::check_names(const KeepDoubtfulName& keep_doubtful_name) {
    if (!require_stream() || !require_six_records()) return false;
    party_count = 0;
    // The last slot first: a party of n fills the last n slots.
    for (int slot = kSlotCount - 1; slot >= 0; --slot) {
        if (!read_slot_name(slot)) return false;
        const std::array<char, 9>& name = slot_names[slot];
        const bool holds_character = !name_is_bad(name) && name[0] != '\0';
        if (holds_character || keep_doubtful_name(name)) {
            slot_empty[slot] = 0;
            ++party_count;
        } else {
            slot_empty[slot] = 1;
        }
    }
    return true;
}

bool SaveSession::force_party_count() {
    if (!require_stream() || !require_six_records()) return false;
    party_count = std::min<std::int16_t>(party_count, kSlotCount);
    slot_empty.fill(1);
    for (int i = 0; i < party_count; ++i) {
        const int slot = kSlotCount - 1 - i;
        if (!read_slot_name(slot)) return false;
        slot_empty[slot] = 0;
    }
    return true;
}

OpenResult SaveSession::give_up(OpenResult result) {
    ::close(fd_);
    fd_ = -1;
    contents_.clear();
    read_only_tail_ = ReadOnlyTail{};
    return result;
}

OpenResult SaveSession::open(const std::string& opened_path, const char* mode,
                             LeftOvers left_overs) {
    path = opened_path;
    locked_ = false;
    tidied_ = false;
    contents_.clear();
    changed_on_disk = false;
    left_alone.clear();
    unsynced_write_ = false;
    opened_for_update_ = false;
    device_ = 0;
    inode_ = 0;
    read_only_tail_ = ReadOnlyTail{};
    const bool update = std::strchr(mode, '+') != nullptr;
    if (update) contents_at_open_.clear();
    if (!update) keep_bytes_at_open();
    const auto scenario_database = [&] {
        last_error =
            opened_path + " is the game's scenario database, not a saved game; it is not opened";
        return OpenResult::kScenarioDatabase;
    };
    // A file opened for reading only is told from the database by its own
    // fstat, after the open (a listing opens thousands); one about to be
    // written is never opened for writing at all.
    if (update && is_scenario_database(opened_path)) return scenario_database();
    bool not_regular = false;
    struct stat opened {};
    fd_ = platform::open_regular_descriptor(opened_path, mode, &not_regular, &opened);
    if (fd_ < 0 && !update && is_scenario_database(opened_path)) return scenario_database();
    if (fd_ >= 0 && !update && is_scenario_database(opened_path, opened.st_dev, opened.st_ino)) {
        ::close(fd_);
        fd_ = -1;
        return scenario_database();
    }
    if (fd_ < 0) {
        if (not_regular) {
            struct stat info {};
            last_reason = ::stat(opened_path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)
                              ? std::strerror(EISDIR)
                              : "not an ordinary file";
            last_error = opened_path + " is not an ordinary file";
        } else {
            fail("opening");
        }
        return OpenResult::kCannotOpen;
    }
    bool locked = false;
    if (update && !lock_for_update(descriptor(), opened_path, &locked)) {
        return give_up(OpenResult::kLocked);
    }
    opened_for_update_ = update;
    device_ = opened.st_dev;
    inode_ = opened.st_ino;
    const long file_length = static_cast<long>(opened.st_size);
    // A failed read here leaves the reads to the descriptor, which say why.
    if (!update) load_read_only_tail(opened);
    if (static_cast<std::size_t>(file_length) < kPartyBytes) {
        last_error = too_short_message(file_length);
        return give_up(OpenResult::kTooShort);
    }
    if (!update) return OpenResult::kOpened;
    // Only a file that can be read whole can be checked before every write.
    if (!read_whole_file(&contents_, static_cast<std::size_t>(file_length))) {
        return give_up(OpenResult::kCannotOpen);
    }
    locked_ = locked;
    if (left_overs == LeftOvers::kTidyNow) tidy_left_overs();
    return OpenResult::kOpened;
}

void SaveSession::tidy_left_overs() {
    if (fd_ < 0 || !locked_ || tidied_) return;
    tidied_ = true;
    tidy_beside_save(path, contents_, &left_alone);
}

std::string left_alone_report(const SaveSession& session) {
    std::string lines;
    for (const std::string& name : session.left_alone) {
        lines += platform::error_line(printable(name) +
                                      " is at the name of a veldrin note but is not one of"
                                      " veldrin's own; it was left alone");
    }
    return lines;
}

// Whether the save's name still leads to the file this session opened: a
// game that saves to a new file and renames it over the old name, or removes
// the file and makes it again, leaves this session's descriptor on a file no
// one will read. False, with changed_on_disk and last_error set, when not.
bool SaveSession::name_leads_to_opened_file() {
    if (device_ == 0 && inode_ == 0) return true;
    struct stat named {};
    const bool found = ::stat(path.c_str(), &named) == 0;
    if (found && named.st_dev == device_ && named.st_ino == inode_) return true;
    const bool gone = !found && errno == ENOENT;
    changed_on_disk = true;
    last_reason.clear();
    last_error = file_label() +
                 (gone ? " was removed from the disk since veldrin read it (the game or another"
                         " program is saving it anew)"
                       : " was replaced on the disk since veldrin read it (the game or another"
                         " program saved a new file under its name)");
    return false;
}

// The file now under the save's name, opened and locked in place of the one
// that was; what killed runs left beside it was tidied at the first open.
bool SaveSession::reopen_by_name() {
    const std::string name = save_file_name;
    const std::string opened_path = path;
    const std::vector<std::uint8_t> at_open = contents_at_open();
    ::close(fd_);
    fd_ = -1;
    const OpenResult opened = open(opened_path, "r+b", LeftOvers::kTidyLater);
    save_file_name = name;
    // The summary of the run still starts from the file as the run found it.
    contents_at_open_ = at_open;
    tidied_ = true;
    return opened == OpenResult::kOpened;
}

bool SaveSession::reread() {
    ++rereads_;
    if (!require_stream()) return false;
    if (opened_for_update_ && !name_leads_to_opened_file()) {
        if (!reopen_by_name()) return false;
        forget_backup_of(file_label());
        return true;
    }
    changed_on_disk = false;
    struct stat info {};
    if (!opened_for_update_ && ::fstat(descriptor(), &info) == 0) load_read_only_tail(info);
    keep_bytes_at_open();
    if (!read_whole_file(&contents_)) return false;
    forget_backup_of(file_label());
    return true;
}

bool SaveSession::unchanged_on_disk() {
    if (!require_stream()) return false;
    // The name first, the bytes last: one byte more than this run knows,
    // asked for in one read from the start of the file to its end (where the
    // records are), so that nothing but a comparison lies between the read
    // that checks them and a write that follows. A file grown or cut short is
    // changed as much as one whose bytes differ.
    if (opened_for_update_ && !name_leads_to_opened_file()) return false;
    std::vector<std::uint8_t> now(contents_.size() + 1);
    std::size_t got = 0;
    while (got < contents_.size()) {
        const ssize_t n =
            ::pread(descriptor(), now.data() + got, now.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail("reading");
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got == contents_.size() && std::equal(contents_.begin(), contents_.end(), now.begin())) {
        return true;
    }
    changed_on_disk = true;
    last_error = file_label() +
                 " was changed on the disk since veldrin read it (the game or another"
                 " program saved it meanwhile)";
    return false;
}

bool SaveSession::close() {
    if (fd_ < 0) return true;
    bool ok = true;
    if (unsynced_write_ && ::fsync(descriptor()) != 0) ok = fail("writing");
    const int fd = std::exchange(fd_, -1);
    read_only_tail_ = ReadOnlyTail{};
    if (::close(fd) != 0 && ok) ok = fail("closing");
    return ok;
}

bool SaveSession::read_position_record(PositionRecord& record) {
    if (!require_stream()) return false;
    const int count = std::clamp<int>(party_count, 0, kSlotCount);
    PositionRecord bytes;
    if (!read_from_end(position_distance_from_end(count), "position record", bytes.data(),
                       bytes.size())) {
        return false;
    }
    record = bytes;
    return true;
}

bool SaveSession::write_position_record(const PositionRecord& record) {
    if (!require_update()) return false;
    const int count = std::clamp<int>(party_count, 0, kSlotCount);
    std::vector<std::uint8_t> wanted = contents_;
    if (!put_before_end(wanted, position_distance_from_end(count), "position record", record.data(),
                        record.size())) {
        return false;
    }
    const std::size_t at = wanted.size() - position_distance_from_end(count);
    return write(std::move(wanted), at, at + record.size());
}

}  // namespace vd
