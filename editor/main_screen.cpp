#include "editor/main_screen.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "editor/character_files.h"
#include "editor/game_watch.h"
#include "editor/message_window.h"
#include "editor/screen_settings.h"
#include "editor/screens.h"
#include "editor/session_history.h"
#include "editor/visit_write.h"
#include "editor/write_back.h"
#include "model/character_record.h"
#include "model/editor_state.h"
#include "model/printable_text.h"
#include "model/save_backup.h"
#include "model/save_history.h"
#include "model/save_session.h"
#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/keys.h"
#include "platform/program_exit.h"
#include "platform/terminal_display.h"
#include "toolkit/line_input.h"
#include "toolkit/screen_primitives.h"
#include "toolkit/window_routines.h"
#include "toolkit/window_settings.h"

namespace vd {

namespace {

using namespace con::colours;
constexpr int kColumns = 80;

constexpr const char* kBanner = "Quellmarch Cheat Program v1.1";
constexpr const char* kPrompt = "What is the save file? (enter alone exits)";
constexpr int kNameFieldWidth = 60;  // 59 characters and the terminating NUL
constexpr int kPromptColumn = 5;
constexpr int kPromptRow = 9;

constexpr int kKeyHelpColumn = 40;
// The fifteen help lines run from row 5 to row 19. One more would land on kStatusRow, where the
// status text can be 79 characters wide and reach under this column.
constexpr int kKeyHelpRow = 5;
constexpr const char* kKeyHelp[] = {
    "F1 - Change Position",
    "",
    "^M - Max Characters",
    "     All Attributes=18",
    "     All Skills",
    "     All Spells, All Spellpts=512",
    "     Stamina=512, HP=512",
    "     All Ailments Gone",
    "",
    "^E - Toggle Safe Editing",
    "",
    "^S - Save Character",
    "^L - Load Character",
    "",
    "ESC - QUIT",
};
constexpr int kNoticeTop = 21;
constexpr int kStatusRow = 20;

// One line under the party list that tells what the last key did (an undo),
// until the next key.
std::string status_line;

int last_row() {
    return screen_colours.screen_rows;
}

void whole_screen() {
    con::set_window(1, 1, kColumns, last_row());
}

// The notice names the copy of the file as it was before the first change, and
// the command that tells what changed since.
std::string backup_notice_line(const std::string& backup) {
    std::string name = backup;
    const std::string before = "and the file as it was is kept in ";
    // Keeps the line to 79 characters: the fixed text takes 34 and the semicolon 1, which leaves
    // 44 for the name. A name of 50 characters is cut to "..." and its last 41, since the end of a
    // path tells more than its start.
    const std::size_t room = kColumns - 1 - before.size() - 1;
    if (name.size() > room) name = "..." + name.substr(name.size() - (room - 3));
    return before + name + ";";
}

std::string diff_notice_line(const std::string& backup, const std::string& path) {
    const std::string command = command_for_files("veldrin --diff", {backup, path});
    const std::string line = command + " names every field you changed.";
    if (line.size() < kColumns) return line;
    return "veldrin --diff FILE.BAK FILE names every field you changed.";
}

void draw_notice(const std::string& path) {
    const std::string backup = backup_path(path);
    con::print(
        "Every change goes into the save file at once: on leaving a character's screens\r\n");
    con::print(
        "or the position editor (F1), and with ^M and ^L; ^Z takes them back, ^Y again;\r\n");
    con::print("%s\r\n", backup_notice_line(backup).c_str());
    con::print("%s\r\n", diff_notice_line(backup, path).c_str());
    con::print("Leave the game before you edit its saved game, or it may undo your work.");
}

// Title bar, and the rest of the screen cleared: what the prompt is shown over.
void draw_title_and_clear() {
    con::set_window(1, 1, kColumns, 1);
    use_colours(kBlack, kCyan);
    con::clear();
    con::print("  %s", kBanner);
    con::set_window(1, 2, kColumns, last_row());
    use_colours(kYellow, kBlack);
    con::clear();
    whole_screen();
    use_colours(kWhite, kBlack);
}

platform::ExitStatus end_on_failure(const std::string& why) {
    whole_screen();
    use_colours(kLightGrey, kBlack);
    con::clear();
    con::cursor_shape(platform::CursorShape::normal);
    return {1, platform::error_line(why)};
}

// Tries the name typed at the prompt; true when the save file is open. Every
// refusal has been shown to the user.
bool try_to_open(SaveSession& session, const std::string& name) {
    const std::string path = platform::find_dos_name(name);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        show_message(errno == ENOENT ? std::string("File does not exist")
                                     : path + ": " + std::strerror(errno));
        return false;
    }
    // Every other refusal is the save file's own: not an ordinary file, the
    // scenario database, too short, in use by another veldrin.
    if (session.open(path, "r+b") != OpenResult::kOpened) {
        show_message(session.last_error + ".");
        return false;
    }
    return true;
}

// Nothing once a save file is open; else the end of the program (the user
// typed no name).
std::optional<platform::ExitStatus> save_file_prompt(SaveSession& session) {
    char buffer[kNameFieldWidth] = {};
    std::strncpy(buffer, session.save_file_name.c_str(), sizeof buffer - 1);
    for (;;) {
        if (!tk::getstring(kPrompt, buffer, kNameFieldWidth, kPromptColumn, kPromptRow, kBlue,
                           kYellow, &window_settings)) {
            return end_on_failure("no memory for the file name prompt");
        }
        // The file is looked for as typed first: upper-casing a path would
        // lose its directories on a file system with case.
        const std::string typed = buffer;
        for (char* p = buffer; *p; ++p) {
            *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
        }
        session.save_file_name = buffer;
        if (buffer[0] == '\0') {
            whole_screen();
            use_colours(kLightGrey, kBlack);
            con::clear();
            con::goto_xy(1, 2);
            return quit_program(0);
        }
        if (try_to_open(session, typed)) return std::nullopt;
    }
}

// Someone else saved the file while the main screen waited: the user edits
// what is there now, not what was.
bool file_is_as_read(SaveSession& session) {
    if (session.unchanged_on_disk()) return true;
    if (!session.changed_on_disk) {
        show_message(session.last_error + ".");
        return false;
    }
    show_message(session.last_error + ". It is read again now.");
    read_save_file_again(session);
    return false;
}

void edit_character(SaveSession& session, const VisitContext& context,
                    const CharacterSettings& settings, int slot) {
    const bool holds_character = session.slot_is_empty(slot) == 0;
    if (holds_character && !file_is_as_read(session)) return;
    // An empty slot is read too, but shows nothing.
    CharacterRecord record;
    if (!session.read_slot(slot, record)) {
        if (holds_character) show_message(session.last_error + ".");
        return;
    }
    if (!holds_character) return;
    const CharacterRecord entered = record;
    statistics_screen(record, settings);
    write_character_visit(session, context, slot, entered, record);
    whole_screen();
}

void maximise_party(SaveSession& session) {
    con::goto_xy(1, 18);
    con::print(" Are you Sure you want to MAX your\r\n");
    con::print("Characters (Y/N)?");
    const int answer = con::read_key();
    if (answer != 'Y' && answer != 'y') return;
    if (!file_is_as_read(session)) return;
    // The whole party goes in one write after one check, or none of it: a
    // party half maximised is no state the player asked for.
    std::array<std::optional<CharacterRecord>, kSlotCount> party;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (session.slot_is_empty(slot)) continue;
        CharacterRecord record;
        if (!session.read_slot(slot, record)) {
            show_message(session.last_error + ". The party was not maximised.");
            return;
        }
        edit_all_spells(record);
        edit_full_spell_points(record);
        edit_full_health(record);
        edit_cure(record);
        edit_attributes_18(record);
        edit_skills_100(record);
        party[slot] = record;
    }
    // After a file read anew the slots may be others: the user starts over.
    write_to_save_file(
        session, [&] { return session.write_party(party); }, "The maximised party is", nullptr);
}

