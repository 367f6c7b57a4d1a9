#include "commands/save_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "commands/character_json.h"
#include "commands/check_rules.h"
#include "commands/named_fields.h"
#include "common/bytes.h"
#include "common/scenario_file.h"
#include "common/scenario_item.h"
#include "editor/item_catalogue.h"
#include "model/inspected_file.h"
#include "platform/dos_files.h"
#include "platform/program_exit.h"
#include "platform/regular_file.h"

namespace vd {

namespace {

constexpr int kSound = 0;
constexpr int kFindings = 1;
constexpr int kTrouble = 2;
constexpr const char* kUsage = "usage: veldrin --check [--json] FILE [SLOT] (see veldrin --help)";

[[noreturn]] void trouble(const std::string& why) {
    platform::end_program(kTrouble, "veldrin: " + why + "\n");
}

std::string prefix(const std::string& label) {
    return label.empty() ? std::string() : label + ": ";
}

void check_range(const RangeRule& rule, ByteView bytes, const CheckFinding& like,
                 std::vector<CheckFinding>& out, const std::string& label) {
    const std::int64_t v = rule_value(rule, bytes);
    if (v >= rule.low && v <= rule.high) return;
    CheckFinding base = like;
    base.field = rule.name;
    base.value = v;
    base.rule = CheckRule::kRange;
    base.low = rule.low;
    base.high = rule.high;
    base.text = prefix(label) + rule.name + " " + std::to_string(v) +
                (v < rule.low ? " is below its lowest value " + std::to_string(rule.low)
                              : " is above its highest value " + std::to_string(rule.high));
    out.push_back(base);
}

std::string name_problem(const CharacterRecord& record) {
    const std::string name = field_name_text(record);
    if (name.empty()) return "the name is empty, and the name check takes no empty name";
    return "the name \"" + printable(name) + "\" fails the name check";
}

struct ReadFile {
    std::string path;
    std::vector<std::uint8_t> bytes;
};

ReadFile read_or_trouble(const std::string& typed) {
    ReadFile f;
    f.path = platform::find_dos_name(typed);
    if (is_scenario_name(f.path)) {
        trouble(f.path +
                " is the game's scenario database, not a save file, a character file or an "
                "exported character");
    }
    bool not_regular = false;
    std::FILE* stream = platform::open_regular_file(f.path, "rb", &not_regular);
    if (!stream) {
        trouble(not_regular ? f.path + " is not an ordinary file"
                            : "Cannot open " + f.path + ": " + std::strerror(errno));
    }
    std::uint8_t buffer[64 * 1024];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0) {
        f.bytes.insert(f.bytes.end(), buffer, buffer + got);
    }
    const bool failed = std::ferror(stream) != 0;
    const int saved_errno = errno;
    std::fclose(stream);
    if (failed) trouble("Cannot read " + f.path + ": " + std::strerror(saved_errno));
    return f;
}

// An exported character is a JSON object; no save file or record starts so
// and parses whole.
bool looks_like_json(const std::vector<std::uint8_t>& bytes) {
    std::size_t i = 0;
    while (i < bytes.size() && std::strchr(" \t\r\n", bytes[i])) ++i;
    if (i == bytes.size() || bytes[i] != '{') return false;
    return Json::accept(bytes.begin(), bytes.end());
}

struct Checked {
    std::string path;
    std::string kind;  // "save file", "character file", "exported character"
    std::vector<CheckFinding> findings;
};

Checked check_json(const ReadFile& f) {
    Checked c{f.path, "exported character", {}};
    const std::string_view text(reinterpret_cast<const char*>(f.bytes.data()), f.bytes.size());
    CharacterRecord record{};
    std::string error;
    if (!character_from_json(text, &record, &error)) {
        // A value too large for its field is a finding; anything else makes
        // it no exported character.
        if (error.find(" is out of range ") == std::string::npos) {
            trouble(printable(f.path) + ": " + error);
        }
        CheckFinding finding;
        finding.field = error.substr(0, error.find(':'));
        finding.rule = CheckRule::kRange;
        finding.text = printable(f.path) + ": " + error;
        c.findings.push_back(finding);
        return c;
    }
    int slot = -1;
    const Json doc = Json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_object() && doc.contains("slot") && doc["slot"].is_number_integer()) {
        const auto n = doc["slot"].get<std::int64_t>();
        if (n >= 1 && n <= kSlotCount) slot = static_cast<int>(n) - 1;
    }
    const std::string name = printable(field_name_text(record));
    const std::string label =
        slot >= 0 ? "slot " + std::to_string(slot + 1) + (name.empty() ? "" : " " + name)
                  : (name.empty() ? printable(f.path) : name);
    c.findings = check_character(record, slot, label, find_item_rows());
    return c;
}

