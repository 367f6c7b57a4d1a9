// veldrin --check: a save file, a character file or an exported character
// held to what the record can hold and the game expects. It only reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/character_record.h"

namespace vd {

enum class CheckRule {
    kRange,         // a value outside its field's range
    kAboveMaximum,  // a current value above its maximum
    kNoItemRow,     // an item number with no row where the items are looked up
    kNameCheck,     // a name the name check does not take
};

struct CheckFinding {
    int slot = -1;          // 0..5; -1 for a lone character or the position
    bool position = false;  // a finding of the party's position record
    std::string character;  // the name as it stands (printable)
    std::string field;
    std::string key;  // the field as JSON names it ("hp", "items[3].item")
    std::int64_t value = 0;
    std::string value_json;  // the value as JSON where `value` cannot say it: a name, a huge number
    CheckRule rule = CheckRule::kRange;
    std::int64_t low = 0, high = 0;  // kRange: the range; kNoItemRow: the item numbers there are
    std::string maximum_field;       // kAboveMaximum
    std::string maximum_key;
    std::int64_t maximum = 0;
    std::string items_source;  // kNoItemRow: "SCENARIO.DBS" or "the built-in catalogue"
    std::string text;          // the line: "slot 2 ISELDA: HP 910 is above MAX HP 400"
};

// Where item numbers are looked up: the scenario database as the editor finds
// it (its rows are the records it holds whole), else the built-in catalogue.
struct ItemRows {
    int count = 0;
    std::string source;
};
ItemRows find_item_rows();

// `label` names the record in the lines ("slot 2 ISELDA", "ISELDA").
std::vector<CheckFinding> check_character(const CharacterRecord& record, int slot,
                                          const std::string& label, const ItemRows& items);
std::vector<CheckFinding> check_position(const PositionRecord& record);

// A file as --check found it.
struct CheckedFile {
    std::string path;
    std::string kind;         // "save file", "character file", "export"
    std::optional<int> only;  // the slot named, 0..5
    std::vector<CheckFinding> findings;
};
// What --check prints: a line a finding, or the JSON text.
std::string check_lines(const CheckedFile& checked);
std::string check_json_text(const CheckedFile& checked);

// The whole command; its exit status: 0 sound, 1 findings, 2 trouble.
int check_command(int argc, char** argv);
// The same, with what it found in *found (when it came so far), for a caller
// that holds one form of the output to the other.
int run_check(int argc, char** argv, CheckedFile* found);

}  // namespace vd
