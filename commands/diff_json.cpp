/*
 * Turns a finished comparison into JSON by appending to one string through a JsonWriter, with no
 * tree in between. The order of calls is the order of the output, so a key must be followed at
 * once by its value. diff_json_text opens the document and closes it; write_changes adds members
 * to whatever object is open, and write_change_list writes a bare array, so a caller can put it
 * after a key of its own.
 */
#include "commands/diff_json.h"

#include "commands/character_json.h"
#include "model/printable_text.h"

namespace vd {

namespace {

// {"key", "old", "new", "says"} of one change; `said` is room for the line,
// kept from one change to the next.
void write_change(JsonWriter& out, const FieldChange& c, std::string& said) {
    out.open_object();
    out.key("key");
    out.text(c.key());
    if (c.is_text) {
        out.key("old");
        out.text(printable(c.before_text));
        out.key("new");
        out.text(printable(c.after_text));
    } else {
        out.key("old");
        out.number(c.before);
        out.key("new");
        out.number(c.after);
    }
    out.key("says");
    // append_line adds to what is there: without the clear, the second change would repeat the
    // first one's line.
    said.clear();
    c.append_line(said);
    out.text(said);
    out.close_object();
}

}  // namespace

void write_change_list(JsonWriter& out, const std::vector<FieldChange>& changes) {
    std::string said;
    out.open_array();
    for (const FieldChange& c : changes) write_change(out, c, said);
    out.close_array();
}

void write_changes(JsonWriter& out, const FileDiff& diff) {
    out.key("characters");
    out.open_array();
    for (const CharacterChanges& c : diff.characters) {
        out.open_object();
        out.key("slot");
        // Slots count from 0 in memory and from 1 in the output, so 0 is written as 1; a negative
        // slot becomes null.
        if (c.slot >= 0) {
            out.number(c.slot + 1);
        } else {
            out.null();
        }
        out.key("name");
        out.text(c.name);
        out.key("changes");
        write_change_list(out, c.changes);
        out.close_object();
    }
    out.close_array();
    out.key("position");
    write_change_list(out, diff.position);
    out.key("unnamed_bytes");
    out.number(static_cast<std::int64_t>(diff.unnamed_bytes));
}

std::string diff_json_text(const FileDiff& diff, const InspectedFile& a, const InspectedFile& b) {
    std::string text;
    // A change is some 130 bytes of text.
    std::size_t changes = diff.position.size();
    for (const CharacterChanges& c : diff.characters) changes += c.changes.size();
    // Ten changes reserve 2112 bytes; a longer text still grows as needed.
    text.reserve(512 + 160 * changes);
    JsonWriter out(&text);
    open_document(out);
    out.key("old");
    out.text(printable(a.path));
    out.key("new");
    out.text(printable(b.path));
    out.key("identical");
    out.boolean(diff.identical);
    write_changes(out, diff);
    out.key("length");
    out.open_object();
    out.key("old");
    out.number(static_cast<std::int64_t>(a.bytes.size()));
    out.key("new");
    out.number(static_cast<std::int64_t>(b.bytes.size()));
    out.close_object();
    out.close_object();
    text += '\n';
    return text;
}

}  // namespace vd
