/*
 * Reads JSON text into a document through a builder that receives the parser's events, because a
 * plain parse would lose what has to be refused or marked: a repeated key, nesting past the limit,
 * a number not spelt as a whole one. The builder keeps a stack of open containers and notes what
 * went wrong; parse_json_text() runs it and turns the notes into one reason in words. The caller's
 * document is written on success alone.
 */
#include "commands/json_text.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "model/printable_text.h"

namespace vd {

namespace {

// Builds the document, one event at a time, holding the rules above.
class Builder : public nlohmann::json_sax<Json> {
  public:
    explicit Builder(Json* root) : root_(root) {}

    bool null() override { return add(Json(nullptr)); }
    bool boolean(bool v) override { return add(Json(v)); }
    bool number_integer(number_integer_t v) override { return add(Json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return add(Json(v)); }
    // Takes numbers with a point or an exponent, and integers too large for 64 bits. The spelling
    // is judged, not the value, since 1e-400 has already become 0 by then. 18.0 is stored as the
    // integer 18, and 18.5 as NaN, which equals no number.
    bool number_float(number_float_t v, const string_t& spelling) override {
        if (!spells_whole_number(spelling))
            return add(Json(std::numeric_limits<double>::quiet_NaN()));
        // 2^63 and beyond stay floating point: no field holds them anyway.
        if (v >= -9.2e18 && v <= 9.2e18) return add(Json(static_cast<std::int64_t>(v)));
        return add(Json(v));
    }
    bool string(string_t& v) override { return add(Json(std::move(v))); }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return open(Json::object()); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_array() override { return close(); }
    bool key(string_t& k) override {
        last_key = k;
        // The first repeated key is kept and the parse goes on, so a syntax error further down is
        // reported in preference to it.
        if (open_.back()->contains(k) && duplicate.empty()) duplicate = k;
        key_ = std::move(k);
        return true;
    }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& e) override {
        error_byte = position;
        // 406: a number too large even for floating point.
        number_too_large = e.id == 406;
        return false;
    }

    std::string last_key;
    std::string duplicate;
    std::size_t error_byte = 0;
    bool number_too_large = false;
    bool too_deep = false;

  private:
    bool add(Json value) {
        place(std::move(value));
        return true;
    }
    // Returns where the value now lives, so that open() can push that address. The first value
    // becomes the root; later ones go into the innermost container, under the last key if that is
    // an object.
    Json* place(Json value) {
        if (open_.empty()) {
            *root_ = std::move(value);
            return root_;
        }
        Json& top = *open_.back();
        if (top.is_array()) {
            top.push_back(std::move(value));
            return &top.back();
        }
        Json& slot = top[key_];
        slot = std::move(value);
        return &slot;
    }
    bool open(Json empty) {
        // Checked before the container is placed: kMaxJsonDepth levels are allowed, and one more
        // stops the parser.
        if (open_.size() >= kMaxJsonDepth) {
            too_deep = true;
            return false;
        }
        // Only the innermost open container grows, so the pointers above it stay.
        open_.push_back(place(std::move(empty)));
        return true;
    }
    bool close() {
        open_.pop_back();
        return true;
    }
    Json* root_;
    std::vector<Json*> open_;
    std::string key_;
};

// Where a parse stopped, as line and column, and what was there, in words.
std::string parse_failure(std::string_view text, std::size_t byte) {
    const std::size_t at = byte == 0 ? 0 : byte - 1;
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < at && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    std::string what;
    if (at >= text.size()) {
        what = "the text ends before the JSON does";
    } else {
        const auto b = static_cast<unsigned char>(text[at]);
        if (b >= 0x80) {
            what = "a byte that is not UTF-8 text";
        } else if (b < 0x20 || b == 0x7F) {
            what = "a control character";
        } else {
            what = "an unexpected \"" + printable(std::string(1, static_cast<char>(b))) + "\"";
        }
    }
    return "is not valid JSON: " + what + " at line " + std::to_string(line) + ", column " +
           std::to_string(column);
}

}  // namespace

std::string_view without_byte_order_mark(std::string_view text) {
    return text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
}

// Expects a number the JSON parser has accepted. Moves the digits' trailing zeros into the power
// of ten and asks whether that is still negative: 18.50e1 gives digits 1850 and scale -1, the one
// zero brings it to 0, so it is whole (185).
bool spells_whole_number(std::string_view s) {
    std::size_t i = s.starts_with('-') ? 1 : 0;
    std::string digits;   // the significand's digits, the point left out
    long long scale = 0;  // the power of ten the digits are multiplied by
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) digits.push_back(s[i]);
    if (i < s.size() && s[i] == '.') {
        for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
            digits.push_back(s[i]);
            --scale;
        }
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        const bool negative = i < s.size() && s[i] == '-';
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
        long long exponent = 0;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
            // The cap keeps a very long exponent from overflowing.
            exponent = std::min(exponent * 10 + (s[i] - '0'), 1000000000LL);
        }
        scale += negative ? -exponent : exponent;
    }
    const std::size_t last = digits.find_last_not_of('0');
    if (last == std::string::npos) return true;  // zero, however spelt
    scale += static_cast<long long>(digits.size() - 1 - last);
    return scale >= 0;
}

bool parse_json_text(std::string_view text, Json* out, JsonTextFailure* failure) {
    text = without_byte_order_mark(text);
    Json doc;
    Builder builder(&doc);
    const bool parsed = Json::sax_parse(text.begin(), text.end(), &builder);
    // Asked before parsed, because a stop by the builder also makes the parse fail, but without an
    // error position to report.
    if (builder.too_deep) {
        failure->why = "nests arrays and objects more than " + std::to_string(kMaxJsonDepth) +
                       " deep, which no export does; it is not read";
        return false;
    }
    if (!parsed) {
        failure->last_key = builder.last_key;
        failure->number_too_large = builder.number_too_large;
        failure->why = parse_failure(text, builder.error_byte);
        return false;
    }
    if (!builder.duplicate.empty()) {
        failure->why =
            "\"" + printable(builder.duplicate) + "\" is given twice; each key may be given once";
        return false;
    }
    *out = std::move(doc);
    return true;
}

std::string json_type_words(const Json& value) {
    switch (value.type()) {
        case Json::value_t::object:
            return "an object";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::null:
            return "null";
        // Covers signed, unsigned and floating numbers, the NaN that stands for 18.5 included.
        default:
            return "a number";
    }
}

}  // namespace vd
