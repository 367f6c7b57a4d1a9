/*
 * Runs a caller's write in a loop and turns each failure into a message or question. The failed
 * write's session state steers what follows: last_error supplies the wording, changed_on_disk
 * decides between trying again and reading the file anew. Rereading ends the loop with false,
 * because the session then holds the file's contents instead of the edits.
 */
#include "editor/write_back.h"

#include "editor/character_files.h"
#include "editor/message_window.h"
#include "editor/screen_settings.h"
#include "model/editor_state.h"
#include "platform/console.h"
#include "platform/keys.h"

namespace vd {

// The names are checked only once the reread has succeeded; a failure of either step shows
// last_error and returns false.
bool read_save_file_again(SaveSession& session) {
    // What this session wrote is no longer what the file holds: the session
    // history sees the file read anew and forgets it.
    if (!session.reread() || !session.check_names(ask_about_doubtful_name)) {
        show_message(session.last_error + ". Leave the program with Esc and start it again.");
        return false;
    }
    return true;
}

bool save_character_apart(const SaveSession& session, const CharacterRecord& character,
                          std::string* saved_as) {
    con::set_window(1, 1, 80, screen_colours.screen_rows);
    con::text_colour(con::colours::kLightGrey);
    con::text_background(con::colours::kBlack);
    con::clear();
    con::out("\nSave the character to a file of its own\n");
    return save_record_to_character_file(session, character, saved_as);
}

bool write_to_save_file(SaveSession& session, const std::function<bool()>& write,
                        const std::string& unwritten, const CharacterRecord* character) {
    for (;;) {
        // May run several times, so `write` must bear being repeated after a failure.
        if (write()) return true;
        if (!session.changed_on_disk) {
            const int k = ask(session.last_error + ". " + unwritten + " not written.",
                              "\r\nEnter - try again    Esc - leave it unwritten\r\n",
                              {key::kEnter, key::kEsc});
            if (k == key::kEsc) return false;
            continue;
        }
        const std::string why = session.last_error + ". " + unwritten +
                                " not written over it, so that neither change is lost.";
        // With no character to set aside, there is nothing to choose: one message, then the
        // reread.
        if (!character) {
            show_message(why + " The file is read again now; make the change anew.");
            read_save_file_again(session);
            return false;
        }
        const int k = ask(why,
                          "\r\nR - read the file again (this character's changes are dropped)\r\n"
                          "S - save this character to a file of its own first (^S)\r\n",
                          {'R', 'S'});
        if (k == 'S') {
            std::string saved_as;
            // Not saved apart: nothing is reread yet, so the character's changes survive. The loop
            // tries the write again and, if the file still counts as changed, asks R or S once
            // more.
            if (!save_character_apart(session, *character, &saved_as)) continue;
            show_message("The character is saved in " + saved_as +
                         ". The save file is read again now; ^L loads the character into a"
                         " slot.");
        }
        // The result can be ignored: a failed reread has shown its own message, and the change is
        // unwritten either way.
        read_save_file_again(session);
        return false;
    }
}

}  // namespace vd
