#include "editor/character_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "editor/character_record.h"
#include "editor/console_line_input.h"
#include "editor/editor_state.h"
#include "editor/message_window.h"
#include "editor/save_backup.h"
#include "editor/save_file.h"
#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/file_replace.h"

namespace vd {

namespace {

constexpr std::size_t kSlotNumberLength = 11;
constexpr std::size_t kFileNameLength = 59;

// Lists the occupied slots and reads the user's choice; -1 for anything but
// the number of an occupied slot.
int choose_slot() {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (!slot_is_empty(slot))
            con::out("%d) %s\r\n", slot + 1, save_file.slot_names[slot].data());
    }
    const std::optional<int> number = parse_decimal(read_console_line(kSlotNumberLength));
    if (!number || *number < 1 || *number > kSlotCount || slot_is_empty(*number - 1)) return -1;
    return *number - 1;
}

std::string read_file_name() {
    con::out("\r\nFilename? ");
    return read_console_line(kFileNameLength);
}

std::string reason() {
    return std::strerror(errno);
}

bool same_file(const struct stat& a, const std::string& path) {
    struct stat b {};
    return ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The game's own files must not be replaced by one character: the save file,
// its backup copy and the scenario database the editor reads items from.
bool is_game_file(const std::string& path) {
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0) return false;
    struct stat scenario {};
    const bool is_scenario = scenario_stream &&
                             ::fstat(::fileno(scenario_stream), &scenario) == 0 &&
                             scenario.st_dev == target.st_dev && scenario.st_ino == target.st_ino;
    return is_scenario || same_file(target, save_file.path) ||
           same_file(target, backup_path(save_file.path));
}

// A failed save leaves an older file of that name intact.
bool write_character_file(const std::string& path, const CharacterRecord& record,
                          std::string* error) {
    struct stat existing {};
    const mode_t mode = ::stat(path.c_str(), &existing) == 0 ? existing.st_mode & 07777
                                                             : platform::default_file_mode();
    const platform::ReplaceResult result = platform::replace_file(path, mode, record);
    if (result) return true;
    const char* what =
        result.failed == platform::ReplaceStep::write ? "Cannot write " : "Cannot create ";
    *error = what + path + ": " + std::strerror(result.error);
    return false;
}

// Reads one whole record from the start of a character file.
bool read_character_file(const std::string& path, CharacterRecord* record, std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        *error = "Cannot open " + path + ": " + reason();
        return false;
    }
    CharacterRecord bytes;
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    const bool failed = std::ferror(file) != 0;
    const std::string why = failed ? reason() : "";
    std::fclose(file);
    if (failed) {
        *error = "Cannot read " + path + ": " + why;
        return false;
    }
    if (got < bytes.size()) {
        *error = path + " holds only " + std::to_string(got) + " bytes; a character file holds " +
                 std::to_string(kRecordSize);
        return false;
    }
    *record = bytes;
    return true;
}

}  // namespace

void save_character_to_file() {
    con::clear();
    con::out("\nWhat character do you wish to save(1-6)?\n");
    const int slot = choose_slot();
    if (slot < 0) return;
    if (!read_slot(slot)) {
        show_message(save_file.last_error + ". Nothing was saved.");
        return;
    }
    const std::string name = read_file_name();
    if (name.empty()) return;
    const std::string path = platform::find_dos_name(name);
    if (is_game_file(path)) {
        show_message(path +
                     " is one of the game's own files; a character is not saved over it."
                     " Nothing was saved.");
        return;
    }
    std::string error;
    if (!write_character_file(path, current_record, &error)) {
        show_message(error + ". Nothing was saved.");
    }
}

void load_character_from_file() {
    con::clear();
    con::out(" NOTE: you cannot load a character into an\n");
    con::out("unoccupied slot!!  So don't try\n\n");
    con::out("Load the Character into(1-6)?\n");
    const int slot = choose_slot();
    if (slot < 0) return;
    const std::string name = read_file_name();
    if (name.empty()) return;
    const std::string path = platform::find_dos_name(name);
    std::string error;
    CharacterRecord loaded;
    if (!read_character_file(path, &loaded, &error)) {
        show_message(error + ". Slot " + std::to_string(slot + 1) + " was not changed.");
        return;
    }
    current_record = loaded;
    if (!write_slot(slot)) {
        show_message(save_file.last_error + ". Slot " + std::to_string(slot + 1) +
                     " may not hold the loaded character.");
    }
}

}  // namespace vd
