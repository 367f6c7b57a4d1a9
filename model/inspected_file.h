// A save file or a character file read whole for looking at, never opened for
// writing: the six slots (or the one record) with the names the game put
// there, and the party's position. Nothing is asked: a slot holds a character
// when its name passes the name check without a question.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/character_record.h"

namespace vd {

struct InspectedSlot {
    int slot = -1;  // 0..5 in a save file, -1 for a character file
    bool holds_character = false;
    CharacterRecord record{};
    std::size_t at = 0;  // where the record starts in the file
};

// What a file is, told by its contents: a save file, a bare 584-byte
// character file, or a JSON text (an export of this program, to be read by
// the commands that know JSON).
enum class FileKind { kSaveFile, kCharacterFile, kExport };

struct InspectedFile {
    std::string path;
    FileKind kind = FileKind::kSaveFile;
    // One record without a slot: a character file, or an export of one.
    bool is_character_file = false;
    std::vector<std::uint8_t> bytes;
    std::vector<InspectedSlot> slots;  // six, or the one record of a character file
    int party_count = 0;
    std::optional<PositionRecord> position;  // save files only
    std::size_t position_at = 0;
};

// True when `name`'s bytes (up to its NUL, at most 8) pass the name check.
bool name_holds_character(const CharacterRecord& record);

// True for bytes that are a JSON text rather than game data: no byte is NUL
// (game files hold many), and after a UTF-8 byte order mark and white space
// comes "{" or "[", or the start of another JSON value in a text of UTF-8.
bool looks_like_json(const std::vector<std::uint8_t>& bytes);

// Reads `path` whole and takes it apart. False with the reason in *error:
// not an ordinary file, cannot be read, the scenario database, or a length
// that is neither a character file's 584 bytes nor a save file's. A JSON
// text is kExport with no slots: the caller reads it.
bool inspect_file(const std::string& path, InspectedFile* file, std::string* error);
// The same on bytes already in memory (`path` only names them).
bool inspect_bytes(const std::string& path, std::vector<std::uint8_t> bytes, InspectedFile* file,
                   std::string* error);

// True for the scenario database's names (SCENARIO.DBS, SCENARIO.GLD, any case).
bool is_scenario_name(const std::string& path);

// The slot of that number (0..5), or null when the file has none such.
const InspectedSlot* find_slot(const InspectedFile& file, int slot);

// The label of a slot in messages: "slot 2 ISELDA", "slot 2" (no name),
// "slot 1 \xB4" (a name the check doubts, escaped), or "ISELDA".
std::string slot_label(const InspectedSlot& slot);

}  // namespace vd
