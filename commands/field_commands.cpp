#include "commands/field_commands.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "commands/batch_mode.h"
#include "commands/change_summary.h"
#include "commands/character_json.h"
#include "commands/named_fields.h"
#include "commands/program_start.h"
#include "commands/record_diff.h"
#include "commands/restore_command.h"
#include "model/inspected_file.h"
#include "model/save_backup.h"
#include "model/save_file.h"
#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/file_replace.h"
#include "platform/program_exit.h"

namespace vd {

namespace {

constexpr int kTrouble = 2;
constexpr std::size_t kSheetWidth = 78;

struct Command {
    const char* option;
    const char* usage;
};
constexpr Command kCommands[] = {
    {"--diff", "veldrin --diff OLD NEW [SLOT]"},
    {"--show", "veldrin --show [--json] FILE [SLOT]"},
    {"--export", "veldrin --export SAVE SLOT FILE.json"},
    {"--import", "veldrin --import SAVE SLOT FILE.json"},
    {"--dry-run", "veldrin --dry-run SAVE /SWITCH [/SWITCH ...]"},
    {"--restore", "veldrin --restore FILE [N]"},
};

void say(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

[[noreturn]] void refuse(int status, const std::string& why) {
    platform::end_program(status, "veldrin: " + why + "\n");
}

[[noreturn]] void misuse(const char* option) {
    for (const Command& c : kCommands) {
        if (std::strcmp(c.option, option) == 0) {
            refuse(kTrouble, std::string("usage: ") + c.usage + " (see veldrin --help)");
        }
    }
    refuse(kTrouble, "see veldrin --help");
}

// "1".."6" -> 0..5.
std::optional<int> slot_number(const char* text) {
    if (std::strlen(text) != 1 || text[0] < '1' || text[0] > '0' + kSlotCount) return std::nullopt;
    return text[0] - '1';
}

int slot_argument(const char* text, int status) {
    const std::optional<int> slot = slot_number(text);
    if (!slot) {
        refuse(status, std::string("no slot ") + printable(text) +
                           ": a slot is a number from 1 to " + std::to_string(kSlotCount));
    }
    return *slot;
}

InspectedFile inspect_or_refuse(const std::string& name, int status) {
    InspectedFile file;
    std::string error;
    if (!inspect_file(platform::find_dos_name(name), &file, &error)) refuse(status, error);
    return file;
}

// --- --diff ------------------------------------------------------------------

int diff_command(int argc, char** argv) {
    if (argc != 4 && argc != 5) misuse("--diff");
    const InspectedFile before = inspect_or_refuse(argv[2], kTrouble);
    const InspectedFile after = inspect_or_refuse(argv[3], kTrouble);
    std::optional<int> slot;
    if (argc == 5) {
        if (before.is_character_file && after.is_character_file) {
            refuse(kTrouble, "two character files have no slots to choose from");
        }
        slot = slot_argument(argv[4], kTrouble);
    }
    FileDiff diff;
    std::string error;
    if (!diff_files(before, after, slot, &diff, &error)) refuse(kTrouble, error);
    for (const std::string& line : diff_lines(diff)) say(line + "\n");
    return diff.identical ? 0 : 1;
}

// --- --show ------------------------------------------------------------------

void wrap_list(std::string& out, const std::vector<std::string>& words, const char* indent) {
    std::string line = indent;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string word = words[i] + (i + 1 < words.size() ? "," : "");
        if (line.size() > std::strlen(indent) && line.size() + 1 + word.size() > kSheetWidth) {
            out += line + "\n";
            line = indent;
        }
        if (line.size() > std::strlen(indent)) line += " ";
        line += word;
    }
    if (line.size() > std::strlen(indent)) out += line + "\n";
}

std::string character_sheet(const CharacterRecord& record) {
    std::string out;
    std::vector<std::string> spells;
    const NamedField* entry_item = nullptr;
    std::string entry_line;
    auto end_entry = [&] {
        if (entry_item) out += entry_line + "\n";
        entry_item = nullptr;
    };
    for (const NamedField& f : character_fields()) {
        if (f.show == FieldShow::kSpell) {
            if (field_value(f, record)) spells.push_back(f.name);
            continue;
        }
        if (f.group == FieldGroup::kInventory) {
            // One line an entry: the item with its description, then its bytes.
            if (f.show == FieldShow::kItem) {
                end_entry();
                entry_item = &f;
                entry_line = "  " + f.name + ": " + field_text(f, record);
            } else {
                entry_line +=
                    ", " + f.name.substr(f.name.rfind(' ') + 1) + " " + field_text(f, record);
            }
            continue;
        }
        out += "  " + f.name + ": " + field_text(f, record) + "\n";
    }
    end_entry();
    out += "  spells known: " + std::to_string(spells.size()) + " of " +
           std::to_string(rec::kSpellCount) + "\n";
    wrap_list(out, spells, "   ");
    return out;
}

std::string position_sheet(const PositionRecord& record) {
    std::string out = "position\n";
    for (const NamedField& f : position_record_fields()) {
        out += "  " + f.name + ": " + field_text(f, record) + "\n";
    }
    return out;
}

Json slot_json(const InspectedSlot& s) {
    Json j = Json::object();
    if (s.slot >= 0) j["slot"] = s.slot + 1;
    j["holds character"] = s.holds_character;
    const Json character = character_to_json(s.record);
    for (const auto& [key, value] : character.items()) j[key] = value;
    return j;
}

int show_command(int argc, char** argv) {
    bool json = false;
    std::vector<const char*> words;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0) {
            json = true;
        } else {
            words.push_back(argv[i]);
        }
    }
    if (words.empty() || words.size() > 2) misuse("--show");
    const InspectedFile file = inspect_or_refuse(words[0], 1);
    std::optional<int> only;
    if (words.size() == 2) {
        if (file.is_character_file) refuse(1, file.path + " is a character file: it has no slots");
        only = slot_argument(words[1], 1);
    }
    if (json) {
        Json out = Json::object();
        out["file"] = printable(file.path);
        if (file.is_character_file) {
            out["character"] = slot_json(file.slots.front());
        } else {
            Json slots = Json::array();
            for (const InspectedSlot& s : file.slots) {
                if (!only || s.slot == *only) slots.push_back(slot_json(s));
            }
            out["slots"] = std::move(slots);
            if (!only && file.position) out["position"] = position_to_json(*file.position);
        }
        say(out.dump(2, ' ', true) + "\n");
        return 0;
    }
    std::string out;
    if (file.is_character_file) {
        out += printable(file.path) + ": character file\n" +
               character_sheet(file.slots.front().record);
    } else {
        out += printable(file.path) + ": save file, party of " + std::to_string(file.party_count) +
               "\n";
        for (const InspectedSlot& s : file.slots) {
            if (only && s.slot != *only) continue;
            if (!s.holds_character && !only) {
                out += slot_label(s) + ": -- No Char --\n";
                continue;
            }
            out += slot_label(s) + (s.holds_character ? "" : " (holds no character by its name)") +
                   "\n" + character_sheet(s.record);
        }
        if (!only && file.position) out += position_sheet(*file.position);
    }
    say(out);
    return 0;
}

