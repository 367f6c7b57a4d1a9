// JSON text written as it is made, without a document in between: the same
// bytes as the document's dump with an indent of two (or on one line, as the
// compact dump) and ASCII only (every other character as \u escapes), so that
// a large output costs no tree.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vd {

class JsonWriter {
  public:
    enum class Layout { kIndented, kOneLine };
    explicit JsonWriter(std::string* out, Layout layout = Layout::kIndented)
        : out_(out), one_line_(layout == Layout::kOneLine) {}

    void open_object() { open('{'); }
    void close_object() { close('}'); }
    void open_array() { open('['); }
    void close_array() { close(']'); }
    // The next value belongs to this key of the open object.
    void key(std::string_view k);
    void number(std::int64_t v);
    void text(std::string_view v);
    void boolean(bool v);
    void null();
    // A number, string, true, false or null already spelt as JSON (a value
    // read from a document and kept as its dump).
    void scalar_text(std::string_view json);

  private:
    void open(char c);
    void close(char c);
    void begin_value();
    void new_line();
    void quoted(std::string_view s);
    std::string* out_;
    std::vector<char> filled_;  // per open container: it has a member already
    bool one_line_;
    bool after_key_ = false;
};

}  // namespace vd
