// The one open save file, its six party slots and the in-memory record that
// every screen edits.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/character_record.h"

namespace vd {

struct SaveFile {
    std::FILE* stream = nullptr;  // opened "r+b" (update) or "rb" (position listing)
    std::string save_file_name;   // as typed or as given on the command line
    std::string path;             // what was opened (the name found ignoring case)
    std::array<std::int16_t, kSlotCount> slot_empty{};  // 1 = no character
    std::array<std::array<char, 9>, kSlotCount> slot_names{};
    std::int16_t party_count = 0;
    std::string last_error;   // words for the last failed operation, with the file name
    std::string last_reason;  // the system's reason alone ("Permission denied"), when it gave one
    // The whole file as this run last read or wrote it (opened for update only):
    // before every write the file on the disk must still hold these bytes.
    std::vector<std::uint8_t> contents;
    // The last failure was a write refused because the file on the disk no
    // longer holds `contents`: the game or another program saved meanwhile.
    bool changed_on_disk = false;
    // The whole file as it was when this run opened it for update, for the
    // summary of what the run changed; empty while no file is open for update.
    std::vector<std::uint8_t> contents_at_open;
    // Files at the names of this program's notes beside the save that cannot
    // be its own (another user's, a FIFO, a second name): left alone.
    std::vector<std::string> left_alone;
};

extern SaveFile save_file;
extern CharacterRecord current_record;

// Seek 584 x (6 - slot) bytes before the end and read or write the whole
// record. Every seek, read, write and flush is checked: false means the
// operation failed, save_file.last_error says why, nothing is claimed done.
// A write that would leave the bytes as they are writes nothing; the first
// write of a run that changes a byte makes the backup first
// (back_up_before_first_change); a write is refused, with changed_on_disk
// set, when the file on the disk is no longer as this run read it.
bool read_slot(int slot);
bool write_slot(int slot);
// Every slot that has a record in `records`, in one write after one check.
bool write_party(const std::array<std::optional<CharacterRecord>, kSlotCount>& records);
// The write road every change of the save file takes. `wanted` is the whole
// file as it should be (as long as `contents`); the bytes [begin, end) are
// written, in one write, and no byte outside them may differ from
// `contents`. In this order: when a byte changes, the copy of `contents`
// (back_up_before_first_change: temporary, fsync, rotation, folder synced);
// the check that the disk still holds `contents`; the write; fsync. A
// failure at any step writes nothing further and leaves the reason in
// last_error (last_reason the system's words alone); changed_on_disk tells
// that someone else saved the file meanwhile (then a write that changes
// nothing is done, having nothing to do). Without a range, the bytes from the
// first to the last that differ are written, and nothing when none differ.
bool write_save_file(std::span<const std::uint8_t> wanted, std::size_t begin, std::size_t end);
bool write_save_file(std::span<const std::uint8_t> wanted);
int slot_is_empty(int slot);
// Decides slot_empty, slot_names and party_count from the names in the file,
// asking about doubtful names on the console. False on a failed seek or read.
bool check_names();
int bad_name_char(std::uint8_t c);
// Marks the last party_count slots as characters without checking names.
bool force_party_count();

// Opening and closing. A file shorter than the six records at its end is no
// save file: it is refused (kTooShort) and left closed; so are the scenario
// database (kScenarioDatabase) and anything that is not an ordinary file
// (kCannotOpen). In update mode the file is locked for the run (an advisory
// lock other veldrins respect); when another process holds it the result is
// kLocked. last_error says why in every case.
enum class OpenResult { kOpened, kCannotOpen, kTooShort, kScenarioDatabase, kLocked };
OpenResult open_save_file(const std::string& path, const char* mode);
// One line for standard error for each of save_file.left_alone, or "".
std::string left_alone_report();
// Reads the whole open file anew as the bytes this run knows (after someone
// else changed it); the next changing write makes a new backup.
bool reread_save_file();
// False, with last_error and changed_on_disk set, when the file on the disk no
// longer holds the bytes this run read or wrote.
bool save_file_unchanged_on_disk();
// Flushes, syncs to the disk and closes; the stream is gone either way.
bool close_save_file();
// The file's length in bytes, or -1 (last_error set).
long save_file_length();

// The party's position record, located with party_count. Refused where it
// would lie before the start of the file.
bool read_position_record(PositionRecord& record);
bool write_position_record(const PositionRecord& record);

}  // namespace vd