// --- --export and --import -----------------------------------------------------

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// An export replaces only a file that is itself a JSON text: a mistyped name
// must not cost a save file or anything else.
void check_export_target(const std::string& target, const InspectedFile& save) {
    bool game_file = same_file(target, save.path) || is_scenario_name(target);
    for (const std::string& backup : backup_paths(save.path)) {
        game_file = game_file || same_file(target, backup);
    }
    if (game_file) {
        refuse(1, target + " is one of the game's own files; nothing was written");
    }
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0) return;
    if (!S_ISREG(info.st_mode)) refuse(1, target + " is not an ordinary file; nothing was written");
    const std::optional<std::vector<std::uint8_t>> bytes = read_whole_file(target);
    std::size_t i = 0;
    while (bytes && i < bytes->size() && std::strchr(" \t\r\n", (*bytes)[i])) ++i;
    if (!bytes || (!bytes->empty() && (i == bytes->size() || (*bytes)[i] != '{'))) {
        refuse(1, target + " exists and is no exported character; nothing was written");
    }
}

int export_command(int argc, char** argv) {
    if (argc != 5) misuse("--export");
    const InspectedFile save = inspect_or_refuse(argv[2], 1);
    if (save.is_character_file) {
        refuse(1, save.path + " is a character file, not a save file (veldrin --show --json " +
                      shell_word(save.path) + " shows it)");
    }
    const int slot = slot_argument(argv[3], 1);
    const std::string target = argv[4];
    check_export_target(target, save);
    Json j = slot_json(save.slots[static_cast<std::size_t>(slot)]);
    const std::string text = j.dump(2, ' ', true) + "\n";
    struct stat existing {};
    const mode_t mode = ::stat(target.c_str(), &existing) == 0 ? existing.st_mode & 07777
                                                               : platform::default_file_mode();
    const platform::ReplaceResult result = platform::replace_file(
        target, mode,
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                      text.size()));
    if (!result) {
        refuse(1, "Cannot write " + target + ": " + std::strerror(result.error));
    }
    return 0;
}

// The character an import brings: a bare 584-byte character file, or JSON.
CharacterRecord read_import(const std::string& name) {
    const std::string path = platform::find_dos_name(name);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        refuse(1, "Cannot open " + path + ": " + std::strerror(errno) + "; nothing was written");
    }
    if (!S_ISREG(info.st_mode)) refuse(1, path + " is not an ordinary file; nothing was written");
    const std::optional<std::vector<std::uint8_t>> bytes = read_whole_file(path);
    if (!bytes) refuse(1, "Cannot read " + path + "; nothing was written");
    CharacterRecord record{};
    if (bytes->size() == kRecordSize) {
        std::copy(bytes->begin(), bytes->end(), record.begin());
        return record;
    }
    std::string error;
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (!character_from_json(text, &record, &error)) {
        refuse(1, path + ": " + error + "; nothing was written");
    }
    return record;
}

