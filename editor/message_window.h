// The editor's message window: how every screen tells the user that something
// could not be done, over the screen the user was looking at.
#pragma once

#include <string>

namespace vd {

// A framed message over the current screen, the error sound, one key, and the
// screen put back as it was. Long texts are broken into lines at blanks.
void show_message(const std::string& text);

}  // namespace vd