void undo_on_main_screen(SessionHistory& history, bool redo) {
    // An undo that was done or failed has said so itself.
    switch (redo ? history.redo_last_undo(&status_line)
                 : history.undo_last_session_write(&status_line)) {
        case UndoOutcome::kNothingToUndo:
            status_line = redo ? "Nothing to redo: ^Y puts back what ^Z took, until a new change."
                               : "Nothing to undo: the file is as it was opened (or read again).";
            con::out("\a");
            break;
        case UndoOutcome::kEndedByASave:
            status_line = redo ? "The game's save ended what could be redone; nothing was written."
                               : "The game's save ended this session's undo; nothing was written.";
            con::out("\a");
            break;
        case UndoOutcome::kUndone:
        case UndoOutcome::kNotWritten:
            break;
    }
    whole_screen();
}

// The watch saw the game save the file (or the file go or come back) while
// the main screen waited, or during a command that has ended: the party list
// shows the file as it is now.
void follow_the_game(SaveSession& session, GameWatch& watch) {
    if (watch.missing()) {
        status_line = printable(session.save_file_name) +
                      " is missing: nothing is written until it is back (^S still saves).";
        return;
    }
    if (!watch.saved()) {
        status_line.clear();
        return;
    }
    const std::string saved = watch.saved_words();
    take_game_save(session, {&watch, nullptr});
    status_line = saved + "; the party list shows it now.";
}

// Keys that write the save file, refused while it is missing.
bool writes_the_file(int k) {
    return (k >= '1' && k <= '6') || k == key::kF1 || k == key::kEnter || k == key::kCtrlL ||
           k == key::kCtrlZ || k == key::kCtrlY;
}

platform::ExitStatus end_of_program(SaveSession& session) {
    whole_screen();
    use_colours(kLightGrey, kBlack);
    con::clear();
    con::cursor_shape(platform::CursorShape::normal);
    const bool closed = session.close();
    if (!closed) return {1, platform::error_line(session.last_error)};
    return {};
}

}  // namespace