Checked check_records(ReadFile f, std::optional<int> only) {
    InspectedFile file;
    std::string error;
    if (!inspect_bytes(f.path, std::move(f.bytes), &file, &error)) trouble(error);
    Checked c{f.path, file.is_character_file ? "character file" : "save file", {}};
    const ItemRows items = find_item_rows();
    if (file.is_character_file) {
        if (only) trouble(f.path + " is a character file: it has no slots");
        const InspectedSlot& s = file.slots.front();
        const std::string name = printable(field_name_text(s.record));
        c.findings = check_character(s.record, -1, name.empty() ? "character" : name, items);
        return c;
    }
    // The party fills the last slots: from the first slot with a name on, every
    // slot holds a character; the slots before it lie over other game data.
    int first = kSlotCount;
    for (const InspectedSlot& s : file.slots) {
        if (s.holds_character) {
            first = s.slot;
            break;
        }
    }
    for (const InspectedSlot& s : file.slots) {
        if (only ? s.slot != *only : s.slot < first) continue;
        const std::string name = printable(field_name_text(s.record));
        const std::string label = "slot " + std::to_string(s.slot + 1) +
                                  (s.holds_character && !name.empty() ? " " + name : "");
        const std::vector<CheckFinding> found = check_character(s.record, s.slot, label, items);
        c.findings.insert(c.findings.end(), found.begin(), found.end());
    }
    // The position lies before the party as this check takes it, a slot with
    // a failing name in it included.
    const std::size_t distance = position_distance_from_end(kSlotCount - first);
    if (!only && distance <= file.bytes.size()) {
        PositionRecord position{};
        std::copy_n(file.bytes.end() - static_cast<std::ptrdiff_t>(distance), position.size(),
                    position.begin());
        const std::vector<CheckFinding> found = check_position(position);
        c.findings.insert(c.findings.end(), found.begin(), found.end());
    }
    return c;
}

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

Json finding_json(const CheckFinding& f) {
    Json j = Json::object();
    if (f.position) {
        j["position"] = true;
    } else if (f.slot >= 0) {
        j["slot"] = f.slot + 1;
    }
    if (!f.position) j["character"] = f.character;
    j["field"] = f.field;
    if (f.rule != CheckRule::kNameCheck) j["value"] = f.value;
    j["rule"] = rule_id(f.rule);
    if (f.rule == CheckRule::kRange && f.low <= f.high) {
        j["lowest"] = f.low;
        j["highest"] = f.high;
    }
    if (f.rule == CheckRule::kAboveMaximum) {
        j["maximum field"] = f.maximum_field;
        j["maximum"] = f.maximum;
    }
    if (f.rule == CheckRule::kNoItemRow) {
        j["items"] = f.high + 1;
        j["looked up in"] = f.items_source;
    }
    j["message"] = f.text;
    return j;
}

