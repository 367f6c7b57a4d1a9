// The whole interactive editor, from the scenario check to its end, on a
// headless console over a copy of a sample save file, driven by any keys.
//
// Input: the first byte picks the set-up (bit 0: PARTY4.DBS instead of
// SAVEGAME.DBS; bit 1: no scenario database; bit 2: no name given on the
// command line, so the prompt starts empty; bit 3: the save file cut to its
// last 3504 + 8 x (second byte) bytes, too short for its position record or
// just long enough); every further byte is one key (see key_from_byte: 0x80
// to 0x9F are the extended keys). Beside the save file lie a character file
// CHAR.CHR and a short one, SHORT.CHR, to load.
//
// After every run: the save file kept its length and changed only in its six
// records and its position record; its backup copy is the file as it was; no
// other file changed; the only files made are the backup and character files
// of 584 bytes whose names were typed; no exception but the ordinary ends
// left the program. Then, as Ctrl-Z on the main screen would, every write of
// the session is undone, newest first: the save file must be byte for byte
// what it was before the run (Ctrl-Z is in the keys too, 0x1A).
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "commands/program_start.h"
#include "editor/main_screen.h"
#include "editor/session_history.h"
#include "fuzz/fuzz_support.h"
#include "model/character_record.h"
#include "model/save_session.h"
#include "platform/console.h"
#include "platform/keys.h"

namespace {

using fuzz::Bytes;
constexpr std::size_t kMaxKeys = 4096;
constexpr std::size_t kFileNameLength = 59;

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Every line the keys could type at the console's line input: the text
// between two line ends, with Backspace and Esc applied as that input does.
// The keys are taken as the console reads them: the display's codes as the
// raw bytes of the keyboard (an extended key is 0 and its scan code), and a
// 0 joins with the byte after it, whatever that was.
std::set<std::string> typed_lines(const std::vector<int>& keys) {
    std::vector<int> raw;
    for (int k : keys) {
        if (k >= key::kExtended) {
            raw.push_back(0);
            raw.push_back(k - key::kExtended);
        } else {
            raw.push_back(k);
        }
    }
    std::set<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        int k = raw[i];
        if (k == 0 && i + 1 < raw.size()) k = key::kExtended + raw[++i];
        if (k == key::kEnter || k == '\n') {
            lines.insert(line);
            line.clear();
        } else if (k == key::kBackspace) {
            if (!line.empty()) line.pop_back();
        } else if (k == key::kEsc) {
            line.clear();
        } else if (k >= 32 && k < 127 && line.size() < kFileNameLength) {
            line.push_back(static_cast<char>(k));
        }
    }
    return lines;
}

bool typed(const std::set<std::string>& lines, const std::string& name, bool ignoring_case) {
    if (!ignoring_case) return lines.count(name) != 0;
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return upper(l) == upper(name); });
}

// The bytes of a record that no screen edits: the name and the reserved
// areas. A record only travels whole: to a character file, and back from any
// file of at least 584 bytes, whose first 584 bytes are then the record.
Bytes untouched_bytes(const std::uint8_t* record) {
    static constexpr fuzz::Range kUntouched[] = {{0, 12},    {32, 40},   {304, 359}, {410, 411},
                                                 {424, 425}, {438, 542}, {554, 566}, {571, 584}};
    Bytes bytes;
    for (const fuzz::Range& r : kUntouched)
        bytes.insert(bytes.end(), record + r.begin, record + r.end);
    return bytes;
}

// A record of the save file with the bytes of the position record put back as
// they were: with a small party the position record lies inside a slot that
// holds no character (or, when kept names are not the last ones, one that
// does), and the position editor changes it there.
Bytes without_position_edits(const std::uint8_t* record, int slot, const std::string& name,
                             const std::string& opened, int party_count,
                             const fuzz::Snapshot& before) {
    Bytes copy(record, record + vd::kRecordSize);
    if (name != opened || !before.count(name)) return copy;
    const Bytes& old_file = before.at(name);
    if (old_file.size() < vd::kPartyBytes) return copy;
    const std::size_t distance = vd::position_distance_from_end(party_count);
    if (distance > old_file.size()) return copy;
    const std::size_t position = old_file.size() - distance;
    const std::size_t start = slot < 0 ? 0 : old_file.size() - vd::slot_distance_from_end(slot);
    for (std::size_t i = 0; i < vd::kRecordSize; ++i) {
        if (start + i >= position && start + i < position + vd::kPositionRecordSize) {
            copy[i] = old_file[start + i];
        }
    }
    return copy;
}

// Each slot of each file, with its number, and (as slot -1) a file's start.
template <typename F>
void for_each_record(const Bytes& file, F each) {
    if (file.size() >= vd::kRecordSize) each(file.data(), -1);
    if (file.size() < vd::kPartyBytes) return;
    for (int slot = 0; slot < vd::kSlotCount; ++slot) {
        each(file.data() + file.size() - vd::slot_distance_from_end(slot), slot);
    }
}

