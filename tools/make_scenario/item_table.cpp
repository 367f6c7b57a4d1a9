/*
 * Turns the text of an item table into one binary record per item and stops at the first fault,
 * with its source and line number. parse_item_table skips blank and comment lines, checks the
 * header, then hands each item line to parse_item_line together with the item number due next.
 * There a LineParser takes the columns from left to right and remembers the first error, so the
 * line is judged once, after all the columns are read. The caller gets the complete table or an
 * empty one.
 */
#include "tools/make_scenario/item_table.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <sstream>

namespace vd {

namespace {

// The carriage return counts as a blank, so tables with CRLF line ends read the same.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Returns a view into the same characters, valid only as long as the table text is.
std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// Cuts the token off the front of `rest`, so repeated calls walk along the line: "12 3" gives
// "12", then "3", then an empty view, which marks the end.
std::string_view next_token(std::string_view& rest) {
    rest = trim(rest);
    std::size_t end = 0;
    while (end < rest.size() && !is_blank(rest[end])) ++end;
    std::string_view token = rest.substr(0, end);
    rest.remove_prefix(end);
    return token;
}

std::optional<long> parse_integer(std::string_view text) {
    // from_chars accepts a minus sign but no plus, so the plus is dropped first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be used: "12x" fails although 12 was read. A value too large for a
    // long fails through ec.
    if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::optional<std::uint8_t> parse_raw_code(std::string_view text) {
    // Exactly two hex digits after the prefix: "0x17" is a code, while "0x5" is not and goes on to
    // fail as a decimal number.
    if (text.size() != 4 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return std::nullopt;
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data() + 2, text.data() + 4, value, 16);
    if (ec != std::errc{} || end != text.data() + 4) return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

// The bytes of a record that no field uses.
constexpr std::array<std::size_t, 25> kUnusedOffsets = {22, 23, 24, 25, 26, 27, 28, 29, 37,
                                                        38, 39, 41, 46, 50, 51, 52, 53, 54,
                                                        55, 58, 59, 62, 63, 66, 67};

// Gives the unused bytes a pattern that depends on offset and item, the same on every run. Offset
// 22 of item 1: 22 * 7 + 1 is 0x9B, and 0xA5 ^ 0x9B stores 0x3E.
void fill_unused_bytes(ScenarioItemRecord& record, int item_number) {
    for (std::size_t offset : kUnusedOffsets) {
        record[offset] = static_cast<std::uint8_t>(0xA5 ^ (offset * 7 + item_number));
    }
    for (std::size_t offset = 68; offset < kItemRecordSize; ++offset) {
        record[offset] = static_cast<std::uint8_t>(0xA5 ^ (offset * 7 + item_number));
    }
}

// A cursor over one line with an error that sticks. The readers must be called in column order,
// and an empty optional from any of them means that error() holds a text.
class LineParser {
  public:
    explicit LineParser(std::string_view line) : rest_(line) {}

    const std::string& error() const { return error_; }
    // Whatever follows the columns read so far, inner blanks included, so it has to be called
    // after the last column.
    std::string_view name() const { return trim(rest_); }

    std::optional<long> number(const char* column, long low, long high) {
        std::string_view token = take(column);
        if (token.empty()) return std::nullopt;
        auto value = parse_integer(token);
        if (!value || *value < low || *value > high) {
            fail(column, token,
                 "a whole number from " + std::to_string(low) + " to " + std::to_string(high));
            return std::nullopt;
        }
        return value;
    }

    std::optional<std::uint8_t> byte(const char* column) {
        auto value = number(column, 0, 255);
        if (!value) return std::nullopt;
        return static_cast<std::uint8_t>(*value);
    }

    // A signed modifier, or the stored byte itself written as 0xNN.
    std::optional<std::uint8_t> code(const char* column, long low, long high,
                                     std::uint8_t (*encode)(long)) {
        std::string_view token = take(column);
        if (token.empty()) return std::nullopt;
        // A raw code goes into the record as it stands, past the range check and the encoder. It
        // can therefore express bytes that no modifier gives, such as 0x17 for regeneration.
        if (auto raw = parse_raw_code(token)) return raw;
        auto value = parse_integer(token);
        if (!value || *value < low || *value > high) {
            fail(column, token,
                 "a modifier from " + std::to_string(low) + " to " + std::to_string(high) +
                     " or a code 0x00 to 0xFF");
            return std::nullopt;
        }
        return encode(*value);
    }

    struct Damage {
        std::uint8_t dice = 0, sides = 0;
        std::int16_t base = 0;
    };

    std::optional<Damage> damage() {
        std::string_view token = take("damage");
        if (token.empty()) return std::nullopt;
        // A dash means no damage: dice, sides and base are all 0.
        if (token == "-") return Damage{};
        const char* shape = "NdS, NdS+B, NdS-B or -";
        std::size_t d = token.find('d');
        // The sign is looked for after the 'd' only, so a minus in front of the dice stays part of
        // their number and is refused below as negative.
        std::size_t sign = token.find_first_of("+-", d == std::string_view::npos ? 0 : d);
        if (d == std::string_view::npos) return fail("damage", token, shape), std::nullopt;
        auto dice = parse_integer(token.substr(0, d));
        // In "2d6-1" the 'd' is at 1 and the sign at 3, so the sides are the 3 - 1 - 1 = 1
        // character "6".
        auto sides = parse_integer(token.substr(
            d + 1, sign == std::string_view::npos ? std::string_view::npos : sign - d - 1));
        std::optional<long> base = 0;
        if (sign != std::string_view::npos) {
            // The minus stays in the text and makes the base negative; a plus is skipped. A sign
            // with nothing after it leaves an empty text, which fails.
            base = parse_integer(token.substr(sign + (token[sign] == '+' ? 1 : 0)));
        }
        // The explicit test for a plus is needed because parse_integer would take "+2" as a valid
        // number of dice.
        if (!dice || !sides || !base || token.substr(0, d).starts_with('+') || *dice < 0 ||
            *dice > 255 || *sides < 0 || *sides > 255 || *base < -32768 || *base > 32767) {
            return fail("damage", token, std::string(shape) + " (dice and sides 0 to 255)"),
                   std::nullopt;
        }
        return Damage{static_cast<std::uint8_t>(*dice), static_cast<std::uint8_t>(*sides),
                      static_cast<std::int16_t>(*base)};
    }

    // Tenths of a unit: "1.5" is 15.
    std::optional<std::uint8_t> weight() {
        std::string_view token = take("weight");
        if (token.empty()) return std::nullopt;
        std::size_t dot = token.find('.');
        std::string_view whole = token.substr(0, dot);
        std::string_view tenth = dot == std::string_view::npos ? "0" : token.substr(dot + 1);
        auto units = parse_integer(whole);
        auto tenths = parse_integer(tenth);
        // The minus is tested in the text because "-0" parses as 0, and "-0.5" would pass as 0.5.
        // One digit exactly must follow a point, so "1." and "1.50" fail; 25.5 gives 255, the most
        // a byte holds.
        if (!units || !tenths || whole.starts_with('+') || whole.starts_with('-') ||
            tenth.size() != 1 || *tenths < 0 || *units * 10 + *tenths > 255) {
            fail("weight", token, "a weight from 0.0 to 25.5 with at most one decimal");
            return std::nullopt;
        }
        return static_cast<std::uint8_t>(*units * 10 + *tenths);
    }

  private:
    std::string_view take(const char* column) {
        // After an error nothing more is consumed. The empty token makes each later reader return
        // at once, so the first message survives.
        if (!error_.empty()) return {};
        std::string_view token = next_token(rest_);
        if (token.empty()) error_ = std::string("the line ends before column '") + column + "'";
        return token;
    }

    void fail(const char* column, std::string_view token, const std::string& wanted) {
        error_ = std::string("column '") + column + "' holds '" + std::string(token) + "', not " +
                 wanted;
    }

    std::string_view rest_;
    std::string error_;
};

// Two's complement in one byte: -2 becomes 0xFE.
std::uint8_t encode_to_hit(long value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}
// Stored with the sign reversed: 3 becomes 0xFD. That is why the accepted range is -127 to 128,
// the mirror image of a signed byte.
std::uint8_t encode_armor_class(long value) {
    return static_cast<std::uint8_t>(-value & 0xFF);
}
// Gains go in the low four bits and losses in the high four: 3 becomes 0x03, -3 becomes 0x30. The
// limit of 15 keeps each within its half.
std::uint8_t encode_regeneration(long value) {
    return static_cast<std::uint8_t>(value < 0 ? -value << 4 : value);
}

// Compares word by word, so the spacing is free, but names, case and order must match. An extra or
// missing column fails, because then only one side is empty.
bool header_matches(std::string_view line) {
    std::string_view expected = kItemTableHeader;
    for (;;) {
        std::string_view want = next_token(expected);
        std::string_view got = next_token(line);
        if (want != got) return false;
        if (want.empty()) return true;
    }
}

// Fills `record` from one item line; an empty text on success.
std::string parse_item_line(std::string_view line, int expected_number,
                            ScenarioItemRecord& record) {
    // The reads below must stay in the order of the header's columns, since each takes whatever
    // token comes next.
    LineParser p(line);
    record.fill(0);
    auto number = p.number("item", 0, kItemCount - 1);
    auto category = p.byte("cat");
    auto damage = p.damage();
    auto to_hit = p.code("hit", -128, 127, encode_to_hit);
    auto armor_class = p.code("ac", -127, 128, encode_armor_class);
    auto regeneration = p.code("regen", -15, 15, encode_regeneration);
    auto cursed = p.byte("cursed");
    auto spell = p.byte("spell");
    auto spell_level = p.byte("level");
    std::array<std::optional<std::uint8_t>, 7> chances;
    constexpr std::array<const char*, 7> chance_columns = {"sleep", "plyze", "poison", "stone",
                                                           "drain", "kia",   "ko"};
    for (std::size_t i = 0; i < chances.size(); ++i) chances[i] = p.byte(chance_columns[i]);
    auto weight = p.weight();
    auto property_a = p.byte("prop_a");
    auto property_b = p.byte("prop_b");
    // Has to come before the first use of the values: only without an error does every optional
    // hold one.
    if (!p.error().empty()) return p.error();
    // The number serves as a check only and is not stored. Gaps, repeats and swapped lines all
    // fail here.
    if (*number != expected_number) {
        return "item " + std::to_string(*number) + " where item " +
               std::to_string(expected_number) + " belongs (items go in order from 0)";
    }

    std::string_view name = p.name();
    if (name.size() > item_field::name_length) {
        return "the name '" + std::string(name) + "' is longer than 22 characters";
    }
    // The record was zeroed above, so a shorter name is followed by NULs. One of full length has
    // none.
    std::copy(name.begin(), name.end(), record.begin() + item_field::name);
    set_u8(record, item_field::category, *category);
    // The cast keeps the bits of a negative base: -1 is stored as 0xFFFF.
    set_u16(record, item_field::damage_base, static_cast<std::uint16_t>(damage->base));
    set_u8(record, item_field::damage_dice, damage->dice);
    set_u8(record, item_field::damage_sides, damage->sides);
    set_u8(record, item_field::to_hit, *to_hit);
    set_u8(record, item_field::armor_class, *armor_class);
    set_u8(record, item_field::regeneration, *regeneration);
    set_u8(record, item_field::cursed, *cursed);
    set_u8(record, item_field::spell, *spell);
    set_u8(record, item_field::spell_level, *spell_level);
    constexpr std::array<std::size_t, 7> chance_offsets = {
        item_field::sleep_chance, item_field::paralyze_chance, item_field::poison_chance,
        item_field::stone_chance, item_field::drain_chance,    item_field::kia_chance,
        item_field::ko_chance};
    for (std::size_t i = 0; i < chances.size(); ++i) set_u8(record, chance_offsets[i], *chances[i]);
    set_u8(record, item_field::weight, *weight);
    set_u8(record, item_field::property_a, *property_a);
    set_u8(record, item_field::property_b, *property_b);

    if (name.empty()) {
        // Looks at the whole record, so it must run before the unused bytes get their pattern. A
        // "-" for damage or a code 0x00 passes, since both store zeros.
        if (std::any_of(record.begin(), record.end(), [](std::uint8_t b) { return b != 0; })) {
            return "an unused item (no name) must have every column 0";
        }
        return {};
    }
    fill_unused_bytes(record, expected_number);
    return {};
}

}  // namespace

bool parse_item_table(std::string_view text, std::string_view source,
                      std::vector<ScenarioItemRecord>& records, std::string& error) {
    records.clear();
    bool header_seen = false;
    int line_number = 0;
    // Returns false so that callers can leave with it directly, and drops the records read so far.
    auto fail = [&](const std::string& what) {
        error = std::string(source) + ":" + std::to_string(line_number) + ": " + what;
        records.clear();
        return false;
    };
    while (!text.empty()) {
        ++line_number;
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Without a final newline the last line is still taken whole, and removing all the rest
        // ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        std::string_view content = trim(line);
        // A '#' makes a comment only as the first character that is not blank; later in a line it
        // belongs to the item's name.
        if (content.empty() || content.front() == '#') continue;
        if (!header_seen) {
            if (!header_matches(content)) {
                return fail("the first line must name the columns: " +
                            std::string(kItemTableHeader));
            }
            header_seen = true;
            continue;
        }
        // Checked before the line is read, so a surplus line gets this message and not one about
        // its columns.
        if (records.size() == static_cast<std::size_t>(kItemCount)) {
            return fail("more than " + std::to_string(kItemCount) + " items (0 to 570)");
        }
        ScenarioItemRecord record{};
        // The number of records kept so far is also the item number that this line must carry.
        std::string what = parse_item_line(line, static_cast<int>(records.size()), record);
        if (!what.empty()) return fail(what);
        records.push_back(record);
    }
    if (!header_seen) return fail("no header line naming the columns");
    if (records.size() != static_cast<std::size_t>(kItemCount)) {
        return fail("the table ends after " + std::to_string(records.size()) + " items; " +
                    std::to_string(kItemCount) + " (0 to 570) are needed");
    }
    return true;
}

}  // namespace vd
