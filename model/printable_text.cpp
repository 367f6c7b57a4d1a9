/*
 * Rewrites text byte by byte for display or for a shell command line. The escaping functions
 * differ in what they let through: one passes plain ASCII alone, the other also keeps line ends,
 * tabs and well-formed UTF-8. Command building quotes each file name through the shell-word
 * function, whose quoted form passes through the ASCII escape last.
 */
#include "model/printable_text.h"

#include <cctype>
#include <cstdio>

namespace vd {

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '\\') {
            out += "\\\\";
        } else if (b >= 32 && b < 127) {
            out.push_back(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        }
    }
    return out;
}

namespace {

// The length of the UTF-8 sequence at the start of `text` and its code
// point, or 0 when it is none (a stray, overlong or cut-short sequence).
std::size_t utf8_sequence(std::string_view text, char32_t* code) {
    // Reads the first byte unchecked, so `text` must not be empty.
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = lead >= 0xF0 && lead < 0xF5   ? 4
                               : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xC2 && lead < 0xE0 ? 2
                                                             : 0;
    if (length == 0 || text.size() < length) return 0;
    // The mask keeps the lead byte's payload bits: C3 A9 has length 2, so C3 & 1F gives 3, and (3
    // << 6) | 29 gives E9.
    char32_t c = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) return 0;
        c = (c << 6) | (next & 0x3F);
    }
    // Indexed by length; a smaller code point is an overlong form, as E0 80 80 would decode to 0.
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return 0;
    *code = c;
    return length;
}

}  // namespace

std::string inert_for_terminal(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b == '\n' || b == '\t' || (b >= 32 && b < 127)) {
            out.push_back(text[i++]);
            continue;
        }
        if (b < 32 || b == 127) {
            out += '^';
            // Flipping bit 6 gives the caret letter: 27 becomes 91, "[".
            out += static_cast<char>(b ^ 0x40);
            ++i;
            continue;
        }
        char32_t code = 0;
        const std::size_t length = utf8_sequence(text.substr(i), &code);
        // Code points 80 to 9F are controls even when well encoded, so C2 9B falls through and
        // comes out as \xC2\x9B, one byte a turn.
        if (length != 0 && code >= 0xA0) {
            out.append(text.substr(i, length));
            i += length;
            continue;
        }
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02X", b);
        out += hex;
        ++i;
    }
    return out;
}

std::string shell_word(const std::string& text) {
    bool plain = !text.empty();
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (!(std::isalnum(b) || std::string_view("._-/+,:@%").find(c) != std::string_view::npos)) {
            plain = false;
        }
    }
    if (plain) return text;
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            // A single quote can't stand inside single quotes: close, add an escaped one, reopen.
            quoted += "'\\''";
        } else {
            quoted.push_back(c);
        }
    }
    return printable(quoted + "'");
}

std::string command_for_files(std::string_view command, std::initializer_list<std::string> files) {
    std::string line(command);
    for (const std::string& file : files) {
        // One name with a leading dash is enough; the "--" goes in once, ahead of all the names.
        if (!file.empty() && file[0] == '-') {
            line += " --";
            break;
        }
    }
    for (const std::string& file : files) line += " " + shell_word(file);
    return line;
}

}  // namespace vd