// Every record's untouched bytes come from a record or a file start that was
// there at the start; that holds while the starts of the files stay outside
// what a run may change, that is unless the save file was cut short. A slot
// that holds no character is never written.
void check_records(const fuzz::Snapshot& before, const fuzz::Snapshot& after,
                   const std::string& opened, int party_count,
                   const std::array<std::int16_t, vd::kSlotCount>& slot_empty, bool cut) {
    std::set<Bytes> sources;
    for (const auto& file : before) {
        for_each_record(file.second,
                        [&](const std::uint8_t* r, int) { sources.insert(untouched_bytes(r)); });
    }
    for (const auto& file : after) {
        const std::string& name = file.first;
        for_each_record(file.second, [&](const std::uint8_t* r, int slot) {
            if (slot < 0 && file.second.size() != vd::kRecordSize) return;
            const Bytes as_found =
                without_position_edits(r, slot, name, opened, party_count, before);
            if (!cut && !sources.count(untouched_bytes(r)) &&
                !sources.count(untouched_bytes(as_found.data()))) {
                fuzz::fail(
                    "a record in %s (slot %d) has name or reserved bytes of no record that "
                    "was there",
                    name.c_str(), slot + 1);
            }
            if (name != opened || slot < 0 || slot_empty[slot] == 0 || !before.count(name)) return;
            const Bytes& old_file = before.at(name);
            const std::size_t start = old_file.size() - vd::slot_distance_from_end(slot);
            const std::size_t position =
                old_file.size() - vd::position_distance_from_end(party_count);
            for (std::size_t i = 0; i < vd::kRecordSize; ++i) {
                const bool in_position =
                    start + i >= position && start + i < position + vd::kPositionRecordSize;
                if (!in_position && r[i] != old_file[start + i]) {
                    fuzz::fail("slot %d of %s holds no character, yet its byte %zu was written",
                               slot + 1, name.c_str(), i);
                }
            }
        });
    }
}

// Where the editor may write in a save file of `length` bytes: the six
// records and the position record.
std::vector<fuzz::Range> editable_ranges(std::size_t length, int party_count) {
    std::vector<fuzz::Range> allowed = {{length - vd::kPartyBytes, length}};
    const std::size_t distance = vd::position_distance_from_end(party_count);
    if (distance <= length) {
        allowed.push_back({length - distance, length - distance + vd::kPositionRecordSize});
    }
    return allowed;
}

// Every state kept in the save file's history folder is the save file as it
// was or as the editor may have written it.
void check_history(const fuzz::Bytes& original, const std::string& opened, int party_count) {
    const fuzz::fs::path folder = fuzz::scratch() / (opened + ".history");
    std::error_code error;
    for (const auto& entry : fuzz::fs::directory_iterator(folder, error)) {
        if (!entry.is_regular_file()) fuzz::fail("the history holds %s", entry.path().c_str());
        fuzz::expect_same_outside(original, fuzz::read_file(entry.path()),
                                  editable_ranges(original.size(), party_count),
                                  "the kept state " + entry.path().filename().string());
    }
    if (error) fuzz::fail("cannot read the history: %s", error.message().c_str());
}

void check_files(const fuzz::Snapshot& before, const std::string& opened, int party_count,
                 const std::array<std::int16_t, vd::kSlotCount>& slot_empty, bool cut,
                 const std::vector<int>& keys) {
    const fuzz::Snapshot after = fuzz::snapshot();
    const std::set<std::string> lines = typed_lines(keys);
    for (const auto& [name, bytes] : before) {
        const auto now = after.find(name);
        if (now == after.end()) fuzz::fail("the editor removed %s", name.c_str());
        if (now->second == bytes) continue;
        if (name == opened) {
            fuzz::expect_same_outside(bytes, now->second,
                                      editable_ranges(bytes.size(), party_count),
                                      "the save file " + name);
        } else if (now->second.size() != vd::kRecordSize || !typed(lines, name, true)) {
            fuzz::expect_same_outside(bytes, now->second, {}, name + " (not the save file)");
        }
    }
    for (const auto& [name, bytes] : after) {
        if (before.count(name)) continue;
        if (name == opened + ".history/" && before.count(opened)) {
            check_history(before.at(opened), opened, party_count);
            continue;
        }
        if (name.ends_with("/")) fuzz::fail("the editor made the directory %s", name.c_str());
        const std::string base = name.size() > 4 ? name.substr(0, name.size() - 4) : "";
        if (upper(name.substr(base.size())) == ".BAK" && before.count(base)) {
            if (bytes != before.at(base))
                fuzz::fail("the backup %s is not %s as it was", name.c_str(), base.c_str());
            continue;
        }
        // A character file made earlier in this run and saved over again keeps
        // the record it held as its backup.
        if (name.ends_with(".BAK") && bytes.size() == vd::kRecordSize && typed(lines, base, false))
            continue;
        if (bytes.size() == vd::kRecordSize && typed(lines, name, false)) continue;
        fuzz::fail("the editor made the file %s (%zu bytes), which no typed name asked for",
                   name.c_str(), bytes.size());
    }
    check_records(before, after, opened, party_count, slot_empty, cut);
}

