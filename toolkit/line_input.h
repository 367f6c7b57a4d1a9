// Framed one-line input (getstring) and the field editor under it (edit_field).
#pragma once

#include "toolkit/window_settings.h"

namespace tk {

// Asks for one line in a box whose top edge carries the prompt and puts back
// what was under the box. `buffer` holds the initial text (shorter than
// `width`) and receives the result whatever key ended the edit. Returns false,
// with the buffer unchanged, when the box's save buffer or the field's working
// copy could not be had: a caller that loops on the prompt must stop then.
// The console window must be the whole screen.
bool getstring(const char* prompt, char* buffer, int width, int left, int top, int background,
               int foreground, const WindowSettings* settings);

// Edits the text of `buffer` in a field of `width` cells at console position
// (column, row), in the console's current colours. Returns the key that ended
// the edit (Enter, Esc, F1..F10, Up, Down), or -1 when the working copy could
// not be allocated and the user chose not to end the program. At the end of
// standard input (line mode) the edit ends as with Esc.
int edit_field(char* buffer, int width, int column, int row);

}  // namespace tk
