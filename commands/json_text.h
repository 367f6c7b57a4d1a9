// The rules of the JSON text veldrin reads, kept apart from what the text
// means: a UTF-8 byte order mark in front is allowed, nesting is bounded, a
// key may be given once per object, and a number is whole by its spelling
// ("1e1", "18.0" and "-0" are, "18.5" and "1e-400" are not).
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace vd {

using Json = nlohmann::ordered_json;

// Arrays and objects inside one another, at most: an export needs four.
inline constexpr std::size_t kMaxJsonDepth = 64;

// The text after a UTF-8 byte order mark, or the text itself.
std::string_view without_byte_order_mark(std::string_view text);

// True when the JSON number `spelling` stands for a whole number.
bool spells_whole_number(std::string_view spelling);

struct JsonTextFailure {
    std::string why;       // "is not valid JSON: ... at line 3, column 9"
    std::string last_key;  // the key read last, for a number too large to hold
    bool number_too_large = false;
};

// Parses `text` (a byte order mark in front is skipped) into *out. A number
// whose spelling is whole is an integer when one holds it; a number that is
// not whole is stored as NaN, which no JSON text can spell otherwise.
bool parse_json_text(std::string_view text, Json* out, JsonTextFailure* failure);

// "an array", "a string", ...: what a value is, in words.
std::string json_type_words(const Json& value);

}  // namespace vd
