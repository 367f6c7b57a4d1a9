// The session's writes to the save file, for Ctrl-Z on the main screen: each
// command that wrote keeps the whole file as it was before and after it, and
// an undo writes the bytes back that it changed, newest first, through the
// same road as every other write (the on-disk check, the backup rule).
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace vd {

// What a main-screen command is, for the message that names what was undone.
enum class SessionCommand { kCharacterScreens, kMaximise, kLoad, kPosition };

// Runs `command` and keeps what it changed in the save file as one step.
// Nothing is kept when it changed nothing, or when the file was read anew
// meanwhile (the game saved it): the file as this run knows it is then no
// longer what the earlier steps wrote, and they are forgotten.
void keep_session_write(SessionCommand kind, const std::function<void()>& command);

enum class UndoOutcome {
    kNothingToUndo,  // the file is as it was opened (or read anew)
    kUndone,         // *said tells what
    kNotWritten,     // the user has been told why
};
// Ctrl-Z on the main screen: writes back the bytes the last kept step changed.
UndoOutcome undo_last_session_write(std::string* said);

// How many steps an undo could still take back.
std::size_t session_writes();
// A new session: nothing to undo yet.
void start_session_history();
// The file was read anew (someone else saved it): no step applies to it any
// more.
void forget_session_writes();
// True while every write of the session since it started is a kept step, so
// that undoing them all brings back the file as it was opened.
bool session_writes_cover_the_session();

}  // namespace vd
