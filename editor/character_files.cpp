#include "editor/character_files.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/scenario_file.h"
#include "editor/console_line_input.h"
#include "editor/message_window.h"
#include "editor/write_back.h"
#include "model/character_record.h"
#include "model/editor_state.h"
#include "model/record_layout.h"
#include "model/save_backup.h"
#include "model/save_session.h"
#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/file_replace.h"
#include "platform/regular_file.h"

namespace vd {

namespace {

constexpr std::size_t kSlotNumberLength = 11;
constexpr std::size_t kFileNameLength = 59;

// Lists the occupied slots and reads the user's choice; -1 for anything but
// the number of an occupied slot.
int choose_slot(const SaveSession& session) {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (!session.slot_is_empty(slot)) {
            con::out("%d) ", slot + 1);
            con::print_glyphs(session.slot_names[slot].data());
            con::out("\r\n");
        }
    }
    const std::optional<int> number = parse_decimal(read_console_line(kSlotNumberLength));
    if (!number || *number < 1 || *number > kSlotCount || session.slot_is_empty(*number - 1))
        return -1;
    return *number - 1;
}

std::string read_file_name() {
    con::out("\r\nFilename? ");
    return read_console_line(kFileNameLength);
}

std::string reason() {
    return std::strerror(errno);
}

// The game's own files must not be replaced by one character, nor read as
// one: the save file, its backup copies and the scenario database.
bool is_game_file(const SaveSession& session, const std::string& path) {
    if (is_scenario_database(path)) return true;
    // A copy not made yet keeps its name all the same.
    for (const std::string& copy : backup_paths(session.path)) {
        if (::strcasecmp(copy.c_str(), path.c_str()) == 0) return true;
    }
    if (platform::same_file(path, session.path)) return true;
    for (const std::string& copy : backup_paths(session.path)) {
        if (platform::same_file(path, copy)) return true;
    }
    return false;
}

std::string size_refusal(const std::string& path, off_t size) {
    return path + " is " + std::to_string(size) + " bytes long, not a character file (" +
           std::to_string(kRecordSize) + " bytes)";
}

// What a character file of that name holds now: nothing when there is none
// (*exists false), or its 584 bytes. Anything else under the name is refused.
bool existing_character_file(const SaveSession& session, const std::string& path, bool* exists,
                             CharacterRecord* old, std::string* error) {
    *exists = false;
    if (is_game_file(session, path)) {
        *error = path + " is one of the game's own files; a character is not saved over it";
        return false;
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return true;
        *error = "Cannot look at " + path + ": " + reason();
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        *error = path + " is not an ordinary file; it is not replaced";
        return false;
    }
    if (static_cast<std::size_t>(info.st_size) != kRecordSize) {
        *error = size_refusal(path, info.st_size) + "; it is not replaced";
        return false;
    }
    *exists = true;
    return read_character_file(session, path, old, error);
}

}  // namespace

// A failed save leaves an older file of that name intact; an older character
// file it replaces is kept as NAME.BAK.
bool write_character_file(const SaveSession& session, const std::string& path,
                          const CharacterRecord& record, std::string* error) {
    bool exists = false;
    CharacterRecord old{};
    if (!existing_character_file(session, path, &exists, &old, error)) return false;
    if (exists && old == record) return true;
    // What a killed save left beside the file is of no use to anyone now.
    platform::remove_stale_temporaries(path);
    platform::remove_stale_temporaries(backup_path(path));
    if (exists && !back_up_before_first_change(path, old, error)) return false;
    struct stat existing {};
    const mode_t mode = ::stat(path.c_str(), &existing) == 0 ? existing.st_mode & 07777
                                                             : platform::default_file_mode();
    const platform::ReplaceResult result = platform::replace_file(path, mode, record);
    if (result) return true;
    const char* what = result.failed == platform::ReplaceStep::write ? "Cannot write "
                       : result.failed == platform::ReplaceStep::sync_directory
                           ? "Cannot sync the folder of "
                           : "Cannot create ";
    *error = what + path + ": " + std::strerror(result.error);
    return false;
}

// Reads the one record of a character file: an ordinary file of exactly 584 bytes.
bool read_character_file(const SaveSession& session, const std::string& path,
                         CharacterRecord* record, std::string* error) {
    // Looked at before it is opened: opening the save file a second time
    // would drop the lock this run holds on it.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        *error = "Cannot open " + path + ": " + reason();
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        *error = path + " is not an ordinary file";
        return false;
    }
    if (platform::same_file(path, session.path) || is_scenario_database(path) ||
        static_cast<std::size_t>(info.st_size) != kRecordSize) {
        *error = size_refusal(path, info.st_size);
        return false;
    }
    bool not_regular = false;
    std::FILE* file = platform::open_regular_file(path, "rb", &not_regular);
    if (!file) {
        *error = not_regular ? path + " is not an ordinary file"
                             : "Cannot open " + path + ": " + reason();
        return false;
    }
    CharacterRecord bytes;
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    const bool failed = std::ferror(file) != 0;
    const std::string why = failed ? reason() : "";
    const bool longer = std::fgetc(file) != EOF;
    std::fclose(file);
    if (failed) {
        *error = "Cannot read " + path + ": " + why;
        return false;
    }
    if (got < bytes.size() || longer) {
        *error = path + " changed while it was read; it is not a character file now";
        return false;
    }
    *record = bytes;
    return true;
}

bool save_record_to_character_file(const SaveSession& session, const CharacterRecord& record,
                                   std::string* saved_as) {
    const std::string name = read_file_name();
    if (name.empty()) return false;
    const std::string path = platform::find_dos_name(name);
    std::string error;
    if (!write_character_file(session, path, record, &error)) {
        show_message(error + ". Nothing was saved.");
        return false;
    }
    if (saved_as) *saved_as = path;
    return true;
}

void save_character_to_file(SaveSession& session) {
    con::clear();
    con::out("\nWhat character do you wish to save(1-6)?\n");
    const int slot = choose_slot(session);
    if (slot < 0) return;
    CharacterRecord record;
    if (!session.read_slot(slot, record)) {
        show_message(session.last_error + ". Nothing was saved.");
        return;
    }
    save_record_to_character_file(session, record, nullptr);
}

void load_character_from_file(SaveSession& session) {
    con::clear();
    con::out(" NOTE: you cannot load a character into an\n");
    con::out("unoccupied slot!!  So don't try\n\n");
    con::out("Load the Character into(1-6)?\n");
    const int slot = choose_slot(session);
    if (slot < 0) return;
    const std::string name = read_file_name();
    if (name.empty()) return;
    const std::string path = platform::find_dos_name(name);
    std::string error;
    CharacterRecord loaded;
    if (!read_character_file(session, path, &loaded, &error)) {
        show_message(error + ". Slot " + std::to_string(slot + 1) + " was not changed.");
        return;
    }
    const bool written = write_to_save_file(
        session, [&] { return session.write_slot(slot, loaded); },
        "Slot " + std::to_string(slot + 1) + " is", nullptr);
    // The party list shows who is in the slot now.
    if (written) {
        constexpr const layout::Field& name = layout::character_field("name");
        std::copy_n(loaded.begin() + name.offset, name.width, session.slot_names[slot].begin());
        session.slot_names[slot][name.width] = '\0';
    }
}

}  // namespace vd
