// The one owner of an open save file: its descriptor and lock, the identity
// of the file it opened, the bytes this run read of it, its six party slots
// and the party's position, and the one road every change of the file takes.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "model/character_record.h"
#include "platform/write_lease.h"

namespace vd {

// Opening. A file shorter than the six records at its end is no save file: it
// is refused (kTooShort) and left closed; so are the scenario database
// (kScenarioDatabase) and anything that is not an ordinary file
// (kCannotOpen). In update mode the file is locked for the run (an advisory
// lock other veldrins respect); when another process holds it the result is
// kLocked. last_error says why in every case.
enum class OpenResult { kOpened, kCannotOpen, kTooShort, kScenarioDatabase, kLocked };

// What open does about what a killed run left beside the file (the copy of a
// torn write, temporaries of the copy's naming): tidied at once, or when the
// caller calls tidy_left_overs(), having first made sure the file is a save
// file it means to write.
enum class LeftOvers { kTidyNow, kTidyLater };

// Asked about a slot whose name is doubtful (a bad byte, or empty), with the
// name's bytes as read: true keeps the slot as a character.
using KeepDoubtfulName = std::function<bool(const std::array<char, 9>& name)>;

class SaveSession {
  public:
    SaveSession() = default;
    SaveSession(const SaveSession&) = delete;
    SaveSession& operator=(const SaveSession&) = delete;
    SaveSession(SaveSession&& other) noexcept;
    SaveSession& operator=(SaveSession&& other) noexcept;
    // Closes a file still open, without a word: a run that cares closes it.
    ~SaveSession();

    std::string save_file_name;  // as typed or as given on the command line
    std::string path;            // what was opened (the name found ignoring case)
    std::array<std::int16_t, kSlotCount> slot_empty{};  // 1 = no character
    std::array<std::array<char, 9>, kSlotCount> slot_names{};
    std::int16_t party_count = 0;
    std::string last_error;   // words for the last failed operation, with the file name
    std::string last_reason;  // the system's reason alone ("Permission denied"), when it gave one
    // The last failure was a write refused because the file on the disk no
    // longer holds contents(): the game or another program saved meanwhile.
    bool changed_on_disk = false;
    // Files at the names of this program's notes beside the save that cannot
    // be its own (another user's, a FIFO, a second name): left alone.
    std::vector<std::string> left_alone;

    OpenResult open(const std::string& path, const char* mode,
                    LeftOvers left_overs = LeftOvers::kTidyNow);
    // Under the lock (a file opened for update and locked), no other veldrin
    // is making a copy of this file: every temporary of the copy's naming is
    // left over from a killed run. Done once; nothing without the lock.
    void tidy_left_overs();
    bool is_open() const { return fd_ >= 0; }
    // Flushes, syncs to the disk and closes; the stream is gone either way.
    // The bytes last known stay readable (contents()) until the next open:
    // what the run left in the file, for its summary.
    bool close();

    // The whole file as this run last read or wrote it (opened for update
    // only): before every write the file on the disk must still hold these.
    const std::vector<std::uint8_t>& contents() const { return contents_; }
    // The whole file as it was when this run opened it for update, for the
    // summary of what the run changed; empty while no file was opened for update.
    const std::vector<std::uint8_t>& contents_at_open() const {
        return contents_at_open_.empty() ? contents_ : contents_at_open_;
    }
    // Both of the above handed over, for the summary at the end of a run:
    // the session knows no bytes afterwards.
    std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>> take_contents();
    // The file that was opened, by device and inode (both 0 before an open).
    dev_t device() const { return device_; }
    ino_t inode() const { return inode_; }

    // Reads the whole open file anew as the bytes this run knows (after someone
    // else changed it); the next changing write makes a new backup. When the
    // name now leads to another file (the game renamed a new one over it),
    // that file is opened and locked in its place.
    bool reread();
    // How many times reread() was called: what was kept of the bytes before
    // (an undo of the session's writes) no longer applies once this moved.
    unsigned rereads() const { return rereads_; }
    // False, with last_error and changed_on_disk set, when the file on the disk no
    // longer holds the bytes this run read or wrote, or when its name no
    // longer leads to the file that was opened (replaced or removed).
    bool unchanged_on_disk();
    // The file's length in bytes, or -1 (last_error set).
    long length();
    // The whole file as it is on the disk now, read through the open
    // descriptor (a file open for reading only holds no copy of its own).
    bool read_whole(std::vector<std::uint8_t>* bytes);