int import_command(int argc, char** argv) {
    if (argc != 5) misuse("--import");
    const InspectedFile save = inspect_or_refuse(argv[2], 1);
    if (save.is_character_file) refuse(1, save.path + " is a character file, not a save file");
    const int slot = slot_argument(argv[3], 1);
    const InspectedSlot& old = save.slots[static_cast<std::size_t>(slot)];
    // As with a load on the main screen, a slot without a character lies over
    // other game data and takes no character.
    if (!old.holds_character) {
        refuse(1, "slot " + std::to_string(slot + 1) + " of " + save.path +
                      " holds no character; nothing was written");
    }
    const CharacterRecord record = read_import(argv[4]);
    const std::vector<std::string> changes = record_changes(old.record, record);
    if (record == old.record) {
        say(slot_label(old) + ": nothing to change\n");
        return 0;
    }
    // Opening locks the file for the run and reads it through the locked
    // descriptor: it must still be the file that was looked at above.
    if (open_save_file(save.path, "r+b") != OpenResult::kOpened) {
        refuse(1, save_file.last_error + "; nothing was written");
    }
    if (save_file.contents != save.bytes) {
        close_save_file();
        refuse(1, save.path + " changed while it was read; nothing was written");
    }
    // write_slot makes the backup copy before it changes a byte.
    current_record = record;
    if (!write_slot(slot) || !close_save_file()) {
        const std::string why = save_file.last_error;
        close_save_file();
        refuse(1, why + "; " + slot_label(old) + " may not hold the imported character");
    }
    for (const std::string& change : changes) say(slot_label(old) + ": " + change + "\n");
    platform::end_program(0, change_summary(save.path, save.bytes));
}

// --- --dry-run ---------------------------------------------------------------

// The batch run as usual, with nothing written; then what it would have changed.
int dry_run_command(int argc, char** argv) {
    if (argc < 4 || argv[3][0] != '/') misuse("--dry-run");
    std::vector<char*> shifted(argv + 1, argv + argc);
    shifted[0] = argv[0];
    shifted.push_back(nullptr);
    BatchDryRun dry_run;
    scenario_check();
    HandleCommandLine(argc - 1, shifted.data(), &dry_run);
    con::out("CommandLine Mode\r\n");
    if (dry_run.path.empty()) return 0;  // a listing only
    InspectedFile before;
    std::string error;
    const std::optional<std::vector<std::uint8_t>> bytes = read_whole_file(dry_run.path);
    if (bytes && inspect_bytes(dry_run.path, *bytes, &before, &error)) {
        std::vector<std::uint8_t> planned = *bytes;
        for (int slot = 0; slot < kSlotCount; ++slot) {
            if (!dry_run.records[slot]) continue;
            const CharacterRecord& r = *dry_run.records[slot];
            std::copy(r.begin(), r.end(),
                      planned.begin() + static_cast<std::ptrdiff_t>(before.slots[slot].at));
        }
        InspectedFile after;
        FileDiff diff;
        if (inspect_bytes(dry_run.path, planned, &after, &error) &&
            diff_files(before, after, std::nullopt, &diff, &error)) {
            for (const std::string& line : diff_lines(diff)) say(line + "\n");
        }
    }
    say("dry run: nothing was written to " + printable(dry_run.path) + "\n");
    return 0;
}

}  // namespace

bool is_field_command(const char* argument) {
    for (const Command& c : kCommands) {
        if (std::strcmp(c.option, argument) == 0) return true;
    }
    return false;
}

int run_field_command(int argc, char** argv) {
    const std::string_view option = argv[1];
    if (option == "--diff") return diff_command(argc, argv);
    if (option == "--show") return show_command(argc, argv);
    if (option == "--export") return export_command(argc, argv);
    if (option == "--import") return import_command(argc, argv);
    if (option == "--restore") return restore_command(argc, argv);
    return dry_run_command(argc, argv);
}

void show_field_command_usage() {
    // 80 columns at most: the text must not wrap in the smallest terminal.
    static const char* const kLines[] = {
        "",
        "Looking at characters by field name:",
        "  veldrin --diff OLD NEW [SLOT]         what differs, field by field (save",
        "                                        files or 584-byte character files;",
        "                                        exit 0 same, 1 different, 2 trouble)",
        "  veldrin --show [--json] FILE [SLOT]   every named field, as text or JSON",
        "  veldrin --export SAVE SLOT FILE.json  one character as JSON",
        "  veldrin --import SAVE SLOT FILE.json  a character back from JSON or a",
        "                                        character file (the save file is",
        "                                        copied to .BAK first)",
        "  veldrin --dry-run SAVE /SWITCH ...    the batch run, nothing written:",
        "                                        prints what it would change",
        "  veldrin --restore FILE [N]            lists the copies FILE.BAK .. FILE.BAK.4;",
        "                                        with N puts copy N back (the file as it",
        "                                        was becomes copy 0: N=0 undoes that)",
        "  veldrin --version",
        "",
        "See veldrin(1).",
    };
    for (const char* line : kLines) say(std::string(line) + "\n");
}

}  // namespace vd
