/*
 * Lists the backup copies and kept states of a save or character file, or puts one of them back.
 * restore_command sorts the words, reads the current file as `now` and, when no number was typed,
 * passes it to list_copies. With a number, read_copy or read_kept loads and checks the chosen
 * bytes before restore_save_file or restore_character_file compares them with `now` and replaces
 * the file. One numbering serves listing and restoring: numbers below kBackupCopies are copies,
 * the rest are kept states in the order kept_states returns them. A save file's session is opened
 * before the choice is read and stays open until the write, so `now` and the write belong to the
 * same open file.
 */
#include "commands/restore_command.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "commands/change_summary.h"
#include "commands/character_json.h"
#include "commands/command_words.h"
#include "commands/named_fields.h"
#include "commands/record_diff.h"
#include "model/inspected_file.h"
#include "model/save_backup.h"
#include "model/save_history.h"
#include "model/save_session.h"
#include "platform/dos_files.h"
#include "platform/file_replace.h"

namespace vd {

namespace {

// Exit status for a request that was understood but could not be carried out; kMisuse is for a
// copy number that cannot be read as one.
constexpr int kRefused = 1;
constexpr int kMisuse = 2;

using Bytes = std::vector<std::uint8_t>;
using Json = nlohmann::ordered_json;

// --json: the listing and the outcome as JSON format 1 objects.
bool json_output = false;

// The buffer starts out empty, so a time that localtime_r cannot convert gives an empty string
// instead of stray bytes.
std::string when_kept(std::time_t t) {
    std::tm local{};
    char text[32] = "";
    if (localtime_r(&t, &local)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string when(const struct stat& info) {
    return when_kept(info.st_mtime);
}

// ISO 8601 local time with its offset from UTC: 2026-12-25T21:14:03+01:00.
std::string iso_time(std::time_t t) {
    std::tm local{};
    char text[40] = "";
    if (localtime_r(&t, &local)) std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    std::string iso = text;
    // strftime writes the offset as +0100, and a colon two characters from the end makes it
    // +01:00. The size test leaves the empty text of a failed conversion alone, where size() - 2
    // would wrap around.
    if (iso.size() > 2) iso.insert(iso.size() - 2, ":");
    return iso;
}

Json names_json(const InspectedFile& file) {
    Json names = Json::array();
    for (const InspectedSlot& s : file.slots) {
        // Slots of a save file without a character are left out. A character file's record is
        // listed even when holds_character is false, since it is what the file consists of.
        if (!s.holds_character && !file.is_character_file) continue;
        names.push_back(printable(field_name_text(s.record)));
    }
    return names;
}

// The party's names, or the character's: who is in the file.
std::string names_in(const InspectedFile& file) {
    std::string names;
    for (const InspectedSlot& s : file.slots) {
        if (!s.holds_character && !file.is_character_file) continue;
        if (!names.empty()) names += ", ";
        names += printable(field_name_text(s.record));
    }
    return names.empty() ? "no characters" : names;
}

// How many named fields differ, and how many bytes no field names.
std::string difference(const InspectedFile& copy, const InspectedFile& now) {
    // diff_files runs with its default detail, which stores every change, so the fields can be
    // counted from the sizes of the change lists. It fails only when one file is a character file
    // and the other is not, or a slot is missing; callers run unfit first, which turns away such a
    // pair.
    FileDiff diff;
    std::string error;
    if (!diff_files(copy, now, std::nullopt, &diff, &error)) return error;
    // `identical` has to be asked first, or an equal copy would read "0 named fields differ".
    if (diff.identical) return "the same as " + printable(now.path) + " now";
    std::size_t fields = diff.position.size();
    for (const CharacterChanges& c : diff.characters) fields += c.changes.size();
    std::string text =
        std::to_string(fields) + (fields == 1 ? " named field differs" : " named fields differ");
    // The field count is given even at zero: a copy that differs in three unnamed bytes alone
    // reads "0 named fields differ, and 3 other bytes".
    if (diff.unnamed_bytes != 0) {
        text += ", and " + std::to_string(diff.unnamed_bytes) + " other byte" +
                (diff.unnamed_bytes == 1 ? "" : "s");
    }
    return text;
}

// Why a copy cannot stand in for the file, or nothing when it can.
std::optional<std::string> unfit(const InspectedFile& copy, const InspectedFile& now) {
    // Only length and kind are compared here, not contents. A copy of another length is turned
    // away before any diff or write, so a restore leaves the file's length as it is.
    if (copy.bytes.size() != now.bytes.size()) {
        return printable(copy.path) + " is " + std::to_string(copy.bytes.size()) +
               " bytes long and " + printable(now.path) + " " + std::to_string(now.bytes.size()) +
               ": it is not a copy of that file";
    }
    if (copy.is_character_file != now.is_character_file) {
        return printable(copy.path) + " is not the same kind of file as " + printable(now.path);
    }
    return std::nullopt;
}

// The history's states, numbered on from the copies: kBackupCopies is the newest.
int list_kept_states(const InspectedFile& now) {
    std::string error;
    const std::vector<KeptState> states = kept_states(now.path, &error);
    // An error from kept_states is reported without ending the listing: whatever states came back
    // with it are still shown.
    if (!error.empty())
        say("kept states of " + printable(now.path) + ": " + printable(error) + "\n");
    if (states.empty()) return 0;
    say("kept states of " + printable(now.path) +
        " (the game's saves and what an undo replaced), newest first:\n");
    int number = kBackupCopies;
    for (const KeptState& state : states) {
        // The number is taken before the state is read, so one that cannot be read still uses up
        // its number. read_kept turns a number back into an index by subtracting kBackupCopies,
        // and skipping a number here would make it restore a different state from the one listed.
        std::string line = "  " + std::to_string(number++) + "  " + when_kept(state.kept);
        std::vector<std::uint8_t> bytes;
        InspectedFile kept;
        // The second call runs only if the first succeeded, so `error` holds the reason of
        // whichever step failed.
        if (!read_kept_state(state, &bytes, &error) ||
            !inspect_bytes(state.path, bytes, &kept, &error)) {
            say(line + "\n     cannot be restored: " + printable(error) + "\n");
            continue;
        }
        if (const std::optional<std::string> why = unfit(kept, now)) {
            say(line + "\n     cannot be restored: " + *why + "\n");
            continue;
        }
        say(line + "  " + difference(kept, now) + "\n     party: " + names_in(kept) + "\n");
    }
    // States that cannot be restored are counted too; list_copies uses the count to choose its
    // closing hint.
    return static_cast<int>(states.size());
}

// One entry of the JSON listing: a copy or a kept state, read as `file`
// unless `why` says why it cannot be.
Json listed_json(int number, const char* kind, const std::string& path, std::time_t time,
                 const InspectedFile& file, std::optional<std::string> why,
                 const InspectedFile& now) {
    Json c = Json::object();
    c["number"] = number;
    c["kind"] = kind;
    c["file"] = printable(path);
    c["time"] = iso_time(time);
    // A reason handed in by the caller means `file` was not read properly, so it must not be
    // compared. The checks run in order, reading, then unfit, then the diff, and the first reason
    // found is the one reported.
    if (!why) why = unfit(file, now);
    FileDiff diff;
    std::string error;
    if (!why && !diff_files(file, now, std::nullopt, &diff, &error)) why = printable(error);
    c["restorable"] = !why.has_value();
    if (why) {
        c["reason"] = *why;
        // An entry that cannot be restored ends here: it has "reason" but none of the comparison
        // keys below, so a reader of the JSON must look at "restorable" first.
        return c;
    }
    std::size_t fields = diff.position.size();
    for (const CharacterChanges& ch : diff.characters) fields += ch.changes.size();
    c["identical"] = diff.identical;
    c["differing_fields"] = fields;
    c["unnamed_bytes"] = diff.unnamed_bytes;
    c["names"] = names_json(file);
    return c;
}

// Gathers copies and kept states into one array under the same numbers as the text listing, told
// apart by "kind". An entry that fails to read stays in the array with its reason.
int list_copies_json(const InspectedFile& now) {
    Json copies = Json::array();
    for (int age = 0; age < kBackupCopies; ++age) {
        const std::string path = backup_path(now.path, age);
        struct stat info {};
        // lstat looks at the name itself, so a symbolic link counts as present even if its target
        // is gone. A missing age is skipped without renumbering: with only ages 0 and 2 on disk,
        // the entries are numbered 0 and 2.
        if (::lstat(path.c_str(), &info) != 0) continue;
        InspectedFile copy;
        std::string error;
        std::optional<std::string> why;
        if (!inspect_file(path, &copy, &error)) why = printable(error);
        copies.push_back(listed_json(age, "copy", path, info.st_mtime, copy, why, now));
    }
    // Kept states are listed for save files only, in step with read_kept, which refuses them for a
    // character file.
    if (!now.is_character_file) {
        std::string error;
        int number = kBackupCopies;
        for (const KeptState& state : kept_states(now.path, &error)) {
            std::vector<std::uint8_t> bytes;
            InspectedFile kept;
            std::string unread;
            std::optional<std::string> why;
            if (!read_kept_state(state, &bytes, &unread) ||
                !inspect_bytes(state.path, bytes, &kept, &unread)) {
                why = printable(unread);
            }
            copies.push_back(
                listed_json(number++, "state", state.path, state.kept, kept, why, now));
        }
    }
    Json j = Json::object();
    j["format"] = kJsonFormat;
    j["file"] = printable(now.path);
    j["copies"] = std::move(copies);
    // The last argument makes the JSON library escape non-ASCII characters, so the output is plain
    // ASCII.
    say(j.dump(2, ' ', true) + "\n");
    return 0;
}

int list_copies(const InspectedFile& now) {
    if (json_output) return list_copies_json(now);
    int found = 0;
    say("copies of " + printable(now.path) + ", newest first:\n");
    for (int age = 0; age < kBackupCopies; ++age) {
        const std::string path = backup_path(now.path, age);
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) continue;
        // Counted before the copy is inspected, so one that cannot be restored still keeps the
        // "none" line from being printed.
        ++found;
        std::string line = "  " + std::to_string(age) + "  " + printable(path) + "  " + when(info);
        InspectedFile copy;
        std::string error;
        if (!inspect_file(path, &copy, &error)) {
            say(line + "\n     cannot be restored: " + printable(error) + "\n");
            continue;
        }
        if (const std::optional<std::string> why = unfit(copy, now)) {
            say(line + "\n     cannot be restored: " + *why + "\n");
            continue;
        }
        say(line + "  " + difference(copy, now) + "\n     " +
            (now.is_character_file ? "character: " : "party: ") + names_in(copy) + "\n");
    }
    if (found == 0) say("  none (veldrin makes NAME.BAK the first time a run changes the file)\n");
    const int states = now.is_character_file ? 0 : list_kept_states(now);
    // With nothing listed there is no N to type, so the hint on how to restore is left out. An
    // empty listing is still a success.
    if (found == 0 && states == 0) return 0;
    say(command_for_files("veldrin --restore", {now.path}) +
        (states == 0 ? " N puts copy N back\n" : " N puts copy or kept state N back\n"));
    return 0;
}

// A copy (0..4) or a kept state (5 on), as typed.
std::optional<int> copy_number(const char* text) {
    const std::size_t length = std::strlen(text);
    // At most four digits are taken, so the largest result is 9999 and the sum below cannot
    // overflow an int. Leading zeros are allowed: "0012" gives 12.
    if (length == 0 || length > 4) return std::nullopt;
    int number = 0;
    for (std::size_t i = 0; i < length; ++i) {
        // Signs, spaces and letters are all turned away here, so a result is never negative.
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        number = number * 10 + (text[i] - '0');
    }
    return number;
}

// Kept state `number` (kBackupCopies and on), read and checked.
bool read_kept(const InspectedFile& now, int number, InspectedFile* kept, std::string* why) {
    std::string error;
    const std::vector<KeptState> states = kept_states(now.path, &error);
    // With kBackupCopies at 5, number 5 is index 0, the newest state, and 7 is index 2. The list
    // is fetched afresh, so a number means its place in the history as it stands now, which may
    // have moved since it was listed. The caller sends only numbers from kBackupCopies up.
    const std::size_t index = static_cast<std::size_t>(number - kBackupCopies);
    if (now.is_character_file || index >= states.size()) {
        *why = "there is no kept state " + std::to_string(number) + " of " + printable(now.path) +
               (error.empty() ? "" : " (" + printable(error) + ")") + "; nothing was written";
        return false;
    }
    // `error` may still hold a complaint from kept_states; if either step below fails, its own
    // reason is used in the refusal.
    std::vector<std::uint8_t> bytes;
    if (!read_kept_state(states[index], &bytes, &error) ||
        !inspect_bytes(states[index].path, bytes, kept, &error)) {
        *why = printable(error) + "; nothing was written";
        return false;
    }
    // The same test as in the listing, so a state shown there as not restorable for its length or
    // kind is refused here as well.
    if (const std::optional<std::string> unfit_why = unfit(*kept, now)) {
        *why = *unfit_why + "; nothing was written";
        return false;
    }
    return true;
}

// The copy to put back, read and checked; false with the reason in *why.
bool read_copy(const InspectedFile& now, int age, InspectedFile* copy, std::string* why) {
    const std::string path = backup_path(now.path, age);
    struct stat info {};
    // Tested apart from inspect_file so that an absent copy is refused by its number and name,
    // while one that exists but cannot be read gets the reader's own reason.
    if (::lstat(path.c_str(), &info) != 0) {
        *why = "there is no copy " + std::to_string(age) + " (" + printable(path) +
               "); nothing was written";
        return false;
    }
    std::string error;
    if (!inspect_file(path, copy, &error)) {
        *why = printable(error) + "; nothing was written";
        return false;
    }
    if (const std::optional<std::string> unfit_why = unfit(*copy, now)) {
        *why = *unfit_why + "; nothing was written";
        return false;
    }
    return true;
}

// What a restore did, as a line or as JSON.
void tell(const InspectedFile& now, const InspectedFile& copy, int age, bool written,
          const std::string& line) {
    if (!json_output) {
        say(line);
        return;
    }
    Json j = Json::object();
    j["format"] = kJsonFormat;
    j["file"] = printable(now.path);
    j["copy"] = age;
    j["from"] = printable(copy.path);
    j["written"] = written;
    // Each line passed in ends with one newline, which is dropped so that the JSON string holds
    // just the sentence.
    j["says"] = line.substr(0, line.size() - 1);
    say(j.dump(2, ' ', true) + "\n");
}

// Used only after a successful write. By then the replaced contents have become copy 0, which is
// why the command it prints ends in 0 whatever number was restored.
std::string restored_line(const InspectedFile& now, int age) {
    return printable(now.path) + (age < kBackupCopies ? ": copy " : ": kept state ") +
           std::to_string(age) + " put back; what the file held before is now copy 0, " +
           printable(backup_path(now.path)) + " (" +
           command_for_files("veldrin --restore", {now.path}) + " 0 takes this back)\n";
}

// `session` holds the file opened for update and locked, as `now` was read
// from it, or is closed with the reason it could not be opened so in
// `not_opened`.
int restore_save_file(const InspectedFile& now, const InspectedFile& copy, int age,
                      SaveSession& session, const std::string& not_opened) {
    // Under its lock the file is tidied of what a killed run left beside it,
    // even when nothing is written.
    session.tidy_left_overs();
    // Sent to stderr, apart from the outcome, which goes through tell.
    std::fputs(left_alone_report(session).c_str(), stderr);
    // Equality is tested before is_open: a file that could not be opened for update still ends
    // with status 0 when it already holds the wanted bytes. Returning here also avoids a needless
    // write and backup, which would make copy 0 a duplicate of the file.
    if (copy.bytes == now.bytes) {
        session.close();
        tell(now, copy, age, false,
             printable(now.path) + " already holds what " + printable(copy.path) +
                 " holds; nothing was written\n");
        return 0;
    }
    if (!session.is_open())
        return refuse(kRefused, printable(not_opened) + "; nothing was written");
    // The on-disk check and the backup copy come with the write.
    if (!session.write(copy.bytes) || !session.close()) {
        // The reason is copied out before the second close, so the message does not depend on what
        // that call does to last_error.
        const std::string why = session.last_error;
        session.close();
        return refuse(kRefused, printable(why));
    }
    tell(now, copy, age, true, restored_line(now, age));
    // Compares the bytes read at the start with those the session holds after the write. The
    // summary goes to stderr, so it is no part of the line or JSON object that tell gives.
    std::fputs(change_summary(now.path, now.bytes, session.contents()).c_str(), stderr);
    return 0;
}

// Does without a session: it reads the file again to see that it is unchanged, backs it up, then
// replaces it. Each step must succeed before the next, so a failure up to the backup leaves the
// file unwritten.
int restore_character_file(const InspectedFile& now, const InspectedFile& copy, int age) {
    if (copy.bytes == now.bytes) {
        tell(now, copy, age, false,
             printable(now.path) + " already holds what " + printable(copy.path) +
                 " holds; nothing was written\n");
        return 0;
    }
    // A character file has no lock; it must still be as it was read, and its
    // record is kept as the newest copy before it is replaced whole.
    if (read_whole_file(now.path) != now.bytes) {
        return refuse(kRefused,
                      printable(now.path) + " changed while it was read; nothing was written");
    }
    std::string error;
    // The backup has to come before the replacement, because the line printed on success promises
    // that the earlier contents are copy 0. If it cannot be made, the restore stops.
    if (!back_up_before_first_change(now.path, now.bytes, &error)) {
        return refuse(kRefused, printable(error) + "; nothing was written");
    }
    struct stat existing {};
    // The mask keeps the permission bits along with set-user-ID, set-group-ID and sticky, and
    // drops the file type. The mode is read from the existing file so that its replacement keeps
    // it; the default serves only when stat fails.
    const mode_t mode = ::stat(now.path.c_str(), &existing) == 0 ? existing.st_mode & 07777
                                                                 : platform::default_file_mode();
    const platform::ReplaceResult result = platform::replace_file(now.path, mode, copy.bytes);
    if (!result) {
        return refuse(kRefused, "Cannot write " + printable(now.path) + ": " +
                                    std::strerror(result.error) + "; it holds what it held");
    }
    tell(now, copy, age, true, restored_line(now, age));
    return 0;
}

}  // namespace

// Takes the program name, --restore, an optional --json, an optional "--", the file, and an
// optional number. The options are erased from a copy of the words, so that afterwards the file is
// argv[2] and the number argv[3] in every form.
int restore_command(int argc, char** argv) {
    // "--" ends the options: a save file's name may begin with "-".
    std::vector<char*> words(argv, argv + argc);
    // --json is looked for before "--" and only in this place, so after "--" the word --json is
    // taken as a file name.
    if (words.size() > 2 && std::strcmp(words[2], "--json") == 0) {
        json_output = true;
        words.erase(words.begin() + 2);
    }
    if (words.size() > 2 && std::strcmp(words[2], "--") == 0) words.erase(words.begin() + 2);
    argc = static_cast<int>(words.size());
    // argv now points into `words`, which must not grow or shrink from here on.
    argv = words.data();
    // Three words ask for the listing, four for a restore.
    if (argc != 3 && argc != 4) return misuse("--restore");
    std::optional<int> age;
    if (argc == 4) {
        age = copy_number(argv[3]);
        if (!age) {
            return refuse(kMisuse, std::string("no copy ") + printable(argv[3]) +
                                       ": a copy is a number from 0 (NAME.BAK) to " +
                                       std::to_string(kBackupCopies - 1) + " (NAME.BAK." +
                                       std::to_string(kBackupCopies - 1) + "), a kept state " +
                                       std::to_string(kBackupCopies) + " or more");
        }
    }
    const std::string path = platform::find_dos_name(argv[2]);
    InspectedFile now;
    std::string error;
    // A save file to put a copy back into is opened once, for update and
    // locked, and looked at in the bytes read under that lock. A file that
    // cannot be opened so (a character file, a file in use) is looked at all
    // the same, so that every refusal reads as it would.
    SaveSession session;
    std::string not_opened;
    // Without a number the && stops before open, so a listing does not open the file for update.
    // kTidyLater puts off the tidying, which restore_save_file does through tidy_left_overs.
    if (age && session.open(path, "r+b", LeftOvers::kTidyLater) == OpenResult::kOpened) {
        if (!inspect_bytes(path, session.contents(), &now, &error)) {
            return refuse(kRefused, printable(error));
        }
    } else {
        // Kept rather than reported at once: restore_save_file needs it only if there is something
        // to write, and a listing or a character file goes on without it.
        not_opened = session.last_error;
        if (!inspect_file(path, &now, &error)) return refuse(kRefused, printable(error));
    }
    // Everything below may rely on `age` holding a number.
    if (!age) return list_copies(now);
    InspectedFile copy;
    if (*age < kBackupCopies ? !read_copy(now, *age, &copy, &error)
                             : !read_kept(now, *age, &copy, &error)) {
        // `error` is printed as it stands, since read_copy and read_kept have already escaped the
        // names in it and added that nothing was written.
        return refuse(kRefused, error);
    }
    return now.is_character_file ? restore_character_file(now, copy, *age)
                                 : restore_save_file(now, copy, *age, session, not_opened);
}

}  // namespace vd