    // The record 584 x (6 - slot) bytes before the end, whole. Every read and
    // write is checked: false means the operation failed, last_error says why,
    // nothing is claimed done. A write that would leave the bytes as they are
    // writes nothing; the first write of a run that changes a byte makes the
    // backup first (back_up_before_first_change); a write is refused, with
    // changed_on_disk set, when the file on the disk is no longer as this run
    // read it.
    bool read_slot(int slot, CharacterRecord& record);
    bool write_slot(int slot, const CharacterRecord& record);
    // Every slot that has a record in `records`, in one write after one check.
    bool write_party(const std::array<std::optional<CharacterRecord>, kSlotCount>& records);
    // The write road every change of the save file takes. `wanted` is the whole
    // file as it should be (as long as contents()); the bytes [begin, end) are
    // written, in one write, and no byte outside them may differ from
    // contents(). In this order: when a byte changes, the copy of contents()
    // (back_up_before_first_change: temporary, fsync, rotation, folder synced);
    // the note of the write (not for the write the copy was made for); the check that the disk
    // still holds contents(); the write; fsync. A failure at any step writes nothing further and
    // leaves the reason in last_error (last_reason the system's words alone); changed_on_disk tells
    // that someone else saved the file meanwhile (then a write that changes nothing is done, having
    // nothing to do). Without a range, the bytes from the first to the last that differ are
    // written, and nothing when none differ.
    bool write(std::span<const std::uint8_t> wanted, std::size_t begin, std::size_t end);
    // The same, taking over `wanted` as the bytes this run knows once written.
    bool write(std::vector<std::uint8_t>&& wanted, std::size_t begin, std::size_t end);
    bool write(std::span<const std::uint8_t> wanted);

    int slot_is_empty(int slot) const;
    // Decides slot_empty, slot_names and party_count from the names in the file,
    // asking `keep_doubtful_name` about each doubtful one, the last slot first.
    // False on a failed seek or read.
    bool check_names(const KeepDoubtfulName& keep_doubtful_name);
    // Marks the last party_count slots as characters without checking names.
    bool force_party_count();

    // The party's position record, located with party_count. Refused where it
    // would lie before the start of the file.
    bool read_position_record(PositionRecord& record);
    bool write_position_record(const PositionRecord& record);

  private:
    // A stream opened for reading only is never written, so its length and its
    // last bytes (every record and the position record lie there) are read once
    // when it is opened, in one read: the position listing opens thousands.
    struct ReadOnlyTail {
        bool loaded = false;
        long length = 0;
        std::vector<std::uint8_t> bytes;  // the last min(length, every record's reach) bytes
    };

    const std::string& file_label() const;
    int descriptor() const;
    bool fail(const char* action, bool short_transfer = false);
    bool require_stream();
    bool require_update();
    std::string too_short_message(long length) const;
    bool offset_from_end(std::size_t distance, const char* what, std::size_t* offset);
    // False, with the words for it, when `distance` bytes before the end of
    // `file_length` bytes lies before the start.
    bool fits_before_end(std::size_t file_length, std::size_t distance, const char* what);
    bool read_exact(std::size_t offset, std::uint8_t* data, std::size_t size);
    bool read_from_end(std::size_t distance, const char* what, std::uint8_t* data,
                       std::size_t size);
    bool read_whole_file(std::vector<std::uint8_t>* bytes);
    bool read_whole_file(std::vector<std::uint8_t>* bytes, std::size_t file_length);
    bool put_before_end(std::vector<std::uint8_t>& bytes, std::size_t distance, const char* what,
                        const std::uint8_t* data, std::size_t size);
    bool lock_for_update(int fd, const std::string& path, bool* held);
    bool valid_slot(int slot);
    bool require_six_records();
    bool read_slot_name(int slot);
    bool load_read_only_tail(const struct stat& info);
    OpenResult give_up(OpenResult result);
    void put_back_after_failed_write(std::size_t begin, std::size_t end);
    bool name_leads_to_opened_file();
    bool opened_meanwhile(const platform::WriteLease& lease);
    bool write_range(std::span<const std::uint8_t> wanted, std::size_t begin, std::size_t end,
                     std::vector<std::uint8_t>* owned);
    bool written_as_meant(std::span<const std::uint8_t> wanted, std::vector<std::uint8_t>* owned);
    void keep_bytes_at_open();
    void know_written(std::span<const std::uint8_t> wanted, std::vector<std::uint8_t>* owned);
    bool reopen_by_name();

    int fd_ = -1;  // opened "r+b" (update) or "rb" (position listing)
    // Whether the stream may be written at all, and whether contents_ holds the
    // whole file (a stream that cannot be read cannot be checked before a write).
    bool opened_for_update_ = false;
    // Whether bytes were written that no sync has yet seen to the disk (a write
    // that failed before or at its own sync): only then is a sync due at close.
    bool unsynced_write_ = false;
    bool locked_ = false;
    bool tidied_ = false;
    unsigned rereads_ = 0;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::vector<std::uint8_t> contents_;
    // Empty while the bytes at open are contents_ itself (nothing written or
    // read anew since the open), or while no file was opened for update.
    std::vector<std::uint8_t> contents_at_open_;
    ReadOnlyTail read_only_tail_;
};

// One line for standard error for each of session.left_alone, or "".
std::string left_alone_report(const SaveSession& session);

// Whether a byte may not stand in a character's name.
int bad_name_char(std::uint8_t c);

}  // namespace vd
