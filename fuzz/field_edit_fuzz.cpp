// The in-place value editor of the field screens, and the statistics range
// check, against a plain model of both.
//
// Input: a byte choosing the field (and edit_byte_value instead of
// edit_value), four bytes of starting value, a byte choosing a statistics
// field for the range check, then the keys (see key_from_byte; extended keys
// that the editor does not list are left out, since what they do is open).
//
// After every edit: the value holds what the model's text converts to, cut to
// the field's width; not a byte of the record beyond it changed; the key that ended
// the edit is returned. The range check gives the model's value.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/field_editor.h"
#include "editor/statistics_fields.h"
#include "fuzz/fuzz_support.h"
#include "model/character_record.h"
#include "model/record_layout.h"
#include "platform/keys.h"

namespace {

bool listed_key(int k) {
    if (k < key::kExtended) return k != 0;
    switch (k) {
        case key::kF1:
        case key::kF10:
        case key::kUp:
        case key::kDown:
        case key::kHome:
        case key::kEnd:
        case key::kLeft:
        case key::kRight:
        case key::kIns:
        case key::kDel:
            return true;
        default:
            return false;
    }
}

bool ends_edit(int k) {
    return k == key::kEnter || k == key::kEsc || k == key::kF1 || k == key::kF10 || k == key::kUp ||
           k == key::kDown;
}

struct Edit {
    std::string text;
    int end_key = -1;  // -1: the keys ran out first
};

// The editor as its behaviour is laid down: overwrite mode at the start,
// the cursor on the first character, `capacity` counting the NUL.
Edit model_edit(std::string text, std::size_t capacity, const std::vector<int>& keys) {
    std::size_t cursor = 0;
    bool insert = false;
    for (int k : keys) {
        if (ends_edit(k)) return {text, k};
        switch (k) {
            case key::kTab:
                break;
            case key::kCtrlY:
                text.clear();
                cursor = 0;
                break;
            case key::kHome:
                cursor = 0;
                break;
            case key::kEnd:
                cursor = text.size();
                break;
            case key::kLeft:
                if (cursor > 0) --cursor;
                break;
            case key::kRight:
                if (cursor < text.size() && cursor < capacity - 1) ++cursor;
                break;
            case key::kIns:
                insert = !insert;
                break;
            case key::kBackspace:
                if (cursor > 0) text.erase(--cursor, 1);
                break;
            case key::kDel:
                if (cursor < text.size()) text.erase(cursor, 1);
                break;
            default: {
                const char c = static_cast<char>(k & 0xFF);
                if (insert) {
                    if (text.size() < capacity - 1) text.insert(cursor++, 1, c);
                } else if (cursor < capacity - 1) {
                    if (cursor < text.size()) {
                        text[cursor] = c;
                    } else {
                        text.push_back(c);
                    }
                    ++cursor;
                }
            }
        }
    }
    return {text, -1};
}

// A signed decimal conversion modulo 2^32: blanks, one sign, digits.
std::uint32_t convert(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::uint32_t n = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        n = n * 10 + static_cast<std::uint32_t>(text[i] - '0');
    }
    return negative ? 0u - n : n;
}

// The statistics table's widths by field index, and the range rules.
int statistics_width(int index) {
    if (index <= 7 || index >= 27) return 1;
    if (index <= 10) return 4;
    return 2;
}

std::int32_t model_validate(int index, std::int32_t v) {
    if (index == 8 && v < 0) v = 0;
    if (index <= 7 && v > 19) v = 19;
    if (index >= 15 && index <= 26 && (v < 0 || v > 32700)) v = 512;
    if (index >= 27 && v > 100) v = 100;
    if (index >= 11 && index <= 14 && (v < 0 || v > 32700)) v = 32700;
    return v;
}

