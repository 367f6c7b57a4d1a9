// What changed between two save files or character files, by field name:
// the lines of veldrin --diff and the counts of the change summaries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "model/inspected_file.h"
#include "model/record_layout.h"

namespace vd {

// One changed field: its key as JSON names it, the values before and after
// (the name's text for the name), and the line --diff says after the
// character's label: "STRENGTH 7 -> 18", "learned Fireball",
// "item 4 0 -> 212 (DAGGER 1-4)". The key and the line are made when asked
// for: a diff of two unlike files has a change for each of a thousand fields.
struct FieldChange {
    layout::FieldRef field;
    std::int64_t before = 0;
    std::int64_t after = 0;
    bool is_text = false;  // the name: before_text and after_text hold it
    std::string before_text;
    std::string after_text;

    std::string key() const;  // "strength", "items[3].charges", "spells[17]", "name"
    std::string line() const;
    void append_line(std::string& out) const;
};

std::vector<FieldChange> record_changes(ByteView before, ByteView after);
std::vector<FieldChange> position_changes(ByteView before, ByteView after);

struct CharacterChanges {
    std::string label;                 // "slot 1 BRANDOCK", "slot 1 \xB4", "BRANDOCK"
    int slot = -1;                     // 0..5, or -1 for a character without a slot
    std::string name;                  // the character's name as read, escaped
    std::vector<FieldChange> changes;  // empty when only counted
    std::size_t changed = 0;           // how many fields changed
};

struct FileDiff {
    std::vector<CharacterChanges> characters;  // only those with named changes
    std::vector<FieldChange> position;         // empty when only counted
    std::size_t position_changed = 0;
    std::size_t unnamed_bytes = 0;      // differing bytes that no field names
    std::optional<std::string> length;  // "length 24480 -> 24500 bytes" when it changed
    bool identical = true;
};

// How much a diff holds: every change, or only how many fields changed (the
// summaries, which need no values).
enum class DiffDetail { kEveryChange, kCounts };

// Compares two inspected files. `slot` (0..5) limits a comparison to one slot.
// A save file against a character file compares that slot, or the slot that
// holds the character's name; false with the reason in *error when there is none.
bool diff_files(const InspectedFile& before, const InspectedFile& after, std::optional<int> slot,
                FileDiff* diff, std::string* error, DiffDetail detail = DiffDetail::kEveryChange);

// The --diff lines: one per changed field, then the unnamed count.
std::vector<std::string> diff_lines(const FileDiff& diff);
// The same lines, each with its newline, at the end of *out.
void append_diff_text(const FileDiff& diff, std::string* out);

}  // namespace vd
