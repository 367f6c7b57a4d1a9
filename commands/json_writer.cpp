#include "commands/json_writer.h"

#include <array>
#include <charconv>

namespace vd {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// One look-up a byte rather than four comparisons: the texts are long (a
// record's hex, every key of every character).
constexpr std::array<bool, 256> kStandsAsItIs = [] {
    std::array<bool, 256> table{};
    for (int b = 0x20; b < 0x7F; ++b) table[b] = b != '"' && b != '\\';
    return table;
}();

void escape_unit(std::string& out, std::uint32_t unit) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 15];
}

// The code point of the UTF-8 sequence at s[*i], *i moved past it; U+FFFD for
// bytes that are no UTF-8 (the texts written are made UTF-8 before).
std::uint32_t next_code_point(std::string_view s, std::size_t* i) {
    const auto b = static_cast<unsigned char>(s[*i]);
    const int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
    if (length == 0 || *i + length > s.size()) {
        ++*i;
        return 0xFFFD;
    }
    std::uint32_t cp = b & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(s[*i + k]);
        if ((c & 0xC0) != 0x80) {
            ++*i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    *i += length;
    return cp;
}

}  // namespace

void JsonWriter::begin_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (filled_.empty()) return;
    if (filled_.back()) *out_ += ',';
    filled_.back() = true;
    new_line();
}

void JsonWriter::new_line() {
    if (one_line_) return;
    static constexpr char kLine[] = "\n                                ";
    const std::size_t width = 1 + 2 * filled_.size();
    if (width < sizeof kLine) {
        out_->append(kLine, width);
    } else {
        *out_ += '\n';
        out_->append(width - 1, ' ');
    }
}

void JsonWriter::open(char c) {
    begin_value();
    *out_ += c;
    filled_.push_back(false);
}

void JsonWriter::close(char c) {
    const bool filled = filled_.back();
    filled_.pop_back();
    if (filled) new_line();
    *out_ += c;
}

void JsonWriter::key(std::string_view k) {
    begin_value();
    quoted(k);
    out_->append(one_line_ ? ":" : ": ");
    after_key_ = true;
}

void JsonWriter::number(std::int64_t v) {
    begin_value();
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    out_->append(digits, end);
}

void JsonWriter::text(std::string_view v) {
    begin_value();
    quoted(v);
}

void JsonWriter::boolean(bool v) {
    begin_value();
    *out_ += v ? "true" : "false";
}

void JsonWriter::null() {
    begin_value();
    *out_ += "null";
}

void JsonWriter::scalar_text(std::string_view json) {
    begin_value();
    out_->append(json);
}

void JsonWriter::quoted(std::string_view s) {
    std::string& out = *out_;
    out += '"';
    for (std::size_t i = 0; i < s.size();) {
        // A run of characters that stand as they are, appended at once.
        std::size_t plain = i;
        while (plain < s.size() && kStandsAsItIs[static_cast<unsigned char>(s[plain])]) ++plain;
        out.append(s.data() + i, plain - i);
        i = plain;
        if (i == s.size()) break;
        const char c = s[i];
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80) {
            const std::uint32_t cp = next_code_point(s, &i);
            if (cp <= 0xFFFF) {
                escape_unit(out, cp);
            } else {
                escape_unit(out, 0xD7C0 + (cp >> 10));
                escape_unit(out, 0xDC00 + (cp & 0x3FF));
            }
            continue;
        }
        ++i;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                escape_unit(out, b);
        }
    }
    out += '"';
}

}  // namespace vd
