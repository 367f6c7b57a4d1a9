// The editor's message window: how every screen tells the user that something
// could not be done, over the screen the user was looking at.
#pragma once

#include <array>
#include <initializer_list>
#include <string>

namespace vd {

// A framed message over the current screen, the error sound, one key, and the
// screen put back as it was. Long texts are broken into lines at blanks.
void show_message(const std::string& text);
// The same with `choices` (lines ending in "\r\n") below the text; waits for
// one of `keys` (letters as capitals, either case accepted) and returns it.
int ask(const std::string& text, const std::string& choices, std::initializer_list<int> keys);
// The name check's question about a doubtful name, on the whole console (as
// batch mode asks it): only a capital Y keeps the slot.
bool ask_about_doubtful_name(const std::array<char, 9>& name);

}  // namespace vd