// Undoes every write the session kept, the save file opened again if the run
// had closed it, and holds the file against the bytes it had before the run.
void check_undo_of_every_write(vd::SaveSession& session, vd::SessionHistory& history,
                               const std::string& save_name, const Bytes& original) {
    if (!history.session_writes_cover_the_session() || session.path.empty()) return;
    if (history.session_writes() == 0) return;
    fuzz::attach_keys({});  // an undo that asked anything would run out of keys
    if (!session.is_open() && session.open(session.path, "r+b") != vd::OpenResult::kOpened) {
        fuzz::fail("the save file cannot be opened again: %s", session.last_error.c_str());
    }
    const fuzz::Outcome outcome = fuzz::run_guarded([&] {
        while (history.session_writes() > 0) {
            if (history.undo_last_session_write(nullptr) != vd::UndoOutcome::kUndone) return 1;
        }
        return 0;
    });
    if (outcome.end != fuzz::End::kReturned || outcome.status != 0) {
        fuzz::fail("an undo of the session's writes was not written: %s",
                   session.last_error.c_str());
    }
    session.close();
    if (fuzz::read_file(save_name) != original) {
        fuzz::fail("undoing every write did not bring back %s as it was", save_name.c_str());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size - 1 > kMaxKeys) return -1;
    const std::uint8_t setup = data[0];
    std::size_t first_key = 1;
    std::size_t cut_length = 0;
    if (setup & 8) {
        if (size < 2) return -1;
        cut_length = vd::kPartyBytes + 8 * std::size_t{data[1]};
        first_key = 2;
    }
    std::vector<int> keys;
    for (std::size_t i = first_key; i < size; ++i) {
        // Names typed stay inside the scratch directory.
        if (data[i] == '/') return -1;
        keys.push_back(fuzz::key_from_byte(data[i]));
    }
    const char* save_name = (setup & 1) ? "PARTY4.DBS" : "SAVEGAME.DBS";

    fuzz::clear_scratch();
    fuzz::reset_program_state();
    Bytes save = fuzz::sample_file(save_name);
    if (cut_length != 0 && cut_length < save.size()) {
        save.erase(save.begin(), save.end() - static_cast<std::ptrdiff_t>(cut_length));
    }
    fuzz::write_file(save_name, save);
    // A file where the save's history would go: the history is refused at
    // once, so that no input pays for its syncs (the fault walk and the unit
    // tests hold the history's writes).
    fuzz::write_file(std::string(save_name) + ".history", Bytes{});
    const Bytes character(save.end() - static_cast<std::ptrdiff_t>(vd::kRecordSize), save.end());
    fuzz::write_file("CHAR.CHR", character);
    fuzz::write_file("SHORT.CHR", Bytes(character.begin(), character.begin() + 100));
    if ((setup & 2) == 0) fuzz::write_file("SCENARIO.DBS", fuzz::sample_file("SCENARIO.DBS"));
    const fuzz::Snapshot before = fuzz::snapshot();

    fuzz::attach_keys(keys);
    std::vector<std::string> arguments = {"veldrin"};
    if ((setup & 4) == 0) arguments.push_back(save_name);
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    vd::ScenarioDatabase scenario;
    vd::SaveSession session;
    vd::SessionHistory history(session);
    const fuzz::Outcome outcome = fuzz::run_guarded([&] {
        return vd::program_start(static_cast<int>(arguments.size()), argv.data(), session, scenario,
                                 [&history](vd::SaveSession& edited, vd::ScenarioDatabase& opened) {
                                     return vd::run_editor(edited, history, &opened);
                                 });
    });

    const std::string opened = fuzz::fs::path(session.path).filename().string();
    const int party_count = session.party_count;
    const auto slot_empty = session.slot_empty;
    if (fuzz::verbose()) {
        fuzz::tell(outcome.end == fuzz::End::kKeysExhausted ? "keys ran out" : "ended",
                   outcome.status, platform::screen_dump());
    }
    const bool left_open = session.is_open();
    if (left_open) session.close();

    check_files(before, opened, party_count, slot_empty, cut_length != 0, keys);
    if (before.count(opened))
        check_undo_of_every_write(session, history, opened, before.at(opened));
    fuzz::reset_program_state();
    return 0;
}
