// The one open save file, its six party slots and the in-memory record that
// every screen edits.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "editor/character_record.h"

namespace vd {

struct SaveFile {
    std::FILE* stream = nullptr;  // opened "r+b" (update) or "rb" (position listing)
    std::string save_file_name;   // as typed or as given on the command line
    std::string path;             // what was opened (the name found ignoring case)
    std::array<std::int16_t, kSlotCount> slot_empty{};  // 1 = no character
    std::array<std::array<char, 9>, kSlotCount> slot_names{};
    std::int16_t party_count = 0;
    std::string last_error;  // words for the last failed operation, with the file name
};

extern SaveFile save_file;
extern CharacterRecord current_record;

// Seek 584 x (6 - slot) bytes before the end and read or write the whole
// record. Every seek, read, write and flush is checked: false means the
// operation failed, save_file.last_error says why, nothing is claimed done.
bool read_slot(int slot);
bool write_slot(int slot);
int slot_is_empty(int slot);
// Decides slot_empty, slot_names and party_count from the names in the file,
// asking about doubtful names on the console. False on a failed seek or read.
bool check_names();
int bad_name_char(std::uint8_t c);
// Marks the last party_count slots as characters without checking names.
bool force_party_count();

// Opening and closing. A file shorter than the six records at its end is no
// save file: it is refused (kTooShort) and left closed. last_error says why.
enum class OpenResult { kOpened, kCannotOpen, kTooShort };
OpenResult open_save_file(const std::string& path, const char* mode);
// Flushes, syncs to the disk and closes; the stream is gone either way.
bool close_save_file();
// The file's length in bytes, or -1 (last_error set).
long save_file_length();

// The party's position record, located with party_count. Refused where it
// would lie before the start of the file.
bool read_position_record(PositionRecord& record);
bool write_position_record(const PositionRecord& record);

}  // namespace vd
