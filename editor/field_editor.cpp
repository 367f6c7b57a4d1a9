/*
 * Shows numeric record fields on the console and edits them in place. An edit turns the stored
 * value into decimal text, lets ValueText change that text key by key until an ending key, then
 * converts it back and stores it in the record. The key is returned so that the calling screen can
 * decide where to go next. Editing applies no range of its own; Validate_Value is the separate
 * step that brings a statistics field to its safe value.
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

// The number as the editor shows and starts from it: a 32-bit value by its
// field's sign, a narrower one as its bits read unsigned (an item number of
// -1 shows as 65535).
std::int64_t shown_number(const layout::FieldRef& f, ByteView record, int bytes) {
    // Fewer bytes than the field has means edit_byte_value: the first byte alone is read,
    // unsigned.
    if (bytes < f.width()) return record[f.offset()];
    const std::int64_t v = layout::get_value(f, record);
    if (bytes < 4 && v < 0) return v + (std::int64_t{1} << (8 * bytes));
    return v;
}

// The one-byte case keeps the low 8 bits, so 300 is stored as 44, and leaves the field's other
// bytes as they were.
void store(const layout::FieldRef& f, ByteSpan record, int bytes, std::uint32_t number) {
    if (bytes < f.width()) {
        record[f.offset()] = static_cast<std::uint8_t>(number);
    } else {
        layout::set_value(f, record, number);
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
    // Text without digits gives 0, so a cleared field is stored as 0; "12a4" gives 12 and
    // "4294967297" wraps to 1.
    std::uint32_t n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) n = n * 10u + static_cast<std::uint32_t>(*p - '0');
    return negative ? 0u - n : n;
}

// The text editor behind edit_value and edit_byte_value.
class ValueText {
  public:
    // The sizes count the terminating NUL: 11 characters hold "-2147483648", and 5 hold "65535",
    // the largest 16-bit number as shown_number gives it. The descriptor is kept by reference and
    // must outlive the editor.
    ValueText(const FieldDescriptor& d, int bytes) : d_(d), capacity_(bytes == 4 ? 12 : 6) {}

    char* text() { return text_; }

    // The cursor starts on the first digit in overwrite mode, so typing 5 over "120" gives "520";
    // Ctrl-Y empties the text for a fresh number.
    void start(const char* initial) {
        std::strncpy(text_, initial, capacity_ - 1);
        length_ = static_cast<int>(std::strlen(text_));
        con::goto_xy(d_.column, d_.row);
        con::print("%s%s", d_.label, text_);
        place_cursor();
    }

    // Returns the key that ended the edit. Esc is treated like the others: edit_bytes stores the
    // text whichever key comes back.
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
                    if (cursor_ < length_ && cursor_ < capacity_ - 1) ++cursor_;
                    place_cursor();
                    break;
                case key::kIns:
                    insert_ = !insert_;
                    // The shape shows the mode: solid overwrites, normal inserts. edit_bytes sets
                    // solid beforehand to match insert_ starting as false.
                    con::cursor_shape(insert_ ? platform::CursorShape::normal
                                              : platform::CursorShape::solid);
                    break;
                case key::kBackspace:
                    if (cursor_ > 0) {
                        // Backspace is Del one place further left; the cursor never passes
                        // length_, so there is a character to remove.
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
        std::memset(text_, 0, sizeof text_);
        length_ = 0;
        cursor_ = 0;
        place_cursor();
        for (int i = 0; i < capacity_; ++i) con::put_char(' ');
        place_cursor();
    }

    void remove_at_cursor() {
        // The count takes the NUL along: in "120" with the cursor at 1, two bytes move and "10"
        // remains. The text is then redrawn and padded with blanks, or its old last digit would
        // stay on the screen.
        std::memmove(text_ + cursor_, text_ + cursor_ + 1, length_ - cursor_);
        --length_;
        con::goto_xy(text_column(), d_.row);
        con::print("%s", text_);
        for (int i = length_; i < capacity_; ++i) con::put_char(' ');
        place_cursor();
    }

    void enter(char c) {
        if (insert_) {
            if (length_ >= capacity_ - 1) return;
            // One byte more than the tail moves, for the NUL: 5 typed at position 1 of "12" gives
            // "152". Printing the tail leaves the console cursor at its end, hence the second
            // place_cursor.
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
        text_[cursor_] = c;
        con::print("%c", c);
        ++cursor_;
        // Overwriting lengthens the text only when the character lands past its old end.
        if (cursor_ > length_) length_ = cursor_;
        place_cursor();
    }

    const FieldDescriptor& d_;
    const int capacity_;  // terminating NUL included
    // Bytes from length_ on stay zero, which lets enter overwrite at the end without writing a
    // terminator. The cursor stays within 0 to length_, and length_ within capacity_ - 1.
    char text_[12] = {};
    int length_ = 0;
    int cursor_ = 0;
    bool insert_ = false;
};

// Edits the field's first `bytes` bytes: all of them, or one for edit_byte_value.
int edit_bytes(const FieldDescriptor& d, ByteSpan record, int bytes) {
    char initial[12];
    std::snprintf(initial, sizeof initial, "%lld",
                  static_cast<long long>(shown_number(d.field, record, bytes)));
    ValueText editor(d, bytes);
    con::cursor_shape(platform::CursorShape::solid);
    editor.start(initial);
    const int ending_key = editor.run();
    store(d.field, record, bytes, text_to_number(editor.text()));
    con::cursor_shape(platform::CursorShape::hidden);
    return ending_key;
}

}  // namespace

void set_field(FieldDescriptor* d, const char* label, layout::FieldRef field, int column, int row) {
    std::strncpy(d->label, label, sizeof d->label - 1);
    // strncpy writes no NUL when the label fills the space, so a long label is cut here and still
    // ends properly.
    d->label[sizeof d->label - 1] = '\0';
    d->field = field;
    d->column = static_cast<std::int16_t>(column);
    d->row = static_cast<std::int16_t>(row);
}

void draw_field(const FieldDescriptor& d, ByteView record) {
    con::goto_xy(d.column, d.row);
    con::print("%s%lld", d.label,
               static_cast<long long>(shown_number(d.field, record, d.field.width())));
}

int edit_value(const FieldDescriptor& d, ByteSpan record) {
    return edit_bytes(d, record, d.field.width());
}

// For a wider field only its first byte is shown and replaced, while draw_field shows the whole
// value.
int edit_byte_value(const FieldDescriptor& d, ByteSpan record) {
    return edit_bytes(d, record, 1);
}

void set_layout_field(FieldDescriptor* d, layout::FieldRef field, int pad, const char* suffix,
                      int column, int row) {
    const std::string label =
        std::string(static_cast<std::size_t>(pad), ' ') + std::string(field.field->label) + suffix;
    // set_field copies the characters, so the label built here need not outlive the call.
    set_field(d, label.c_str(), field, column, row);
}

void store_field_number(const FieldDescriptor& d, ByteSpan record, std::uint32_t number) {
    layout::set_value(d.field, record, number);
}

// `index` picks the rule and `d` the value, so both must stand for the same statistics field. An
// index outside the table ends the program with status 1, after the cursor that editing hides has
// its normal shape again.
void Validate_Value(int index, const FieldDescriptor& d, ByteSpan record) {
    if (index < 0 || index >= kStatisticsFieldCount) {
        con::clear();
        con::cursor_shape(platform::CursorShape::normal);
        platform::end_program(1, "Bad value in Validate_Value\n");
    }
    // The rules are the layout's safe ranges.
    const std::int64_t v = layout::get_value(d.field, record);
    layout::set_value(d.field, record, layout::safe_value(*kStatisticsFieldTable[index].field, v));
}

}  // namespace vd