void draw_main_screen(const SaveSession& session, bool safe_editing) {
    draw_title_and_clear();
    con::goto_xy(1, 3);
    con::print("FILENAME:  ");
    con::print_glyphs(session.save_file_name);
    con::goto_xy(1, 4);
    con::print("SAFE EDITING: %s", safe_editing ? "ON" : "OFF");
    con::goto_xy(1, 6);
    con::print(" Characters: ");
    if (!status_line.empty()) {
        con::goto_xy(1, kStatusRow);
        con::print_glyphs(status_line.substr(0, kColumns - 1));
    }
    for (int slot = 0; slot < kSlotCount; ++slot) {
        con::goto_xy(1, 7 + slot);
        con::print("%d) ", slot + 1);
        if (session.slot_is_empty(slot)) {
            con::print("-- No Char --");
        } else {
            con::print_glyphs(session.slot_names[slot].data());
        }
        con::print("\r\n");
    }
    use_colours(kYellow, kBlack);
    for (int i = 0; i < static_cast<int>(std::size(kKeyHelp)); ++i) {
        con::goto_xy(kKeyHelpColumn, kKeyHelpRow + i);
        con::print("%s", kKeyHelp[i]);
    }
    use_colours(kLightGrey, kBlack);
    con::set_window(1, kNoticeTop, kColumns, last_row());
    con::clear();
    draw_notice(session.path);
    whole_screen();
}

platform::ExitStatus run_editor(SaveSession& session, ScenarioDatabase* scenario) {
    SessionHistory history(session);
    return run_editor(session, history, scenario);
}

platform::ExitStatus run_editor(SaveSession& session, SessionHistory& history,
                                ScenarioDatabase* scenario) {
    screen_colours = kDefaultScreenColours;
    tk::default_window_settings(&window_settings);
    tk::setup_win_rtn();
    build_statistics_fields();
    status_line.clear();

    draw_title_and_clear();
    if (!session.is_open()) {
        if (std::optional<platform::ExitStatus> end = save_file_prompt(session)) return *end;
        if (!session.check_names(ask_about_doubtful_name)) {
            const std::string why = session.last_error;
            show_message(why + ".");
            session.close();
            return end_on_failure(why);
        }
    }
    // The file as it was opened is kept in its history, and every save of
    // the game the editor notices from now on.
    std::string unkept;
    if (keep_state(session.path, session.contents(), &unkept) == KeepResult::kFailed) {
        // The system's reason comes last in the words, and must be seen.
        const std::size_t reason = unkept.rfind(": ");
        status_line = "The file as opened is not kept in its history: " +
                      printable(reason == std::string::npos ? unkept : unkept.substr(reason + 2));
    }
    GameWatch watch(session);
    con::set_wake_source(&watch);
    struct StopWatching {
        ~StopWatching() { con::set_wake_source(nullptr); }
    } stop_watching;
    const VisitContext visit{&watch, &history};
    CharacterSettings character_settings{true, scenario};  // safe editing starts on
    for (;;) {
        // A save noticed during a command that has ended is taken now (the
        // command may have read the file again itself).
        if (watch.saved() && session.contents() == watch.saved_bytes()) {
            keep_state(session.path, session.contents(), &unkept);
            watch.taken();
        }
        if (watch.saved()) follow_the_game(session, watch);
        draw_main_screen(session, character_settings.safe_editing);
        watch.draw_notices(false);
        const int k = con::read_key_or_wake();
        watch.draw_notices(true);
        if (k == key::kWoken) {
            follow_the_game(session, watch);
            continue;
        }
        status_line.clear();
        if (k == key::kEsc) break;
        if (watch.missing() && writes_the_file(k)) {
            follow_the_game(session, watch);
            con::out("\a");
            continue;
        }
        switch (k) {
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
                history.keep_session_write(
                    SessionCommand::kCharacterScreens, [&session, &visit, &character_settings, k] {
                        edit_character(session, visit, character_settings, k - '1');
                    });
                break;
            case key::kF1:
                history.keep_session_write(SessionCommand::kPosition,
                                           [&session, &visit] { edit_position(session, visit); });
                whole_screen();
                break;
            case key::kCtrlE:
                character_settings.safe_editing = !character_settings.safe_editing;
                break;
            case key::kEnter:
                history.keep_session_write(SessionCommand::kMaximise,
                                           [&session] { maximise_party(session); });
                break;
            case key::kCtrlS:
                save_character_to_file(session);
                break;
            case key::kCtrlL:
                history.keep_session_write(SessionCommand::kLoad,
                                           [&session] { load_character_from_file(session); });
                break;
            case key::kCtrlZ:
            case key::kCtrlY:
                undo_on_main_screen(history, k == key::kCtrlY);
                break;
            default:
                con::out("\a");
                break;
        }
    }
    return end_of_program(session);
}

platform::ExitStatus run_interactive_editor(SaveSession& session, ScenarioDatabase& scenario) {
    std::string error;
    std::unique_ptr<platform::Display> display = platform::make_terminal_display(&error);
    if (!display) return {1, platform::error_line(error)};
    con::attach_display(std::move(display));
    return run_editor(session, &scenario);
}

}  // namespace vd
