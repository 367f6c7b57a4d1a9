/*
 * Builds a line strictly from left to right: number, name, damage or armor class, regeneration,
 * curse mark, then spell and special abilities. A field that is absent mostly leaves blanks in its
 * place, so the fields after it stay in their columns; the spell and the abilities come last
 * because their length varies. Everything is appended to the caller's string, which is not cleared
 * here.
 */
#include "report/item_line.h"

#include <charconv>

#include "common/item_format.h"

namespace vd {

namespace {

// The width is a minimum and digits are never cut: in width 3, 7 becomes two blanks and "7", while
// 1000 takes four places. A minus sign counts as one of them.
void append_number(std::string& out, long value, int width, bool left_aligned) {
    char digits[24];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    const int length = static_cast<int>(end - digits);
    if (!left_aligned && length < width) out.append(static_cast<std::size_t>(width - length), ' ');
    out.append(digits, end);
    if (left_aligned && length < width) out.append(static_cast<std::size_t>(width - length), ' ');
}

void append_padded(std::string& out, const std::string& text, std::size_t width) {
    out += text;
    if (text.size() < width) out.append(width - text.size(), ' ');
}

}  // namespace

void append_item_line(std::string& line, long item_number, const ScenarioItemRecord& record) {
    append_number(line, item_number, 3, false);
    line += ") ";
    // The name up to its first NUL, in a column of its field's width.
    std::size_t name_length = 0;
    // The bound is tested first, because a name that fills its field has no NUL to stop at.
    while (name_length < item_field::name_length && record[item_field::name + name_length] != 0) {
        ++name_length;
    }
    line.append(reinterpret_cast<const char*>(record.data()) + item_field::name, name_length);
    line.append(item_field::name_length - name_length, ' ');

    const std::uint8_t to_hit = get_u8(record, item_field::to_hit);
    const std::uint8_t armor_class = get_u8(record, item_field::armor_class);
    // Damage takes six places, so 1 to 8 gives two blanks, "1-8" and a blank; to-hit or five
    // blanks follow. With neither damage nor armor class, eleven blanks stand in. An item with
    // both gets both blocks, which moves its later fields right.
    if (const auto range = damage_range(record)) {
        line += ' ';
        append_number(line, range->minimum, 2, false);
        line += '-';
        append_number(line, range->maximum, 2, true);
        if (to_hit != 0) {
            line += ' ';
            line += to_hit_text(to_hit);
        } else {
            line.append(5, ' ');
        }
    } else if (armor_class == 0) {
        line.append(11, ' ');
    }
    if (armor_class != 0) {
        // The magnitude keeps a column of six: "AC:+8" and five blanks.
        line += ' ';
        append_padded(line, armor_class_text(armor_class), 10);
    }

    const std::uint8_t regeneration = get_u8(record, item_field::regeneration);
    if (regeneration == 0) {
        line.append(4, ' ');
    } else {
        line += ' ';
        line += regeneration_text(regeneration);
    }
    line += get_u8(record, item_field::cursed) != 0 ? " *C*" : "    ";

    if (const std::uint8_t spell = get_u8(record, item_field::spell); spell != 0) {
        line += ' ';
        line += spell_text(spell, get_u8(record, item_field::spell_level));
    }
    for (const SpecialAbility& ability : special_abilities) {
        const std::uint8_t chance = get_u8(record, ability.offset);
        if (chance == 0) continue;
        line += ' ';
        line += ability.name;
        line += ' ';
        // Width 0 means no padding, so a chance of 5 prints as "5%".
        append_number(line, chance, 0, false);
        line += '%';
    }
    line += '\n';
}

std::string format_item_line(long item_number, const ScenarioItemRecord& record) {
    std::string line;
    line.reserve(96);
    append_item_line(line, item_number, record);
    return line;
}

}  // namespace vd