std::uint32_t load(const std::uint8_t* p, int width) {
    std::uint32_t v = 0;
    for (int i = 0; i < width; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return v;
}

// The fields the editor is tried on: each width, each name table, a signed
// 16-bit number, at their places in the record.
struct Tried {
    vd::layout::FieldRef field;
    int width;
};
const Tried kTried[] = {
    {vd::layout::character_field("strength"), 1},
    {vd::layout::character_field("hp"), 2},
    {vd::layout::character_field("gold"), 4},
    {vd::layout::character_field("race"), 1},
    {vd::layout::character_field("gender"), 1},
    {vd::layout::character_field("class"), 1},
    {vd::layout::entry_member(vd::layout::inventory_member("item"), 19), 2},
};

std::uint8_t guard(std::size_t i) {
    return static_cast<std::uint8_t>(0xA5 + i);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 6) return -1;
    const Tried& tried = kTried[(data[0] & 0x7F) % std::size(kTried)];
    const bool byte_editor = (data[0] & 0x80) != 0;
    const int width = byte_editor ? 1 : tried.width;
    const std::size_t at = tried.field.offset();
    std::vector<int> keys;
    for (std::size_t i = 6; i < size; ++i) {
        const int k = fuzz::key_from_byte(data[i]);
        if (listed_key(k)) keys.push_back(k);
    }

    vd::CharacterRecord record;
    for (std::size_t i = 0; i < record.size(); ++i) record[i] = guard(i);
    for (int i = 0; i < tried.width; ++i) record[at + i] = data[1 + i];
    const std::uint32_t start = load(&record[at], width);
    char start_text[16];
    if (width == 4) {
        std::snprintf(start_text, sizeof start_text, "%d", static_cast<std::int32_t>(start));
    } else {
        std::snprintf(start_text, sizeof start_text, "%u", start);
    }
    const Edit expected = model_edit(start_text, width == 4 ? 12 : 6, keys);

    fuzz::reset_program_state();
    fuzz::attach_keys(keys);
    vd::FieldDescriptor field{};
    vd::set_field(&field, "    STRENGTH: ", tried.field, 1, 3);
    int returned = -2;
    fuzz::run_guarded([&] {
        returned = byte_editor ? vd::edit_byte_value(field, record) : vd::edit_value(field, record);
        return 0;
    });
    fuzz::reset_program_state();
    for (std::size_t i = 0; i < record.size(); ++i) {
        const bool edited = i >= at && i < at + static_cast<std::size_t>(width);
        const std::uint8_t was = i >= at && i < at + static_cast<std::size_t>(tried.width)
                                     ? data[1 + (i - at)]
                                     : guard(i);
        if (!edited && record[i] != was) {
            fuzz::fail("the edit of a %d-byte value changed byte %zu of the record", width, i);
        }
    }
    if (expected.end_key < 0) return 0;
    if (returned != expected.end_key) {
        fuzz::fail("the edit ended by key %d returned %d", expected.end_key, returned);
    }
    const std::uint32_t mask = width == 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
    const std::uint32_t want = convert(expected.text) & mask;
    if (load(&record[at], width) != want) {
        fuzz::fail("the text \"%s\" stored %u in a %d-byte field, not %u", expected.text.c_str(),
                   load(&record[at], width), width, want);
    }

    // The range check of a statistics field as wide as the one edited, on the value stored.
    const int index = data[5] % 61;
    if (byte_editor || statistics_width(index) != width) return 0;
    const vd::layout::FieldRef checked = *vd::kStatisticsFieldTable[index].field;
    vd::CharacterRecord r{};
    for (int i = 0; i < width; ++i)
        r[checked.offset() + i] = static_cast<std::uint8_t>(want >> (8 * i));
    vd::set_field(&field, "x: ", checked, 1, 3);
    const std::int32_t signed_value = width == 4   ? static_cast<std::int32_t>(want)
                                      : width == 2 ? static_cast<std::int16_t>(want)
                                                   : static_cast<std::int32_t>(want);
    const std::uint32_t clamped =
        static_cast<std::uint32_t>(model_validate(index, signed_value)) & mask;
    vd::Validate_Value(index, field, r);
    if (load(&r[checked.offset()], width) != clamped) {
        fuzz::fail("the range check of field %d made %u into %u, not %u", index, want,
                   load(&r[checked.offset()], width), clamped);
    }
    return 0;
}
