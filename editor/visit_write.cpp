#include "editor/visit_write.h"

#include <sys/stat.h>

#include <cerrno>

#include "editor/message_window.h"
#include "editor/write_back.h"
#include "model/printable_text.h"
#include "model/record_merge.h"
#include "model/save_history.h"
#include "platform/keys.h"

namespace vd {

namespace {

// Whether someone else saved the file since the session read it: the watch
// may not have looked yet, so the file is checked as a write would.
bool game_saved(SaveSession& session, const VisitContext& context) {
    if (context.watch && context.watch->saved()) return true;
    if (session.unchanged_on_disk()) return false;
    if (session.changed_on_disk) return true;
    // The file could not be read to tell: said, and the write looks again.
    show_message(session.last_error + ".");
    return false;
}

std::string who_saved(SaveSession& session, const VisitContext& context) {
    if (context.watch && context.watch->saved()) return context.watch->saved_words();
    return "The game (or another program) saved " +
           printable(session.save_file_name.empty() ? session.path : session.save_file_name);
}

// Y or N: the user's changes onto the game's save, or dropped.
bool put_changes_onto_the_save(const std::string& saved, const std::string& edited) {
    const int k = ask(
        saved + " while you edited " + edited + ". Put your changes onto the game's save? (Y/N)",
        "\r\nY - your changed fields go onto it; the game's other changes stay\r\n"
        "N - the game's save stays as it is; your changes are dropped\r\n",
        {'Y', 'N'});
    return k == 'Y';
}

// A visit's write while the file is gone: nothing is written; a character can
// still be saved to a file of its own.
void while_missing(SaveSession& session, const std::string& edited,
                   const CharacterRecord* character) {
    const std::string why = printable(session.path) +
                            " is gone (deleted and not made again): your changes to " + edited +
                            " are not written";
    if (!character) {
        show_message(why + ".");
        return;
    }
    const int k = ask(why + ".",
                      "\r\nS - save this character to a file of its own (^S)\r\n"
                      "Esc - drop the changes\r\n",
                      {'S', key::kEsc});
    if (k != 'S') return;
    std::string saved_as;
    if (save_character_apart(session, *character, &saved_as)) {
        show_message("The character is saved in " + saved_as +
                     "; ^L loads it into a slot once the save file is back.");
    }
}

// The shared road of both kinds of visit. `write` writes a record; `merged`
// reads the game's record and returns the visit's edits put onto it (false
// when it cannot be read).
template <typename Record>
void write_visit(SaveSession& session, const VisitContext& context, const Record& entered,
                 const Record& edited, const std::string& what, const std::string& unwritten,
                 const CharacterRecord* character, const std::function<bool(const Record&)>& write,
                 const std::function<bool(Record*)>& read_theirs) {
    if (save_file_is_missing(session)) {
        if (entered != edited) while_missing(session, what, character);
        return;
    }
    if (!game_saved(session, context)) {
        write_to_save_file(
            session, [&] { return write(edited); }, unwritten, character);
        return;
    }
    const std::string saved = who_saved(session, context);
    const bool merge = entered != edited && put_changes_onto_the_save(saved, what);
    take_game_save(session, context);
    if (!merge) return;
    // The merge is a step of its own: Ctrl-Z on the main screen takes it back
    // to the game's save.
    if (context.history) context.history->restart_step();
    Record theirs{};
    if (!read_theirs(&theirs)) {
        show_message(session.last_error + ". " + unwritten + " not written.");
        return;
    }
    const Record merged = merge_visit(entered, edited, theirs);
    write_to_save_file(
        session, [&] { return write(merged); }, unwritten, character);
}

}  // namespace

bool save_file_is_missing(const SaveSession& session) {
    struct stat info {};
    return ::stat(session.path.c_str(), &info) != 0 && errno == ENOENT;
}

void take_game_save(SaveSession& session, const VisitContext& context) {
    if (!read_save_file_again(session)) return;
    std::string unkept;
    if (keep_state(session.path, session.contents(), &unkept) == KeepResult::kFailed) {
        show_message("The game's save is not kept in the history: " + printable(unkept) + ".");
    }
    if (context.watch) context.watch->taken();
}

void write_character_visit(SaveSession& session, const VisitContext& context, int slot,
                           const CharacterRecord& entered, const CharacterRecord& edited) {
    const std::string what = "slot " + std::to_string(slot + 1);
    write_visit<CharacterRecord>(
        session, context, entered, edited, what,
        "The changes to slot " + std::to_string(slot + 1) + " are", &edited,
        [&](const CharacterRecord& r) { return session.write_slot(slot, r); },
        [&](CharacterRecord* theirs) {
            if (session.slot_is_empty(slot) != 0) {
                session.last_error =
                    "Slot " + std::to_string(slot + 1) + " holds no character in the game's save";
                return false;
            }
            return session.read_slot(slot, *theirs);
        });
}

void write_position_visit(SaveSession& session, const VisitContext& context,
                          const PositionRecord& entered, const PositionRecord& edited) {
    write_visit<PositionRecord>(
        session, context, entered, edited, "the party's position", "The party's new position is",
        nullptr, [&](const PositionRecord& r) { return session.write_position_record(r); },
        [&](PositionRecord* theirs) { return session.read_position_record(*theirs); });
}

}  // namespace vd
