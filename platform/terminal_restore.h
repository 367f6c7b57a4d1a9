// Giving the terminal back when the program cannot do it the ordinary way.
//
// While the terminal is in the program's modes (screen mode, or a key being
// read raw in line mode), a terminating signal (SIGTERM, SIGHUP, SIGINT,
// SIGQUIT) may come at any moment. Its handler writes bytes prepared when the
// terminal was taken, puts back the modes the terminal had before, and ends
// the process by that signal, as its sender meant. Only async-signal-safe work
// happens there.
//
// A stop (SIGTSTP) is put off instead: its handler only notes it. The signal
// interrupts the blocking read the program waits in; that read's loop takes
// the request, puts the terminal away, stops (stop_process) and, once
// continued, puts the terminal back in the program's modes.
#pragma once

#include <termios.h>

#include <string_view>

namespace platform {

// Arms (or re-arms with new bytes) the restore: `modes` are the terminal modes
// to put back on standard input, `bytes` what to write to standard output.
void arm_terminal_restore(const termios& modes, std::string_view bytes);
// Disarms it and gives the signals back their previous handlers.
void disarm_terminal_restore();

// True once for each SIGTSTP that came while armed.
bool take_stop_request();
// Stops the process as SIGTSTP's default action does; returns once it is
// continued. The caller has put the terminal away before and takes it after.
void stop_process();

}  // namespace platform
