#include "commands/json_writer.h"

#include <charconv>
#include <cstring>

namespace vd {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// The texts are long (a record's hex, every key and message), so the plain
// run is found eight bytes at a time: a word whose bytes all stand as they
// are (0x20..0x7E, neither '"' nor '\\') is passed in one test.
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

constexpr std::uint64_t zero_byte_in(std::uint64_t v) {
    return (v - kOnes) & ~v & kHighs;
}

constexpr bool all_stand_as_they_are(std::uint64_t w) {
    const std::uint64_t below_space = (w - kOnes * 0x20) & ~w & kHighs;
    return ((w & kHighs) | below_space | zero_byte_in(w ^ (kOnes * '"')) |
            zero_byte_in(w ^ (kOnes * '\\')) | zero_byte_in(w ^ (kOnes * 0x7F))) == 0;
}

bool stands_as_it_is(unsigned char b) {
    return b >= 0x20 && b < 0x7F && b != '"' && b != '\\';
}

// The end of the run of bytes from `i` on that stand as they are.
std::size_t plain_run_end(std::string_view s, std::size_t i) {
    while (i + 8 <= s.size()) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        if (!all_stand_as_they_are(w)) break;
        i += 8;
    }
    while (i < s.size() && stands_as_it_is(static_cast<unsigned char>(s[i]))) ++i;
    return i;
}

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
        const std::size_t plain = plain_run_end(s, i);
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
