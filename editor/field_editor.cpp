/*
 * Draws, edits and range-checks numbers held as raw bytes behind a caller's pointer, with a
 * descriptor giving position, label and kind. An edit loads the value, prints it as decimal into a
 * small buffer, lets ValueText change that text until an ending key, then converts the text and
 * stores its low bits through the same pointer. The edit itself applies no range; Validate_Value
 * is a separate step for that. The width chosen decides how many bytes are read and written, so
 * the pointer must have that many behind it.
 */
#include "editor/field_editor.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "editor/statistics_fields.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "platform/program_exit.h"
#include "toolkit/screen_primitives.h"

namespace vd {

namespace {

enum class Width { k8, k16, k32 };

// Race, gender and class kinds fall through to 16 bits, whatever the width of the layout field. A
// one-byte value of such a kind must therefore go through edit_byte_value, which ignores the kind;
// edit_value would also write the byte after it.
Width width_of_kind(int kind) {
    if (kind == FIELD_LONG) return Width::k32;
    if (kind == FIELD_BYTE) return Width::k8;
    return Width::k16;
}

std::uint32_t load(const std::uint8_t* value, Width width) {
    switch (width) {
        case Width::k8:
            return get_u8(ByteView(value, 1), 0);
        case Width::k16:
            return get_u16(ByteView(value, 2), 0);
        case Width::k32:
            return get_u32(ByteView(value, 4), 0);
    }
    return 0;
}

// Higher bits are dropped without notice: 300 stored as a byte becomes 44.
void store(std::uint8_t* value, Width width, std::uint32_t number) {
    switch (width) {
        case Width::k8:
            set_u8(ByteSpan(value, 1), 0, static_cast<std::uint8_t>(number));
            break;
        case Width::k16:
            set_u16(ByteSpan(value, 2), 0, static_cast<std::uint16_t>(number));
            break;
        case Width::k32:
            set_u32(ByteSpan(value, 4), 0, number);
            break;
    }
}

// Decimal text to a number the way the C library's conversion does on a
// 32-bit machine: blanks, one sign, digits up to the first other character,
// wrapping modulo 2^32 instead of saturating.
std::uint32_t text_to_number(const char* text) {
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    std::uint32_t n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) n = n * 10u + static_cast<std::uint32_t>(*p - '0');
    // Unsigned negation wraps, so "-1" gives 0xFFFFFFFF, which store() then cuts to 255 in a byte
    // or 65535 in a word. Text without digits gives 0.
    return negative ? 0u - n : n;
}

// The text editor behind edit_value and edit_byte_value.
class ValueText {
  public:
    // The capacities fit the longest number plus its NUL: "-2147483648" takes 12 bytes and "65535"
    // takes 6. The descriptor is held by reference and must outlive the editor.
    ValueText(const FieldDescriptor& d, Width width)
        : d_(d), capacity_(width == Width::k32 ? 12 : 6) {}

    char* text() { return text_; }

    void start(const char* initial) {
        // At most capacity_ - 1 characters are copied into a zeroed buffer, so the text is
        // terminated even when strncpy adds no NUL.
        std::strncpy(text_, initial, capacity_ - 1);
        length_ = static_cast<int>(std::strlen(text_));
        con::goto_xy(d_.column, d_.row);
        con::print("%s%s", d_.label, text_);
        place_cursor();
    }

    // Returns the key that ended the edit and leaves the text as it stands; no ending key, Esc
    // included, restores the initial text.
    int run() {
        for (;;) {
            const int k = con::read_text_key();
            switch (k) {
                case key::kEnter:
                case key::kEsc:
                case key::kF1:
                case key::kF10:
                case key::kUp:
                case key::kDown:
                    return k;
                case key::kTab:
                    tk::beep();
                    break;
                case key::kCtrlY:
                    clear_text();
                    break;
                case key::kHome:
                    cursor_ = 0;
                    place_cursor();
                    break;
                case key::kEnd:
                    cursor_ = length_;
                    place_cursor();
                    break;
                case key::kLeft:
                    if (cursor_ > 0) --cursor_;
                    place_cursor();
                    break;
                case key::kRight:
                    // The cursor may stand just after the last character, where typing appends,
                    // but not beyond it.
                    if (cursor_ < length_ && cursor_ < capacity_ - 1) ++cursor_;
                    place_cursor();
                    break;
                case key::kIns:
                    insert_ = !insert_;
                    con::cursor_shape(insert_ ? platform::CursorShape::normal
                                              : platform::CursorShape::solid);
                    break;
                case key::kBackspace:
                    if (cursor_ > 0) {
                        // Stepping back first puts the cursor on an existing character, as
                        // remove_at_cursor() requires.
                        --cursor_;
                        remove_at_cursor();
                    }
                    break;
                case key::kDel:
                    if (cursor_ < length_) remove_at_cursor();
                    break;
                default:
                    // Function and cursor keys the editor has no use for are
                    // ignored rather than typed as their scan code's low byte.
                    if (k >= 0 && k < key::kExtended) enter(static_cast<char>(k));
                    break;
            }
        }
    }

  private:
    int text_column() const { return d_.column + static_cast<int>(std::strlen(d_.label)); }
    void place_cursor() const { con::goto_xy(text_column() + cursor_, d_.row); }

    void clear_text() {
        // Zeroing the whole buffer, not just its first byte, matters to enter(), which writes no
        // NUL of its own when overtyping at the end.
        std::memset(text_, 0, sizeof text_);
        length_ = 0;
        cursor_ = 0;
        place_cursor();
        for (int i = 0; i < capacity_; ++i) con::put_char(' ');
        place_cursor();
    }

