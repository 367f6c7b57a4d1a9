// Code page 437, the PC's character set: every byte of a screen cell is one of
// its glyphs, drawn on a terminal as the Unicode character that looks like it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The Unicode character that shows a code page 437 glyph.
char32_t cp437_to_unicode(std::uint8_t glyph);
// The code page 437 byte for a typed Unicode character; -1 when it has none.
int unicode_to_cp437(char32_t c);

// Appends the UTF-8 form of a Unicode character.
void append_utf8(std::string& out, char32_t c);

// Bytes that came from a file (a character's name, a file name), made safe to
// show on a terminal in line mode: control bytes as ^X (^? for 127), bytes
// above 127 as their glyphs in UTF-8 when `utf8`, else as '?'. Nothing in the
// result can drive the terminal.
std::string inert_terminal_text(std::string_view bytes, bool utf8);

// True when the user's locale (LC_ALL, LC_CTYPE, LANG) uses UTF-8; the
// program's own locale is left as it is.
bool user_locale_is_utf8();

}  // namespace platform
