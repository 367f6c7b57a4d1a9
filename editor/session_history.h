// The session's writes to the save file, for Ctrl-Z on the main screen: each
// command that wrote keeps the whole file as it was before and after it, and
// an undo writes the bytes back that it changed, newest first, through the
// same road as every other write (the on-disk check, the backup rule).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/save_session.h"

namespace vd {

// What a main-screen command is, for the message that names what was undone.
enum class SessionCommand { kCharacterScreens, kMaximise, kLoad, kPosition };

enum class UndoOutcome {
    kNothingToUndo,  // the file is as it was opened (or read anew)
    kUndone,         // *said tells what
    kNotWritten,     // the user has been told why
    kEndedByASave,   // nothing to undo or redo since someone else saved the file
};

class SessionHistory {
  public:
    // A new session on `save`: nothing to undo yet.
    explicit SessionHistory(SaveSession& save);

    // Runs `command` and keeps what it changed in the save file as one step.
    // Nothing is kept when it changed nothing, or when the file was read anew
    // meanwhile (the game saved it): the file as this run knows it is then no
    // longer what the earlier steps wrote, and they are forgotten.
    void keep_session_write(SessionCommand kind, const std::function<void()>& command);
    // Inside such a command, after the file was read anew (the game saved
    // it): the step starts from the file as it is now, so that what the
    // command writes on it (a merge) is a step Ctrl-Z can take back.
    void restart_step();

    // Ctrl-Z on the main screen: writes back the bytes the last kept step
    // changed. What the undo replaced is kept in the file's history, and
    // Ctrl-Y (redo_last_undo) puts it back until a new write is kept.
    UndoOutcome undo_last_session_write(std::string* said);
    UndoOutcome redo_last_undo(std::string* said);

    // How many steps an undo could still take back.
    std::size_t session_writes();
    // True while every write of the session since it started is a kept step, so
    // that undoing them all brings back the file as it was opened.
    bool session_writes_cover_the_session();

  private:
    using Bytes = std::vector<std::uint8_t>;
    struct SessionWrite {
        SessionCommand kind;
        Bytes before;
        Bytes after;
    };

    // The file was read anew since the steps were kept (someone else saved
    // it): no step applies to it any more.
    void forget_steps_of_an_earlier_read();
    std::string describe(const SessionWrite& step) const;
    std::string slot_and_name(int slot) const;
    bool put_back(const Bytes& wanted);
    // Writes `to` where the file holds `from`; false when it did not (said).
    bool step_file(const SessionWrite& step, const Bytes& from, const Bytes& to,
                   const std::string& what, const std::string& done);
    void refresh_names(const std::vector<int>& slots);

    SaveSession& save_;
    std::vector<SessionWrite> steps_;
    std::vector<SessionWrite> undone_;
    unsigned rereads_seen_;
    // The file was read anew (the game saved it) since the session began:
    // what could be undone or redone before is gone for good.
    bool ended_by_a_save_ = false;
    // The step the command under way makes: the file as it began.
    Bytes step_before_;
    unsigned step_started_ = 0;
    bool complete_ = true;
};

}  // namespace vd
