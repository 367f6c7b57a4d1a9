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
        if (!file.empty() && file[0] == '-') {
            line += " --";
            break;
        }
    }
    for (const std::string& file : files) line += " " + shell_word(file);
    return line;
}

}  // namespace vd
