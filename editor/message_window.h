// The editor's message window: how every screen tells the user that something
// could not be done, over the screen the user was looking at.
#pragma once

#include <initializer_list>
#include <string>

namespace vd {

// A framed message over the current screen, the error sound, one key, and the
// screen put back as it was. Long texts are broken into lines at blanks.
void show_message(const std::string& text);
// The same with `choices` (lines ending in "\r\n") below the text; waits for
// one of `keys` (letters as capitals, either case accepted) and returns it.
int ask(const std::string& text, const std::string& choices, std::initializer_list<int> keys);

}  // namespace vd
