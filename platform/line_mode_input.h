// Keys in line mode: one byte of standard input, without echo. On a terminal
// the byte is read raw (no line buffering), so a single key press answers.
#pragma once

namespace platform {

// The next byte of standard input, or -1 at end of input.
int read_stdin_key();
// True when a byte can be read from standard input without waiting.
bool stdin_key_waiting();

}  // namespace platform
