/*
 * Carries out the commands that address characters by slot and field name, picked from one table
 * by their first argument. Each splits its words, refuses misuse, loads its input and then prints
 * or writes; the result is the program's exit status. Commands that change a save file read it
 * through a locked SaveSession, build the whole wanted file in memory, compare, and write last, so
 * a refusal before that point leaves the file's contents alone. The dry run goes through the
 * ordinary batch code and compares the records it planned.
 */
#include "commands/field_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "commands/batch_mode.h"
#include "commands/change_summary.h"
#include "commands/character_json.h"
#include "commands/command_words.h"
#include "commands/diff_json.h"
#include "commands/field_assignment.h"
#include "commands/input_file.h"
#include "commands/named_fields.h"
#include "commands/program_start.h"
#include "commands/record_diff.h"
#include "commands/restore_command.h"
#include "commands/save_check.h"
#include "commands/watch_command.h"
#include "model/inspected_file.h"
#include "model/record_layout.h"
#include "model/save_backup.h"
#include "model/save_session.h"
#include "model/scenario_database.h"
#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/file_replace.h"
#include "platform/program_exit.h"

namespace vd {

namespace {

// kDiffer and kRefused are the same number. That is why diff_command answers even an unreadable
// file with kTrouble: a 1 from it has to mean that the files differ.
constexpr int kDone = 0;
constexpr int kDiffer = 1;
constexpr int kRefused = 1;
constexpr int kTrouble = 2;  // misuse, a bad slot; for --diff every trouble
constexpr std::size_t kSheetWidth = 78;

// A command's words after its name: the options it knows, then the rest;
// "--" ends the options.
struct Words {
    std::vector<std::string> plain;
    std::vector<std::string> options;
    std::string unknown;  // the first option the command does not know
};
Words split_words(int argc, char** argv, std::initializer_list<const char*> known) {
    Words w;
    bool options_ended = false;
    // Starts at 2, past the program's name and the command itself.
    for (int i = 2; i < argc; ++i) {
        const std::string word = argv[i];
        if (!options_ended && word == "--") {
            // Only the first "--" is swallowed. Another one after it is an ordinary word, as is
            // anything that begins with a dash from there on.
            options_ended = true;
        } else if (!options_ended && word.size() > 1 && word[0] == '-') {
            // A lone dash never gets here, since it is too short to be an option: it stays a plain
            // word and can name standard input. A value such as strength=-1 is plain too, as it
            // does not begin with the dash.
            bool found = false;
            for (const char* k : known) found = found || word == k;
            if (found) {
                w.options.push_back(word);
            } else if (w.unknown.empty()) {
                // The first unknown option is recorded and splitting goes on; refusing it is left
                // to the caller, which must look at this member.
                w.unknown = word;
            }
        } else {
            w.plain.push_back(word);
        }
    }
    return w;
}
// Tests for an option under either of two spellings. The second may be left out, and is then not
// compared.
bool has(const Words& w, std::string_view a, std::string_view b = {}) {
    for (const std::string& o : w.options) {
        if (o == a || (!b.empty() && o == b)) return true;
    }
    return false;
}

// An export among the inputs is read as one.
bool read_if_export(InspectedFile* file, std::string* error) {
    // Files of another kind pass through unchanged. For an export that cannot be read, the path is
    // put in front of the reason, because the reader's message alone would not say which input was
    // meant.
    if (file->kind == FileKind::kExport && !read_export_file(file, error)) {
        *error = printable(file->path) + ": " + *error;
        return false;
    }
    return true;
}

// A save file, a character file or an export, told apart by their contents;
// "-" is standard input.
bool load_input(const std::string& name, InspectedFile* file, std::string* error) {
    if (!inspect_input(name, file, error)) {
        *error = printable(*error);
        return false;
    }
    return read_if_export(file, error);
}

// --- --diff ------------------------------------------------------------------

int diff_command(int argc, char** argv) {
    const Words w = split_words(argc, argv, {"--json", "-q", "--brief"});
    if (!w.unknown.empty() || w.plain.size() < 2 || w.plain.size() > 3) return misuse("--diff");
    InspectedFile before, after;
    std::string error;
    // The old file is loaded first, and when it fails the new one is not looked at, so one reason
    // is given even if both are bad.
    if (!load_input(w.plain[0], &before, &error) || !load_input(w.plain[1], &after, &error)) {
        return refuse(kTrouble, error);
    }
    std::optional<int> slot;
    if (w.plain.size() == 3) {
        // A slot is refused only when both sides are single characters. One side with slots is
        // enough for the number to have a meaning.
        if (before.is_character_file && after.is_character_file) {
            return refuse(kTrouble, "two single characters have no slots to choose from");
        }
        slot = slot_number(w.plain[2]);
        if (!slot) return refuse_slot(kTrouble, w.plain[2]);
    }
    FileDiff diff;
    if (!diff_files(before, after, slot, &diff, &error)) return refuse(kTrouble, error);
    std::string out;
    // Tested before --json, so -q wins when both are given. Identical files leave the text empty
    // and the status alone answers.
    if (has(w, "-q", "--brief")) {
        if (!diff.identical) {
            out = printable(before.path) + " and " + printable(after.path) + " differ\n";
        }
    } else if (has(w, "--json")) {
        out = diff_json_text(diff, before, after);
    } else {
        append_diff_text(diff, &out);
    }
    // The status is an answer scripts rely on, so output that could not be written turns it into
    // trouble and does not pass as "same" or "different".
    if (!write_out(out)) {
        return refuse(kTrouble,
                      std::string("cannot write standard output: ") + std::strerror(errno));
    }
    return diff.identical ? kDone : kDiffer;
}

// --- --show ------------------------------------------------------------------

void wrap_list(std::string& out, const std::vector<std::string>& words, const char* indent) {
    // A line longer than its indent already holds a word, which is what the three size tests ask.
    // The comma travels with its word: at 70 columns, a word of 7 with its comma would need 79 and
    // starts a new line, while one of 6 fits at 78. A word too long for any line gets one of its
    // own, and an empty list writes nothing.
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

// Appended in place: a character has some two hundred lines.
void append_character_sheet(std::string& out, const CharacterRecord& record) {
    // Spells are gathered during the walk and printed as one wrapped list at the end. Other fields
    // are printed as they come, so the sheet follows the layout's order.
    std::vector<std::string> spells;
    bool in_entry = false;
    for (const layout::FieldRef& f : character_fields()) {
        if (f.is_spell()) {
            if (layout::get_value(f, record)) spells.push_back(field_name(f));
            continue;
        }
        if (f.is_entry_member()) {
            // One line an entry: the item with its description, then its bytes.
            if (f.field->kind == layout::Kind::kItemNumber) {
                // An entry's line stays open so that its other members can join it. It is ended by
                // the next item number or after the loop, which needs the item number to come
                // first in each entry and no plain field to follow the entries.
                if (in_entry) out += '\n';
                in_entry = true;
                out += "  ";
                append_field_name(out, f);
                out += ": ";
            } else {
                out.append(", ").append(f.field->id).append(1, ' ');
            }
            append_field_text(out, f, record);
            continue;
        }
        out += "  ";
        append_field_name(out, f);
        out += ": ";
        append_field_text(out, f, record);
        out += '\n';
    }
    if (in_entry) out += '\n';
    out += "  spells known: " + std::to_string(spells.size()) + " of " +
           std::to_string(layout::character_field("spells").count) + "\n";
    wrap_list(out, spells, "   ");
}

std::string position_sheet(const PositionRecord& record) {
    std::string out = "position\n";
    for (const layout::FieldRef& f : position_record_fields()) {
        out += "  " + field_name(f) + ": " + field_text(f, record) + "\n";
    }
    return out;
}

int show_command(int argc, char** argv) {
    const Words w = split_words(argc, argv, {"--json"});
    if (!w.unknown.empty() || w.plain.empty() || w.plain.size() > 2) return misuse("--show");
    InspectedFile file;
    std::string error;
    // An unreadable file gives status 1 here, whereas a slot that is malformed or not in the file
    // gives 2.
    if (!load_input(w.plain[0], &file, &error)) return refuse(kRefused, error);
    std::optional<int> only;
    if (w.plain.size() == 2) {
        only = slot_number(w.plain[1]);
        if (!only) return refuse_slot(kTrouble, w.plain[1]);
        // Tested after the number itself, so a word that is no slot is refused as such even for a
        // single character. Only then is the file asked whether it has slots, and whether it has
        // this one.
        if (file.is_character_file) {
            return refuse(kTrouble, printable(file.path) + " holds one character: it has no slots");
        }
        if (!find_slot(file, *only)) {
            return refuse(kTrouble,
                          printable(file.path) + " holds no slot " + std::to_string(*only + 1));
        }
    }
    if (has(w, "--json")) {
        say(file_json_text(file, only));
        return kDone;
    }
    std::string out;
    if (file.is_character_file) {
        out +=
            printable(file.path) +
            (file.kind == FileKind::kExport ? ": export of one character\n" : ": character file\n");
        append_character_sheet(out, file.slots.front().record);
    } else {
        // An export is headed by the number of slots it holds, a save file by its party count; the
        // two need not agree with the lines that follow, since empty slots are listed too.
        out += printable(file.path) +
               (file.kind == FileKind::kExport
                    ? ": export of " + std::to_string(file.slots.size()) + " slot" +
                          (file.slots.size() == 1 ? "" : "s")
                    : ": save file, party of " + std::to_string(file.party_count)) +
               "\n";
        for (const InspectedSlot& s : file.slots) {
            if (only && s.slot != *only) continue;
            // In a full listing an empty slot takes one line. A slot asked for by number is shown
            // in full even when its name says it holds no character, with a remark beside the
            // label.
            if (!s.holds_character && !only) {
                out += slot_label(s) + ": -- No Char --\n";
                continue;
            }
            out += slot_label(s) + (s.holds_character ? "" : " (holds no character by its name)") +
                   "\n";
            append_character_sheet(out, s.record);
        }
        // The position belongs to the party and not to a slot, so it is left out when one slot was
        // asked for.
        if (!only && file.position) out += position_sheet(*file.position);
    }
    say(out);
    return kDone;
}

// --- --export and --import -----------------------------------------------------

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    // Device and inode are compared, not the spelling, so a link or another path to the same file
    // is recognised. If either name cannot be looked up, the answer is no.
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// An export replaces only a file that is itself a JSON text: a mistyped name
// must not cost a save file or anything else.
bool export_target_refused(const std::string& target, const InspectedFile& save, std::string* why) {
    // True means refuse, with the reason set. The save file, its backups and scenario names are
    // tested first, so they are refused whatever they contain.
    bool game_file = same_file(target, save.path) || is_scenario_name(target);
    for (const std::string& backup : backup_paths(save.path)) {
        game_file = game_file || same_file(target, backup);
    }
    if (game_file) {
        *why = printable(target) + " is one of the game's own files; nothing was written";
        return true;
    }
    struct stat info {};
    // A target that cannot be looked up is let through: usually it does not exist yet, and any
    // other trouble shows when it is written.
    if (::stat(target.c_str(), &info) != 0) return false;
    if (!S_ISREG(info.st_mode)) {
        *why = printable(target) + " is not an ordinary file; nothing was written";
        return true;
    }
    std::string unread;
    const std::optional<std::vector<std::uint8_t>> bytes = read_whole_file(target, &unread);
    if (!bytes) {
        *why = unread + "; nothing was written";
        return true;
    }
    // An empty file may be replaced, as there is nothing in it to lose. Anything else must look
    // like JSON.
    if (!bytes->empty() && !looks_like_json(*bytes)) {
        *why = printable(target) + " exists and is no exported character; nothing was written";
        return true;
    }
    return false;
}

// The save file a command writes or exports from: a save file, nothing else.
bool is_save_file(const InspectedFile* save, std::string* error) {
    if (save->kind != FileKind::kSaveFile) {
        *error = printable(save->path) +
                 (save->kind == FileKind::kExport ? " is an export, not a save file"
                                                  : " is a character file, not a save file") +
                 " (" + command_for_files("veldrin --show", {save->path}) + " shows it)";
        return false;
    }
    return true;
}
bool load_save(const std::string& name, InspectedFile* save, std::string* error) {
    // The order matters: the kind that is_save_file tests is known only after loading has
    // succeeded.
    return load_input(name, save, error) && is_save_file(save, error);
}

// Standard output that is the save file or one of its copies: an export
// appended there (">>") would make the save file longer.
bool output_is_game_file(const InspectedFile& save) {
    struct stat out {
    }, file{};
    // Looks at the open descriptor, since a redirected output has no name to compare. A pipe or a
    // terminal is no regular file and cannot be the save file.
    if (::fstat(STDOUT_FILENO, &out) != 0 || !S_ISREG(out.st_mode)) return false;
    std::vector<std::string> names = backup_paths(save.path);
    names.push_back(save.path);
    for (const std::string& name : names) {
        if (::stat(name.c_str(), &file) == 0 && file.st_dev == out.st_dev &&
            file.st_ino == out.st_ino) {
            return true;
        }
    }
    return false;
}

int export_command(int argc, char** argv) {
    const Words w = split_words(argc, argv, {});
    if (!w.unknown.empty() || w.plain.size() != 3) return misuse("--export");
    const std::optional<int> slot = slot_number(w.plain[1]);
    if (!slot) return refuse_slot(kTrouble, w.plain[1]);
    InspectedFile save;
    std::string error;
    if (!load_save(w.plain[0], &save, &error)) return refuse(kRefused, error);
    const std::string& target = w.plain[2];
    // The text is complete before the target is looked at, so nothing is half written because of a
    // problem with the save file.
    const std::string text = file_json_text(save, slot);
    if (target == kStandardStream) {
        // A save file that came from standard input has no path to compare with the output, so the
        // test is skipped for it.
        if (save.path != kStandardStream && output_is_game_file(save)) {
            return refuse(kRefused, "standard output is " + printable(save.path) +
                                        " or one of its copies; nothing was written");
        }
        if (!write_out(text)) {
            return refuse(kRefused,
                          std::string("cannot write standard output: ") + std::strerror(errno));
        }
        return kDone;
    }
    if (export_target_refused(target, save, &error)) return refuse(kRefused, error);
    struct stat existing {};
    // An existing file keeps its permissions. The mask drops the file type from the mode: 0100644
    // becomes 0644. A new file gets the default mode.
    const mode_t mode = ::stat(target.c_str(), &existing) == 0 ? existing.st_mode & 07777
                                                               : platform::default_file_mode();
    platform::remove_stale_temporaries(target);
    const platform::ReplaceResult result = platform::replace_file(
        target, mode,
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                      text.size()));
    if (!result) {
        // A failure at this step concerns the folder and not the contents, so it has a wording of
        // its own. The status is still a refusal, because the export may not last.
        const bool unsynced = result.failed == platform::ReplaceStep::sync_directory;
        return refuse(kRefused,
                      (unsynced ? "Cannot sync the folder of " : "Cannot write ") +
                          printable(target) + ": " + std::strerror(result.error) +
                          (unsynced ? " (the new file may not survive a power cut)" : ""));
    }
    return kDone;
}

// The bytes of the file an import brings: standard input, or an ordinary file.
std::optional<std::vector<std::uint8_t>> read_import_bytes(const std::string& name,
                                                           std::string* shown, std::string* why) {
    // The display name is set before anything can fail, so that the caller can use it in its own
    // messages as well. Standard input is read directly; a named file is first resolved through
    // find_dos_name.
    if (names_standard_input(name)) {
        *shown = "standard input";
        std::vector<std::uint8_t> bytes;
        if (!read_standard_input(&bytes, why)) return std::nullopt;
        return bytes;
    }
    const std::string path = platform::find_dos_name(name);
    *shown = printable(path);
    struct stat info {};
    // The lookup comes before the read so that a missing file gives the system's reason, and a
    // folder or a pipe is refused without being opened.
    if (::stat(path.c_str(), &info) != 0) {
        *why = "Cannot open " + *shown + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        *why = *shown + " is not an ordinary file";
        return std::nullopt;
    }
    return read_whole_file(path, why);
}

// The character an import brings: from an export (its one character, or the
// one for the slot), or a bare 584-byte character file. Either way its name
// must pass the name check, or the slot would count as empty afterwards.
struct Imported {
    CharacterRecord record{};
    std::optional<PositionRecord> position;  // when the export gives the party's position
};
bool read_import(const std::string& name, int slot, Imported* imported, std::string* why) {
    CharacterRecord* record = &imported->record;
    std::string shown;
    const std::optional<std::vector<std::uint8_t>> bytes = read_import_bytes(name, &shown, why);
    if (!bytes) return false;
    // The contents decide, not the file's name. JSON is looked for first, and only bytes that do
    // not look like it are measured against the size of a record.
    if (looks_like_json(*bytes)) {
        ExportDocument doc;
        const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        if (!read_export(text, &doc, why)) {
            *why = shown + ": " + *why;
            return false;
        }
        const ExportedCharacter* chosen = nullptr;
        // A lone character goes into whatever slot was asked for, so an export of slot 2 can be
        // imported into slot 5. With several, the one with the matching slot is taken; both
        // numbers count from 0 here, and if two match, the later one is used.
        if (doc.characters.size() == 1) {
            chosen = &doc.characters.front();
        } else {
            for (const ExportedCharacter& c : doc.characters) {
                if (c.slot == slot) chosen = &c;
            }
        }
        if (!chosen) {
            *why = shown + " holds " + std::to_string(doc.characters.size()) +
                   " characters and none for slot " + std::to_string(slot + 1);
            return false;
        }
        *record = chosen->record;
        // The position comes along whichever character was chosen, as the document holds one for
        // the whole party.
        imported->position = doc.position;
    } else if (bytes->size() == kRecordSize) {
        std::copy(bytes->begin(), bytes->end(), record->begin());
    } else {
        *why = shown + " is " + std::to_string(bytes->size()) +
               " bytes long: a character file is " + std::to_string(kRecordSize) +
               " bytes, and an export is a JSON object";
        return false;
    }
    // Applies to both forms of input. The record is already filled in at this point, so a caller
    // must go by the result and not by the contents.
    if (!name_holds_character(*record)) {
        const std::string character_name = record_name(*record);
        *why = shown + ": name: " +
               (character_name.empty()
                    ? std::string("is empty")
                    : "\"" + printable(character_name) + "\" is not taken for a character's name") +
               ", so the slot would count as empty; give it a name of letters, digits and "
               "punctuation";
        return false;
    }
    return true;
}

constexpr const char* kUnwritable =
    "the save file to change must be named: standard input cannot be written back";

// The save file --set changes, opened once for update and locked:
// everything after looks at the bytes read under that lock. A file
// that cannot be opened so is looked at all the same, so that every refusal
// reads as it would; its own comes where the write would be. Standard input
// cannot be written back: the file must be named.
struct SaveToChange {
    // When opened is false, the session holds no file to write and the inspected contents came
    // from an ordinary load. The reason is kept in not_opened until the write would be due.
    SaveSession session;
    bool opened = false;
    std::string not_opened;
    InspectedFile save;
};
bool open_to_change(const std::string& name, SaveToChange* c, std::string* error) {
    if (names_standard_input(name)) {
        *error = kUnwritable;
        return false;
    }
    // The name is resolved once, and the same path serves for the session and for the inspection,
    // so messages and the open file refer to the same thing.
    const std::string save_path = platform::find_dos_name(name);
    // Tidying is put off with kTidyLater, which leaves the choice to carry_out: a dry run does not
    // tidy.
    c->opened = c->session.open(save_path, "r+b", LeftOvers::kTidyLater) == OpenResult::kOpened;
    // Copied at once, because later calls on the session may put another message in its place.
    c->not_opened = c->session.last_error;
    if (c->opened && !inspect_bytes(save_path, c->session.contents(), &c->save, error)) {
        *error = printable(*error);
        return false;
    }
    // Both roads end with the same check of the kind, so an export or a character file is refused
    // alike whether or not it could be opened for writing.
    return c->opened ? read_if_export(&c->save, error) && is_save_file(&c->save, error)
                     : load_save(name, &c->save, error);
}

// The slot a command writes must hold a character: as with a load on the
// main screen, a slot without one lies over other game data.
bool slot_takes_character(const InspectedFile& save, int slot, std::string* error) {
    // The slot counts from 0 and is not checked against the list, so the caller must already have
    // a valid slot and a save file.
    if (save.slots[static_cast<std::size_t>(slot)].holds_character) return true;
    *error =
        "slot " + std::to_string(slot + 1) + " of " + printable(save.path) + " holds no character";
    return false;
}

// A change of the save file that --set makes: the file whole as it is to
// be, the bytes that are written, and what is said for it.
struct PlannedWrite {
    // begin and end mark the changed bytes within wanted, with end one past the last. The lines
    // are worked out beforehand, so a dry run and a real one print the same text.
    std::vector<std::uint8_t> wanted;
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string label;               // "slot 2 ISELDA"
    std::vector<std::string> lines;  // the changes, a line each
    std::string at_risk;             // what a failed write may have left unwritten
};

// The write makes the backup copy before it changes a byte, and checks that
// the file on the disk still holds the bytes read. A dry run says the same
// and writes nothing.
int carry_out(SaveToChange& c, const PlannedWrite& plan, bool dry_run) {
    const InspectedFile& save = c.save;
    // Under its lock the file is tidied of what a killed run left beside it,
    // even when nothing is written.
    if (!dry_run) c.session.tidy_left_overs();
    // Compared before the dry run and before the failed open, so asking for values the file
    // already has succeeds even when it cannot be opened for writing.
    if (plan.wanted == save.bytes) {
        c.session.close();
        say(plan.label + ": nothing to change\n");
        return kDone;
    }
    if (dry_run) {
        // Closed before the text is printed, so the lock is not held while output waits for its
        // reader.
        c.session.close();
        std::string out;
        for (const std::string& line : plan.lines) out += line + "\n";
        say(out + "dry run: nothing was written to " + printable(save.path) + "\n");
        return kDone;
    }
    // The point where a file that could not be opened for update is finally refused; all checks of
    // slot, keys and values have had their say by now.
    if (!c.opened) return refuse(kRefused, printable(c.not_opened) + "; nothing was written");
    // A failing close counts as a failed write. The close is not reached when the write itself
    // fails, which is why the session is closed again below.
    if (!c.session.write(plan.wanted, plan.begin, plan.end) || !c.session.close()) {
        // The reason is copied before that second close, which could replace it.
        const std::string why = c.session.last_error;
        c.session.close();
        return refuse(kRefused, printable(why) + "; " + plan.at_risk);
    }
    // Printed after the close has succeeded, so no change is announced that may not have reached
    // the file. The summary goes to standard error and leaves standard output to the lines.
    for (const std::string& line : plan.lines) say(line + "\n");
    std::fputs(change_summary(save.path, save.bytes, c.session.contents()).c_str(), stderr);
    return kDone;
}

int import_command(int argc, char** argv) {
    const Words w = split_words(argc, argv, {"--json"});
    if (!w.unknown.empty() || w.plain.size() != 3) return misuse("--import");
    const std::optional<int> slot = slot_number(w.plain[1]);
    if (!slot) return refuse_slot(kTrouble, w.plain[1]);
    // Refused before anything is read, because a save file from standard input could be looked at
    // but not written back.
    if (names_standard_input(w.plain[0])) {
        return refuse(kRefused, std::string(kUnwritable) + "; nothing was written");
    }
    // The save file is opened once, for update and locked, and everything
    // below looks at the bytes read under that lock. A file that cannot be
    // opened so is looked at all the same, so that every refusal reads as it
    // would; its own comes where the write would be.
    const std::string save_path = platform::find_dos_name(w.plain[0]);
    SaveSession session;
    const bool opened =
        session.open(save_path, "r+b", LeftOvers::kTidyLater) == OpenResult::kOpened;
    const std::string not_opened = session.last_error;
    InspectedFile save;
    std::string error;
    if (opened && !inspect_bytes(save_path, session.contents(), &save, &error)) {
        return refuse(kRefused, printable(error) + "; nothing was written");
    }
    // An export or a character file may open for update just as well as a save file, so its kind
    // is checked on both roads before a slot is picked from it.
    const bool looked_at = opened ? read_if_export(&save, &error) && is_save_file(&save, &error)
                                  : load_save(w.plain[0], &save, &error);
    if (!looked_at) return refuse(kRefused, error + "; nothing was written");
    const InspectedSlot& old = save.slots[static_cast<std::size_t>(*slot)];
    // As with a load on the main screen, a slot without a character lies over
    // other game data and takes no character.
    if (!old.holds_character) {
        return refuse(kRefused, "slot " + std::to_string(*slot + 1) + " of " +
                                    printable(save.path) +
                                    " holds no character; nothing was written");
    }
    Imported imported;
    // Read after the save file has been accepted and its slot found to hold a character, so a
    // problem with the target is the one reported first.
    if (!read_import(w.plain[2], *slot, &imported, &error)) {
        return refuse(kRefused, error + "; nothing was written");
    }
    const CharacterRecord& record = imported.record;
    // The party's position, where the export gives one, is the export's too.
    std::vector<FieldChange> position_changed;
    if (imported.position) {
        // The whole import is refused, not just the position: taking the character alone would do
        // half of what the export asks.
        if (!save.position) {
            return refuse(kRefused, printable(platform::find_dos_name(w.plain[2])) +
                                        ": position: " + printable(save.path) +
                                        " holds no position record to take it; nothing was "
                                        "written");
        }
        position_changed = position_changes(*save.position, *imported.position);
    }
    // Worked out from the old record while it is still at hand, since the report comes after the
    // write.
    const std::vector<FieldChange> changes = record_changes(old.record, record);
    // Called once at the end, with true after a write and false when the bytes were already the
    // same. As --json is the one option this command knows, an empty list of options means plain
    // text.
    auto report = [&](bool changed) {
        if (w.options.empty()) {
            if (!changed) say(slot_label(old) + ": nothing to change\n");
            for (const FieldChange& c : changes) say(slot_label(old) + ": " + c.line() + "\n");
            for (const FieldChange& c : position_changed) say("position: " + c.line() + "\n");
            return;
        }
        std::string text;
        JsonWriter out(&text);
        open_document(out);
        out.key("file");
        out.text(printable(save.path));
        out.key("from");
        out.text(printable(platform::find_dos_name(w.plain[2])));
        out.key("slot");
        out.number(*slot + 1);
        out.key("name");
        // The name is that of the character that was in the slot, as in the labels of the text
        // form; a new name shows up among the changes.
        out.text(printable(record_name(old.record)));
        out.key("changed");
        out.boolean(changed);
        out.key("changes");
        write_change_list(out, changes);
        out.key("position");
        write_change_list(out, position_changed);
        out.close_object();
        say(text + "\n");
    };
    // Starts as a copy of the file, so every byte outside the slot and the position's named fields
    // stays as it was.
    std::vector<std::uint8_t> wanted = save.bytes;
    std::copy(record.begin(), record.end(), wanted.begin() + static_cast<std::ptrdiff_t>(old.at));
    if (imported.position) {
        // Only the named fields come from the export: it holds no other byte of the record.
        PositionRecord merged = *save.position;
        // Copying the imported record over whole would also replace the bytes that no field names.
        // Taking the fields one at a time leaves those as the save file has them.
        for (const layout::Field& f : layout::kPositionFields) {
            layout::set_value(f, merged, layout::get_value(f, *imported.position));
        }
        std::copy(merged.begin(), merged.end(),
                  wanted.begin() + static_cast<std::ptrdiff_t>(save.position_at));
    }
    // Under its lock the file is tidied of what a killed run left beside it,
    // even when nothing is written.
    session.tidy_left_overs();
    std::fputs(left_alone_report(session).c_str(), stderr);
    // The bytes decide and not the lists of changes. When they are equal no write is made, and the
    // command succeeds even if the file could not be opened for update.
    if (wanted == save.bytes) {
        session.close();
        report(false);
        return kDone;
    }
    if (!opened) return refuse(kRefused, printable(not_opened) + "; nothing was written");
    // Both write roads make the backup copy before they change a byte.
    const bool written =
        position_changed.empty() ? session.write_slot(*slot, record) : session.write(wanted);
    if (!written || !session.close()) {
        // Kept before the close below, which could set another reason.
        const std::string why = session.last_error;
        session.close();
        return refuse(kRefused, printable(why) + "; " + slot_label(old) +
                                    " may not hold the imported character");
    }
    report(true);
    std::fputs(change_summary(save.path, save.bytes, session.contents()).c_str(), stderr);
    return kDone;
}

// --- --set and --get -----------------------------------------------------------

int set_command(int argc, char** argv) {
    const Words w = split_words(argc, argv, {"--dry-run"});
    if (!w.unknown.empty() || w.plain.size() < 3) return misuse("--set");
    const std::optional<int> slot = slot_number(w.plain[1]);
    if (!slot) return refuse_slot(kTrouble, w.plain[1]);
    std::vector<Assignment> assignments;
    std::string error;
    // The words are checked before the file is opened, so a misspelt key costs neither a lock nor
    // a read.
    if (!read_assignments({w.plain.begin() + 2, w.plain.end()}, &assignments, &error)) {
        return refuse(kRefused, error + "; nothing was written");
    }
    SaveToChange c;
    if (!open_to_change(w.plain[0], &c, &error)) {
        return refuse(kRefused, error + "; nothing was written");
    }
    const InspectedFile& save = c.save;
    const InspectedSlot& old = save.slots[static_cast<std::size_t>(*slot)];
    // Keys of the two records have different conditions, so it is noted which kinds were given. A
    // set of position keys alone works even when the slot named holds no character.
    const bool sets_character = std::any_of(assignments.begin(), assignments.end(),
                                            [](const Assignment& a) { return !a.key.in_position; });
    const bool sets_position = std::any_of(assignments.begin(), assignments.end(),
                                           [](const Assignment& a) { return a.key.in_position; });
    if (sets_character && !slot_takes_character(save, *slot, &error)) {
        return refuse(kRefused, error + "; nothing was written");
    }
    // Where the file has no position record there is no place to write one, and the blank record
    // made below must not be mistaken for it.
    if (sets_position && !save.position) {
        return refuse(kRefused, printable(save.path) +
                                    " has no room for the party's position before its records;"
                                    " nothing was written");
    }
    CharacterRecord record = old.record;
    // The blank record stands in where the file has none. No assignment can reach it, since
    // position keys were refused just above.
    PositionRecord position = save.position.value_or(PositionRecord{});
    if (!apply_assignments(assignments, &record, &position, &error)) {
        return refuse(kRefused, error + "; nothing was written");
    }
    const std::optional<std::string> unfit = unfit_name(record);
    // The name is judged after all assignments, so one set in the same command counts. It is not
    // judged when only the position is set, because the slot may then be an empty one.
    if (sets_character && unfit) return refuse(kRefused, *unfit + "; nothing was written");
    PlannedWrite plan;
    plan.wanted = save.bytes;
    plan.label = slot_label(old);
    std::copy(record.begin(), record.end(),
              plan.wanted.begin() + static_cast<std::ptrdiff_t>(old.at));
    for (const FieldChange& change : record_changes(old.record, record)) {
        plan.lines.push_back(plan.label + ": " + change.line());
    }
    if (save.position) {
        // Copied whole even if no position key was given. The bytes are then the file's own, so
        // neither the comparison nor the list of changes sees anything.
        std::copy(position.begin(), position.end(),
                  plan.wanted.begin() + static_cast<std::ptrdiff_t>(save.position_at));
        for (const FieldChange& change : position_changes(*save.position, position)) {
            plan.lines.push_back("position: " + change.line());
        }
    }
    // One write, from the first byte that changes to the last.
    const auto first = std::mismatch(save.bytes.begin(), save.bytes.end(), plan.wanted.begin());
    plan.begin = static_cast<std::size_t>(first.first - save.bytes.begin());
    plan.end = plan.wanted.size();
    while (plan.end > plan.begin && plan.wanted[plan.end - 1] == save.bytes[plan.end - 1])
        --plan.end;
    plan.at_risk = printable(save.path) + " may not hold the values set";
    return carry_out(c, plan, has(w, "--dry-run"));
}

// Every key --set and --get take, one a line: for the user and the shells'
// completion.
int list_keys() {
    std::string out;
    for (const std::string& key : field_keys()) out += key + "\n";
    if (!write_out(out)) {
        return refuse(kTrouble,
                      std::string("cannot write standard output: ") + std::strerror(errno));
    }
    return kDone;
}

int get_command(int argc, char** argv) {
    const Words w = split_words(argc, argv, {"--json", "--keys"});
    // --keys is accepted alone, with no file and no other option. Together with anything else it
    // falls through to the misuse below.
    if (w.unknown.empty() && w.plain.empty() && w.options == std::vector<std::string>{"--keys"}) {
        return list_keys();
    }
    if (!w.unknown.empty() || has(w, "--keys") || w.plain.size() < 3) return misuse("--get");
    const std::optional<int> slot = slot_number(w.plain[1]);
    if (!slot) return refuse_slot(kTrouble, w.plain[1]);
    std::vector<FieldKey> keys;
    std::string error;
    // All keys are looked up before the file is loaded, and the first unknown one ends the
    // command.
    for (std::size_t i = 2; i < w.plain.size(); ++i) {
        const std::optional<FieldKey> key = find_field_key(w.plain[i], &error);
        if (!key) return refuse(kRefused, error);
        keys.push_back(*key);
    }
    InspectedFile file;
    if (!load_input(w.plain[0], &file, &error)) return refuse(kRefused, error);
    if (file.is_character_file) {
        return refuse(kTrouble, printable(file.path) + " holds one character: it has no slots (" +
                                    command_for_files("veldrin --show", {file.path}) +
                                    " shows it)");
    }
    const InspectedSlot* s = find_slot(file, *slot);
    // get_json and the loop below use the slot without another test, so a missing one has to end
    // here.
    if (!s) {
        return refuse(kTrouble,
                      printable(file.path) + " holds no slot " + std::to_string(*slot + 1));
    }
    // The keys are all tested before output starts, so a refusal does not follow some values
    // already printed. Position keys can be read through a slot that holds no character.
    for (const FieldKey& key : keys) {
        if (key.in_position && !file.position) {
            return refuse(kRefused, printable(file.path) + " holds no party position");
        }
        if (!key.in_position && !s->holds_character) {
            return refuse(kRefused, "slot " + std::to_string(*slot + 1) + " of " +
                                        printable(file.path) + " holds no character");
        }
    }
    std::string out;
    if (has(w, "--json")) {
        // Indented by two, with characters outside ASCII escaped, so the output does not depend on
        // the reader's encoding.
        out = get_json(file, *slot, keys).dump(2, ' ', true) + "\n";
    } else {
        // One line a key, in the order asked. An empty value still takes its line, so a script can
        // count on line N belonging to key N.
        for (const FieldKey& key : keys) {
            out +=
                (key.in_position ? key_text(key, *file.position) : key_text(key, s->record)) + "\n";
        }
    }
    if (!write_out(out)) {
        return refuse(kTrouble,
                      std::string("cannot write standard output: ") + std::strerror(errno));
    }
    return kDone;
}

// --- --dry-run ---------------------------------------------------------------

// A batch run that came to its end: the terminal given back (its question may
// have taken it) and standard output out before the reason goes to standard
// error, as at the end of the program.
int batch_end(const platform::ExitStatus& end) {
    con::detach_display();
    std::fflush(stdout);
    std::fputs(end.stderr_text.c_str(), stderr);
    return end.status;
}

// The batch run as usual, with nothing written; then what it would have changed.
int dry_run_command(int argc, char** argv) {
    // Rebuilds the arguments as if the command had not been typed. For veldrin --dry-run --json
    // SAVE /SWITCH it starts with four words, and after --json is erased veldrin, SAVE and /SWITCH
    // remain.
    std::vector<char*> shifted(argv + 1, argv + argc);
    shifted[0] = argv[0];
    bool json = false;
    if (shifted.size() > 1 && std::strcmp(shifted[1], "--json") == 0) {
        json = true;
        shifted.erase(shifted.begin() + 1);
    }
    // One "--" is dropped here, directly before the file, so that a name beginning with a dash can
    // be given.
    if (shifted.size() > 1 && std::strcmp(shifted[1], "--") == 0)
        shifted.erase(shifted.begin() + 1);
    if (shifted.size() < 3 || shifted[2][0] != '/') return misuse("--dry-run");
    // The count is taken before the null is added and includes it, so three words give 4. The
    // calls below pass argc - 1, which is 3, and the list ends in a null as argv does.
    argc = static_cast<int>(shifted.size()) + 1;
    shifted.push_back(nullptr);
    BatchDryRun dry_run;
    ScenarioDatabase scenario;
    // The scenario check comes first, as its result may end the run before a save file is touched.
    if (std::optional<platform::ExitStatus> end =
            scenario_check(scenario, {"veldrin --dry-run", argc - 1, shifted.data(), 1})) {
        return batch_end(*end);
    }
    SaveSession session;
    // The batch code gets the address of dry_run, fills in the path, the bytes read and the
    // planned records, and returns a status only when the run is over.
    if (std::optional<platform::ExitStatus> end =
            HandleCommandLine(argc - 1, shifted.data(), session, &dry_run)) {
        return batch_end(*end);
    }
    // Left out for JSON, where a line of text before the object would spoil it for a parser.
    if (!json) con::out("CommandLine Mode\r\n");
    if (dry_run.path.empty()) return 0;  // a listing only
    InspectedFile before;
    std::string error;
    FileDiff diff;
    bool diffed = false;
    // The file as the run read it, through its one open.
    const std::vector<std::uint8_t>& bytes = dry_run.bytes;
    // Works from the bytes the run handed back and does not read the file again, so the comparison
    // cannot mix two states of it.
    if (!bytes.empty() && inspect_bytes(dry_run.path, bytes, &before, &error)) {
        std::vector<std::uint8_t> planned = bytes;
        for (int slot = 0; slot < kSlotCount; ++slot) {
            // Slots the run did not plan to change keep the bytes that were read, so they show no
            // difference.
            if (!dry_run.records[slot]) continue;
            const CharacterRecord& r = *dry_run.records[slot];
            std::copy(r.begin(), r.end(),
                      planned.begin() + static_cast<std::ptrdiff_t>(before.slots[slot].at));
        }
        InspectedFile after;
        // The planned bytes are inspected like a real file and compared as --diff would, which
        // gives both commands the same wording.
        diffed = inspect_bytes(dry_run.path, planned, &after, &error) &&
                 diff_files(before, after, std::nullopt, &diff, &error);
    }
    if (json) {
        // JSON has no way here to leave the changes out, so a failed comparison is refused. The
        // text form goes on and prints its closing line without them.
        if (!diffed) {
            return refuse(kRefused, "cannot read " + printable(dry_run.path) +
                                        " again to say what the run would change; nothing was "
                                        "written");
        }
        std::string text;
        JsonWriter out(&text);
        open_document(out);
        out.key("file");
        out.text(printable(dry_run.path));
        out.key("written");
        // A constant, since this command writes nothing; it lets a script tell this object from
        // the report of a real write.
        out.boolean(false);
        out.key("identical");
        out.boolean(diff.identical);
        write_changes(out, diff);
        out.close_object();
        say(text + "\n");
        return 0;
    }
    if (diffed) {
        for (const std::string& line : diff_lines(diff)) say(line + "\n");
    }
    say("dry run: nothing was written to " + printable(dry_run.path) + "\n");
    return 0;
}

}  // namespace

// The commands by field name, one row each, in the order --help lists them.
// A row's help is its lines in --help, 80 columns at most: the text must not
// wrap in the smallest terminal.
constexpr Command kCommands[] = {
    {"--diff", "veldrin --diff [--json] [-q] OLD NEW [SLOT]",
     "  veldrin --diff OLD NEW [SLOT]         what differs, field by field (save\n"
     "                                        files, character files, JSON exports;\n"
     "                                        exit 0 same, 1 different, 2 trouble;\n"
     "                                        --json for scripts, -q only whether)\n",
     diff_command},
    {"--show", "veldrin --show [--json] FILE [SLOT]",
     "  veldrin --show [--json] FILE [SLOT]   every named field, as text or JSON\n", show_command},
    {"--export", "veldrin --export SAVE SLOT FILE.json",
     "  veldrin --export SAVE SLOT FILE.json  one character as JSON\n", export_command},
    {"--import", "veldrin --import [--json] SAVE SLOT FILE.json",
     "  veldrin --import SAVE SLOT FILE.json  a character back from JSON or a\n"
     "                                        character file (the save file is\n"
     "                                        copied to .BAK first; --json)\n",
     import_command},
    {"--dry-run", "veldrin --dry-run [--json] SAVE /SWITCH [/SWITCH ...]",
     "  veldrin --dry-run SAVE /SWITCH ...    the batch run, nothing written:\n"
     "                                        prints what it would change (--json)\n",
     dry_run_command},
    {"--check", "veldrin --check [--json] FILE [SLOT]",
     "  veldrin --check [--json] FILE [SLOT]  what the game cannot hold, a line each\n"
     "                                        (exit 0 sound, 1 findings, 2 trouble)\n",
     check_command},
    {"--restore", "veldrin --restore [--json] FILE [N]",
     "  veldrin --restore FILE [N]            lists the copies FILE.BAK .. FILE.BAK.4\n"
     "                                        and the kept states (5 on); with N puts\n"
     "                                        that one back (the file as it was\n"
     "                                        becomes copy 0: N=0 undoes that;\n"
     "                                        --json for scripts)\n",
     restore_command},
    {"--watch", "veldrin --watch [--json] SAVE",
     "  veldrin --watch [--json] SAVE         a line for each save the game makes,\n"
     "                                        its states kept (until Ctrl-C)\n",
     watch_command},
    {"--set", "veldrin --set [--dry-run] SAVE SLOT KEY=VALUE [KEY=VALUE ...]",
     "  veldrin --set SAVE SLOT KEY=VALUE ... fields by their JSON keys, in one\n"
     "                                        write: strength=18 items[3].charges=5\n"
     "                                        race_name=Dwarf position.x=4\n"
     "                                        (--dry-run writes nothing)\n",
     set_command},
    {"--get", "veldrin --get [--json] FILE SLOT KEY [KEY ...] (--get --keys lists the keys)",
     "  veldrin --get FILE SLOT KEY ...       the values of those keys, one a line;\n"
     "                                        --json as an object; --get --keys\n"
     "                                        lists every key\n",
     get_command},
};

// The table lives as long as the program, so the span may be kept.
std::span<const Command> by_name_commands() {
    return kCommands;
}

// The whole word must match: a shortened option finds nothing and gives null.
const Command* find_command(std::string_view option) {
    for (const Command& c : kCommands) {
        if (c.option == option) return &c;
    }
    return nullptr;
}

int misuse(std::string_view option) {
    // Other commands call this with their own name, so the usage line comes from the same row that
    // --help uses. An option without a row gets the general hint.
    if (const Command* c = find_command(option)) {
        return refuse(2, "usage: " + std::string(c->usage) + " (see veldrin --help)");
    }
    return refuse(2, "see veldrin --help");
}

// The argument must not be null, since a string_view is made from it.
bool is_field_command(const char* argument) {
    return find_command(argument) != nullptr;
}

int run_field_command(int argc, char** argv) {
    // The result is used without a test, so is_field_command must have said yes to argv[1] first.
    return find_command(argv[1])->run(argc, argv);
}

void show_field_command_usage() {
    std::string text =
        "\n"
        "The position listing:\n"
        "  veldrin '*.DBS' /P                    a line for each save file the pattern\n"
        "                                        matches: its name, map, sub-map, X, Y\n"
        "  veldrin SAVE '/P*.DBS' /SWITCH ...    the listing, then the batch run on SAVE\n"
        "\n"
        "Looking at characters by field name:\n";
    // The rows' help goes in as it stands, newlines included, so a new command appears in --help
    // once it has its row.
    for (const Command& c : kCommands) text += c.help;
    text +=
        "  veldrin --version\n"
        "  veldrin -- FILE ...                   \"--\" ends the options (in commands too)\n"
        "A FILE of \"-\" is standard input (standard output for --export); a file\n"
        "named so is ./-.\n"
        "JSON keys: veldrin-json(5).\n"
        "\n"
        "See veldrin(1).\n";
    say(text);
}

}  // namespace vd
