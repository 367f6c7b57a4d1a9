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

    // Ctrl-Z on the main screen: writes back the bytes the last kept step changed.
    UndoOutcome undo_last_session_write(std::string* said);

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
    void refresh_names(const std::vector<int>& slots);

    SaveSession& save_;
    std::vector<SessionWrite> steps_;
    unsigned rereads_seen_;
    bool complete_ = true;
};

}  // namespace vd