void say(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace

ItemRows find_item_rows() {
    std::string name;
    if (std::FILE* stream = open_scenario_file(&name)) {
        struct stat info {};
        const bool known = ::fstat(fileno(stream), &info) == 0;
        std::fclose(stream);
        if (known) {
            const long long whole = info.st_size < kItemAreaStart
                                        ? 0
                                        : (static_cast<long long>(info.st_size) - kItemAreaStart) /
                                              static_cast<long long>(kItemRecordSize);
            return {static_cast<int>(std::min<long long>(whole, kItemCount)), name};
        }
    }
    return {kCatalogueRowCount, "the built-in catalogue"};
}

std::vector<CheckFinding> check_character(const CharacterRecord& record, int slot,
                                          const std::string& label, const ItemRows& items) {
    std::vector<CheckFinding> out;
    CheckFinding base;
    base.slot = slot;
    base.character = printable(field_name_text(record));
    if (!name_holds_character(record)) {
        CheckFinding f = base;
        f.field = "name";
        f.rule = CheckRule::kNameCheck;
        f.text = prefix(label) + name_problem(record);
        out.push_back(f);
    }
    for (const RangeRule& rule : character_range_rules()) {
        check_range(rule, record, base, out, label);
    }
    for (const MaximumRule& m : maximum_rules()) {
        const std::int64_t current = rule_value(m.current, record);
        const std::int64_t maximum = rule_value(m.maximum, record);
        if (current <= maximum) continue;
        CheckFinding f = base;
        f.field = m.current.name;
        f.value = current;
        f.rule = CheckRule::kAboveMaximum;
        f.maximum_field = m.maximum.name;
        f.maximum = maximum;
        f.text = prefix(label) + m.current.name + " " + std::to_string(current) + " is above " +
                 m.maximum.name + " " + std::to_string(maximum);
        out.push_back(f);
    }
    for (int k = 0; k < rec::kInventoryCount; ++k) {
        const std::int64_t item = get_i16(record, rec::inventory_entry(k) + inv::kItem);
        if (item >= 0 && item < items.count) continue;
        CheckFinding f = base;
        f.field = "item " + std::to_string(k + 1);
        f.value = item;
        f.rule = CheckRule::kNoItemRow;
        f.low = 0;
        f.high = items.count - 1;
        f.items_source = items.source;
        f.text = prefix(label) + f.field + " " + std::to_string(item) + " has no row in " +
                 items.source +
                 (items.count > 0 ? ", which holds items 0 to " + std::to_string(items.count - 1)
                                  : ", which holds no item");
        out.push_back(f);
    }
    return out;
}

std::vector<CheckFinding> check_position(const PositionRecord& record) {
    std::vector<CheckFinding> out;
    CheckFinding base;
    base.position = true;
    for (const RangeRule& rule : position_range_rules()) {
        check_range(rule, record, base, out, "position");
    }
    return out;
}

int check_command(int argc, char** argv) {
    bool json = false;
    std::vector<const char*> words;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0) {
            json = true;
        } else {
            words.push_back(argv[i]);
        }
    }
    if (words.empty() || words.size() > 2) trouble(kUsage);
    std::optional<int> only;
    if (words.size() == 2) {
        const std::string_view s = words[1];
        if (s.size() != 1 || s[0] < '1' || s[0] > '0' + kSlotCount) {
            trouble("no slot " + printable(s) + ": a slot is a number from 1 to " +
                    std::to_string(kSlotCount));
        }
        only = s[0] - '1';
    }
    ReadFile file = read_or_trouble(words[0]);
    Checked checked;
    if (looks_like_json(file.bytes)) {
        if (only) trouble(printable(file.path) + " is an exported character: it has no slots");
        checked = check_json(file);
    } else {
        checked = check_records(std::move(file), only);
    }
    const int status = checked.findings.empty() ? kSound : kFindings;
    if (json) {
        Json out = Json::object();
        out["file"] = printable(checked.path);
        out["kind"] = checked.kind;
        if (only) out["slot"] = *only + 1;
        out["sound"] = checked.findings.empty();
        Json findings = Json::array();
        for (const CheckFinding& f : checked.findings) findings.push_back(finding_json(f));
        out["findings"] = std::move(findings);
        say(out.dump(2, ' ', true) + "\n");
    } else {
        for (const CheckFinding& f : checked.findings) say(f.text + "\n");
    }
    const std::size_t n = checked.findings.size();
    const std::string said = printable(checked.path) + ": " +
                             (n == 0 ? "sound: nothing in it that the game cannot hold"
                                     : std::to_string(n) + (n == 1 ? " finding" : " findings"));
    platform::end_program(status, said + "\n");
}

}  // namespace vd