    void remove_at_cursor() {
        // Needs cursor_ < length_. The count takes in the NUL: deleting at 1 in "123" moves "3"
        // and the NUL, leaving "13".
        std::memmove(text_ + cursor_, text_ + cursor_ + 1, length_ - cursor_);
        --length_;
        con::goto_xy(text_column(), d_.row);
        con::print("%s", text_);
        // The text is now shorter than what is on screen, so the rest of the field is blanked to
        // remove the old last character.
        for (int i = length_; i < capacity_; ++i) con::put_char(' ');
        place_cursor();
    }

    void enter(char c) {
        if (insert_) {
            if (length_ >= capacity_ - 1) return;
            // Opens a gap by moving the tail with its NUL; the length check above leaves room for
            // that one extra byte.
            std::memmove(text_ + cursor_ + 1, text_ + cursor_, length_ - cursor_ + 1);
            text_[cursor_] = c;
            ++length_;
            place_cursor();
            con::print("%s", text_ + cursor_);
            ++cursor_;
            place_cursor();
            return;
        }
        if (cursor_ >= capacity_ - 1) return;
        // At the end of the text this replaces the NUL, but the bytes past length_ are kept zero,
        // so the next one terminates the string.
        text_[cursor_] = c;
        con::print("%c", c);
        ++cursor_;
        if (cursor_ > length_) length_ = cursor_;
        place_cursor();
    }

    const FieldDescriptor& d_;
    const int capacity_;  // terminating NUL included
    char text_[12] = {};
    int length_ = 0;
    int cursor_ = 0;
    bool insert_ = false;
};

int edit_with_width(const FieldDescriptor& d, std::uint8_t* value, Width width) {
    char initial[12];
    const std::uint32_t n = load(value, width);
    // Only 32-bit values are shown signed: all bits set reads as -1 there, but as 65535 in a word
    // and 255 in a byte.
    if (width == Width::k32) {
        std::snprintf(initial, sizeof initial, "%ld",
                      static_cast<long>(static_cast<std::int32_t>(n)));
    } else {
        std::snprintf(initial, sizeof initial, "%u", static_cast<unsigned>(n));
    }
    ValueText editor(d, width);
    // The solid cursor stands for overtyping, the mode ValueText starts in; Ins switches both
    // together.
    con::cursor_shape(platform::CursorShape::solid);
    editor.start(initial);
    const int ending_key = editor.run();
    // Runs whatever key ended the edit, so Esc stores the typed text too. An emptied field stores
    // 0.
    store(value, width, text_to_number(editor.text()));
    con::cursor_shape(platform::CursorShape::hidden);
    return ending_key;
}

}  // namespace

void set_field(FieldDescriptor* d, const char* label, int kind, int column, int row) {
    // Labels longer than 19 characters are cut. The editor measures the stored label to find the
    // text column, so a cut label still lines up with its value.
    std::strncpy(d->label, label, sizeof d->label - 1);
    d->label[sizeof d->label - 1] = '\0';
    d->kind = static_cast<std::int16_t>(kind);
    d->column = static_cast<std::int16_t>(column);
    d->row = static_cast<std::int16_t>(row);
}

void draw_field(const FieldDescriptor& d, const std::uint8_t* value) {
    con::goto_xy(d.column, d.row);
    switch (width_of_kind(d.kind)) {
        case Width::k32:
            con::print("%s%ld", d.label,
                       static_cast<long>(static_cast<std::int32_t>(load(value, Width::k32))));
            break;
        case Width::k8:
            con::print("%s%u", d.label, static_cast<unsigned>(value[0]));
            break;
        case Width::k16:
            con::print("%s%u", d.label, static_cast<unsigned>(load(value, Width::k16)));
            break;
    }
}

int edit_value(const FieldDescriptor& d, std::uint8_t* value) {
    return edit_with_width(d, value, width_of_kind(d.kind));
}

int edit_byte_value(const FieldDescriptor& d, std::uint8_t* value) {
    return edit_with_width(d, value, Width::k8);
}

void set_layout_field(FieldDescriptor* d, const layout::Field& f, int pad, const char* suffix,
                      int column, int row) {
    const std::string label =
        std::string(static_cast<std::size_t>(pad), ' ') + std::string(f.label) + suffix;
    // set_field() copies the characters, so the temporary string may go away afterwards.
    set_field(d, label.c_str(), field_kind_of(f), column, row);
}

void store_field_number(const FieldDescriptor& d, std::uint8_t* value, std::uint32_t number) {
    store(value, width_of_kind(d.kind), number);
}

// The index selects the range and the descriptor only the width, so both must describe the same
// field.
void Validate_Value(int index, const FieldDescriptor& d, std::uint8_t* value) {
    if (index < 0 || index >= kStatisticsFieldCount) {
        con::clear();
        con::cursor_shape(platform::CursorShape::normal);
        platform::end_program(1, "Bad value in Validate_Value\n");
    }
    const Width width = width_of_kind(d.kind);
    const std::uint32_t raw = load(value, width);
    std::int32_t v = 0;
    switch (width) {
        case Width::k8:
            v = static_cast<std::int32_t>(raw);
            break;
        case Width::k16:
            // Words are sign-extended before the range check while bytes are not: 0xFFFF is
            // checked as -1, but 0xFF as 255.
            v = static_cast<std::int16_t>(raw);
            break;
        case Width::k32:
            v = static_cast<std::int32_t>(raw);
            break;
    }
    // The rules are the layout's safe ranges.
    v = static_cast<std::int32_t>(layout::safe_value(*kStatisticsFieldTable[index].field, v));
    store(value, width, static_cast<std::uint32_t>(v));
}

}  // namespace vd
