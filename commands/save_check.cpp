/*
 * Holds one file to the rules for its records and collects each breach as a finding. run_check
 * reads the words, loads the file and sends an export to check_export, anything else to
 * check_records. Both fill one CheckedFile through check_character and check_position, which print
 * nothing themselves. The result then goes to standard output as lines or JSON, with a one-line
 * summary on standard error. Trouble met on the way is told in place of the findings, and has its
 * own status.
 */
#include "commands/save_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <string_view>
#include <utility>

#include "commands/character_json.h"
#include "commands/check_rules.h"
#include "commands/command_words.h"
#include "commands/input_file.h"
#include "commands/json_writer.h"
#include "commands/named_fields.h"
#include "common/bytes.h"
#include "common/scenario_file.h"
#include "common/scenario_item.h"
#include "model/inspected_file.h"
#include "model/item_catalogue.h"
#include "platform/dos_files.h"

namespace vd {

namespace {

constexpr int kSound = 0;
constexpr int kFindings = 1;
constexpr int kTrouble = 2;

int trouble(const std::string& why) {
    return refuse(kTrouble, why);
}

std::string prefix(const std::string& label) {
    return label.empty() ? std::string() : label + ": ";
}

// Adds at most one finding. `like` already carries the slot and character name, or the position
// mark, so it is copied and only the field, value and range are filled in.
void check_range(const RangeRule& rule, ByteView bytes, const CheckFinding& like,
                 std::vector<CheckFinding>& out, const std::string& label) {
    const std::int64_t v = layout::get_value(rule.field, bytes);
    // Both ends belong to the range: with low 0 and high 99, 99 passes and 120 "is above its
    // highest value 99".
    if (v >= rule.low && v <= rule.high) return;
    const std::string name = field_name(rule.field);
    CheckFinding base = like;
    base.field = name;
    base.key = layout::field_key(rule.field);
    base.value = v;
    base.rule = CheckRule::kRange;
    base.low = rule.low;
    base.high = rule.high;
    base.text = prefix(label) + name + " " + std::to_string(v) +
                (v < rule.low ? " is below its lowest value " + std::to_string(rule.low)
                              : " is above its highest value " + std::to_string(rule.high));
    out.push_back(std::move(base));
}

std::string name_problem(const CharacterRecord& record) {
    const std::string name = field_name_text(record);
    if (name.empty()) return "the name is empty, and the name check takes no empty name";
    return "the name \"" + printable(name) + "\" fails the name check";
}

// Moves the strings over instead of copying them, so the caller's findings must not be read
// afterwards.
void add(CheckedFile& c, std::vector<CheckFinding>&& found) {
    c.findings.insert(c.findings.end(), std::make_move_iterator(found.begin()),
                      std::make_move_iterator(found.end()));
}

// Slots count from 0 in the code and from 1 in the text: slot 1 gives "slot 2 ISELDA", or just
// "slot 2" when `named` is false or the name is empty. A negative slot is a lone character, called
// by its name alone.
std::string slot_name_label(int slot, const CharacterRecord& record, bool named) {
    const std::string name = printable(field_name_text(record));
    if (slot < 0) return name.empty() ? "character" : name;
    return "slot " + std::to_string(slot + 1) + (named && !name.empty() ? " " + name : "");
}

// The name --show gives the field of a key, or the key itself.
std::string field_label_of_key(const std::string& key, bool position) {
    for (const layout::FieldRef& f : position ? position_record_fields() : character_fields()) {
        if (layout::field_key(f) == key) return field_name(f);
    }
    return key;
}

// An export: its characters and position as it describes them. A value its
// field's bytes cannot hold makes no record: that is the one finding.
int check_export(InspectedFile& file, std::optional<int> only, CheckedFile& c, std::string* error) {
    c.kind = "export";
    std::optional<ExportRangeFailure> range;
    if (!read_export_file(&file, error, &range)) {
        // Without a range failure the export could not be read for some other reason, and *error
        // goes back to run_check. With one, a single value is to blame, which counts as a finding
        // and not as trouble.
        if (!range) return kTrouble;
        CheckFinding f;
        f.slot = range->slot;
        f.position = range->position;
        f.character = range->character;
        f.key = range->key;
        f.field = field_label_of_key(range->key, range->position);
        // `value` is a signed 64-bit number. An unsigned one above that range, such as
        // 9223372036854775808, would not survive the conversion, so it is kept as JSON text, as is
        // a value that is no integer.
        if (range->value.is_number_integer() &&
            !(range->value.is_number_unsigned() &&
              range->value.get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max())) {
            f.value = range->value.get<std::int64_t>();
        } else {
            f.value_json = range->value.dump();
        }
        f.rule = CheckRule::kRange;
        f.low = range->low;
        f.high = range->high;
        f.text = printable(file.path) + ": " + *error;
        c.findings.push_back(std::move(f));
        return kFindings;
    }
    if (only && file.is_character_file) {
        *error = printable(file.path) + " is an exported character without a slot";
        return kTrouble;
    }
    const ItemRows items = find_item_rows();
    bool found_slot = false;
    // Unlike check_records, this takes each slot the export lists, with or without a character;
    // holds_character only decides whether the name goes into the label.
    for (const InspectedSlot& s : file.slots) {
        if (only && s.slot != *only) continue;
        found_slot = true;
        add(c, check_character(s.record, s.slot,
                               slot_name_label(s.slot, s.record, s.holds_character), items));
    }
    // Without this, a slot that is not there would give no findings, and the file would be called
    // sound though nothing was looked at.
    if (only && !found_slot) {
        *error = printable(file.path) + " holds no slot " + std::to_string(*only + 1);
        return kTrouble;
    }
    if (!only && file.position) add(c, check_position(*file.position));
    return c.findings.empty() ? kSound : kFindings;
}

int check_records(const InspectedFile& file, std::optional<int> only, CheckedFile& c,
                  std::string* error) {
    const ItemRows items = find_item_rows();
    if (file.is_character_file) {
        c.kind = "character file";
        if (only) {
            *error = file.path + " is a character file: it has no slots";
            return kTrouble;
        }
        // front() needs at least one slot, which a character file is taken to have. The -1 below
        // makes the finding's slot null in JSON.
        const InspectedSlot& s = file.slots.front();
        add(c, check_character(s.record, -1, slot_name_label(-1, s.record, true), items));
        return c.findings.empty() ? kSound : kFindings;
    }
    c.kind = "save file";
    // The party fills the last slots: from the first slot with a name on, every
    // slot holds a character; the slots before it lie over other game data.
    int first = kSlotCount;
    // When no slot holds a character, `first` stays at kSlotCount, and the next loop checks a slot
    // only if one was named.
    for (const InspectedSlot& s : file.slots) {
        if (s.holds_character) {
            first = s.slot;
            break;
        }
    }
    for (const InspectedSlot& s : file.slots) {
        // A named slot is checked even where it lies before the party. Otherwise, with the first
        // good name in slot 3, slots 0 to 2 are skipped and 3 to 5 checked, a later one with a
        // failing name included.
        if (only ? s.slot != *only : s.slot < first) continue;
        add(c, check_character(s.record, s.slot,
                               slot_name_label(s.slot, s.record, s.holds_character), items));
    }
    // The position lies before the party as this check takes it, a slot with
    // a failing name in it included.
    const std::size_t distance = position_distance_from_end(kSlotCount - first);
    // The position is found from the end of the file by the size of the party: `first` 3 of 6
    // slots asks for the distance with 3 characters. The size test keeps the copy from starting
    // before the first byte of a short file.
    if (!only && distance <= file.bytes.size()) {
        PositionRecord position{};
        std::copy_n(file.bytes.end() - static_cast<std::ptrdiff_t>(distance), position.size(),
                    position.begin());
        add(c, check_position(position));
    }
    return c.findings.empty() ? kSound : kFindings;
}

// These words go into the JSON output, so a change here changes what its readers have to match.
// The switch has no default, which lets a compiler warn of a rule without a case.
const char* rule_id(CheckRule rule) {
    switch (rule) {
        case CheckRule::kRange:
            return "range";
        case CheckRule::kAboveMaximum:
            return "above maximum";
        case CheckRule::kNoItemRow:
            return "no item row";
        case CheckRule::kNameCheck:
            return "name check";
    }
    return "";
}

void write_finding(JsonWriter& out, const CheckFinding& f) {
    out.open_object();
    out.key("record");
    out.text(f.position ? "position" : "character");
    out.key("slot");
    if (f.slot >= 0) {
        out.number(f.slot + 1);
    } else {
        out.null();
    }
    out.key("character");
    if (f.position) {
        out.null();
    } else {
        out.text(f.character);
    }
    out.key("field");
    out.text(f.field);
    out.key("key");
    out.text(f.key);
    out.key("value");
    // A filled value_json wins over `value`, which was then left at 0 and says nothing.
    if (f.value_json.empty()) {
        out.number(f.value);
    } else {
        out.scalar_text(f.value_json);
    }
    out.key("rule");
    out.text(rule_id(f.rule));
    if (f.rule == CheckRule::kRange) {
        out.key("lowest");
        out.number(f.low);
        out.key("highest");
        out.number(f.high);
    }
    if (f.rule == CheckRule::kAboveMaximum) {
        out.key("maximum_field");
        out.text(f.maximum_field);
        out.key("maximum_key");
        out.text(f.maximum_key);
        out.key("maximum");
        out.number(f.maximum);
    }
    if (f.rule == CheckRule::kNoItemRow) {
        out.key("items");
        // For this rule `high` is the last item number, so one more is the row count; a source
        // without rows has -1 here and reports 0.
        out.number(f.high + 1);
        out.key("looked_up_in");
        out.text(f.items_source);
    }
    out.key("message");
    out.text(f.text);
    out.close_object();
}

}  // namespace

ItemRows find_item_rows() {
    std::string name;
    if (std::FILE* stream = open_scenario_file(&name)) {
        struct stat info {};
        // The size has to be asked for before fclose, which ends the descriptor. If it cannot be
        // had, the built-in catalogue is used as though no file were found.
        const bool known = ::fstat(fileno(stream), &info) == 0;
        std::fclose(stream);
        if (known) {
            // A file that ends before the item area counts as 0 rows, not as a negative number.
            // The division drops a last record cut short, and the cap below ignores whatever
            // follows kItemCount records.
            const long long whole = info.st_size < kItemAreaStart
                                        ? 0
                                        : (static_cast<long long>(info.st_size) - kItemAreaStart) /
                                              static_cast<long long>(kItemRecordSize);
            return {static_cast<int>(std::min<long long>(whole, kItemCount)), name};
        }
    }
    return {kCatalogueRowCount, "the built-in catalogue"};
}

// No check ends the others: a failing name does not keep the numbers from being checked. Each
// finding starts as a copy of `base`, which holds the slot and name.
std::vector<CheckFinding> check_character(const CharacterRecord& record, int slot,
                                          const std::string& label, const ItemRows& items) {
    std::vector<CheckFinding> out;
    CheckFinding base;
    base.slot = slot;
    base.character = printable(field_name_text(record));
    if (!name_holds_character(record)) {
        CheckFinding f = base;
        f.field = "name";
        f.key = "name";
        // The name is stored as a JSON string, quotes included. An empty name thus becomes two
        // quote characters, and write_finding still sees value_json as filled.
        f.value_json = Json(printable(field_name_text(record))).dump();
        f.rule = CheckRule::kNameCheck;
        f.text = prefix(label) + name_problem(record);
        out.push_back(std::move(f));
    }
    for (const RangeRule& rule : character_range_rules()) {
        check_range(rule, record, base, out, label);
    }
    for (const MaximumRule& m : maximum_rules()) {
        const std::int64_t current = layout::get_value(m.current.field, record);
        const std::int64_t maximum = layout::get_value(m.maximum.field, record);
        // Equal is allowed: 400 against a maximum of 400 passes, 910 is a finding.
        if (current <= maximum) continue;
        CheckFinding f = base;
        f.field = field_name(m.current.field);
        f.key = layout::field_key(m.current.field);
        f.value = current;
        f.rule = CheckRule::kAboveMaximum;
        f.maximum_field = field_name(m.maximum.field);
        f.maximum_key = layout::field_key(m.maximum.field);
        f.maximum = maximum;
        f.text = prefix(label) + f.field + " " + std::to_string(current) + " is above " +
                 f.maximum_field + " " + std::to_string(maximum);
        out.push_back(std::move(f));
    }
    for (const layout::FieldRef& entry_item : character_fields()) {
        // Item fields are picked by kind from the whole field list, so another field of that kind
        // is checked with no change here.
        if (entry_item.field->kind != layout::Kind::kItemNumber) continue;
        const std::int64_t item = layout::get_value(entry_item, record);
        // Rows count from 0: with 100 rows, item 99 passes and 100 does not. With no rows each
        // item field fails, and `high` becomes -1.
        if (item >= 0 && item < items.count) continue;
        CheckFinding f = base;
        f.field = field_name(entry_item);
        f.key = layout::field_key(entry_item);
        f.value = item;
        f.rule = CheckRule::kNoItemRow;
        f.low = 0;
        f.high = items.count - 1;
        f.items_source = items.source;
        f.text = prefix(label) + f.field + " " + std::to_string(item) + " has no row in " +
                 items.source +
                 (items.count > 0 ? ", which holds items 0 to " + std::to_string(items.count - 1)
                                  : ", which holds no item");
        out.push_back(std::move(f));
    }
    return out;
}

std::vector<CheckFinding> check_position(const PositionRecord& record) {
    std::vector<CheckFinding> out;
    CheckFinding base;
    // A lone character's finding has slot -1 too; this flag tells the two apart.
    base.position = true;
    for (const RangeRule& rule : position_range_rules()) {
        check_range(rule, record, base, out, "position");
    }
    return out;
}

std::string check_json_text(const CheckedFile& checked) {
    std::string text;
    // A finding is some 300 bytes; a file of random bytes has hundreds.
    text.reserve(256 + 384 * checked.findings.size());
    JsonWriter out(&text);
    open_document(out);
    out.key("file");
    out.text(printable(checked.path));
    out.key("kind");
    out.text(checked.kind);
    if (checked.only) {
        out.key("slot");
        out.number(*checked.only + 1);
    }
    out.key("sound");
    out.boolean(checked.findings.empty());
    out.key("findings");
    out.open_array();
    for (const CheckFinding& f : checked.findings) write_finding(out, f);
    out.close_array();
    out.close_object();
    text += '\n';
    return text;
}

std::string check_lines(const CheckedFile& checked) {
    std::string text;
    for (const CheckFinding& f : checked.findings) {
        text += f.text;
        text += '\n';
    }
    return text;
}

int check_command(int argc, char** argv) {
    return run_check(argc, argv, nullptr);
}

int run_check(int argc, char** argv, CheckedFile* found) {
    bool json = false;
    std::vector<const char*> words;
    bool options = true;
    for (int i = 2; i < argc; ++i) {
        // The first "--" ends the options, so that a file called --json can be named after it.
        // Other words with a dash are not refused here but taken as the file or slot.
        if (options && std::strcmp(argv[i], "--") == 0) {
            options = false;
        } else if (options && std::strcmp(argv[i], "--json") == 0) {
            json = true;
        } else {
            words.push_back(argv[i]);
        }
    }
    if (words.empty() || words.size() > 2) return misuse("--check");
    std::optional<int> only;
    if (words.size() == 2) {
        only = slot_number(words[1]);
        if (!only) return refuse_slot(kTrouble, words[1]);
    }
    std::string error;
    InspectedFile file;
    if (!inspect_input(words[0], &file, &error)) return trouble(printable(error));
    // Copied before check_export is given `file` to write to, since the messages below need the
    // path as loaded.
    const std::string path = file.path;
    CheckedFile own;
    CheckedFile& checked = found ? *found : own;
    // Replaces the whole object, so findings of an earlier run do not linger in *found. The
    // returns above leave *found untouched.
    checked = CheckedFile{path, "", only, {}};
    const int status = file.kind == FileKind::kExport ? check_export(file, only, checked, &error)
                                                      : check_records(file, only, checked, &error);
    if (status == kTrouble) {
        // Some messages already begin with the path, which is cut off here so that it is not said
        // twice; the others get ": " in between.
        return trouble(printable(path) +
                       (error.rfind(path, 0) == 0 ? error.substr(path.size()) : ": " + error));
    }
    const std::string text = json ? check_json_text(checked) : check_lines(checked);
    // Findings that did not reach their reader are trouble, not findings.
    if (!write_out(text)) {
        return trouble(std::string("cannot write standard output: ") + std::strerror(errno));
    }
    const std::size_t n = checked.findings.size();
    const std::string said = printable(checked.path) + ": " +
                             (n == 0 ? "sound: nothing in it that the game cannot hold"
                                     : std::to_string(n) + (n == 1 ? " finding" : " findings"));
    // On standard error, so that standard output holds nothing but the findings or one JSON
    // document.
    std::fputs((said + "\n").c_str(), stderr);
    return status;
}

}  // namespace vd
