/*
 * Reads a console line key by key, keeping the string and the echo in step, and separately turns
 * text into an int. Each stored character is echoed as one cell and each one taken back blanks one
 * cell, so Backspace and Esc need only a count to undo the echo.
 */
#include "editor/console_line_input.h"

#include <cctype>
#include <climits>

#include "platform/console.h"
#include "platform/keys.h"
#include "toolkit/screen_primitives.h"

namespace vd {

namespace {

constexpr int kLineFeed = 10;

void erase_last_echo() {
    // "\b" only moves the cursor, so a blank overwrites the character and a second "\b" steps back
    // onto the freed cell.
    con::print("\b \b");
}

}  // namespace

std::string read_console_line(std::size_t max_length) {
    // The user types here: the normal cursor shows where,
    // whatever the screen before had; it is put back as it was.
    platform::VideoMemory& video = platform::video();
    const platform::CursorShape shape_before = video.cursor_shape;
    con::cursor_shape(platform::CursorShape::normal);
    std::string line;
    for (;;) {
        const int k = con::read_text_key();
        if (k == key::kEnter || k == kLineFeed || k == key::kEndOfInput) break;
        if (k == key::kBackspace) {
            if (!line.empty()) {
                line.pop_back();
                erase_last_echo();
            }
        } else if (k == key::kEsc) {
            for (std::size_t i = 0; i < line.size(); ++i) erase_last_echo();
            line.clear();
        } else if (k >= 32 && k < 127) {
            // A full line drops the key but reading goes on, so Backspace, Esc and Enter still
            // work.
            if (line.size() >= max_length) {
                tk::beep();
                continue;
            }
            line.push_back(static_cast<char>(k));
            con::put_char(k);
        }
    }
    con::print("\r\n");
    con::cursor_shape(shape_before);
    return line;
}

std::optional<int> parse_decimal(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return {};
    long long n = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        n = n * 10 + (text[i] - '0');
        // One past INT_MAX is let through because INT_MIN has that magnitude: "-2147483648" is
        // accepted, while "2147483648" fails the last check. Testing after each digit also keeps n
        // from overflowing on long input.
        if (n > static_cast<long long>(INT_MAX) + 1) return {};
    }
    if (negative) n = -n;
    if (n > INT_MAX || n < INT_MIN) return {};
    return static_cast<int>(n);
}

}  // namespace vd
