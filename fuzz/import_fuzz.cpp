// veldrin --import on any bytes: the file to import is the input, the save
// file a copy of the sample game.
//
// Input: byte 0 picks the save (bit 3: PARTY4.DBS, else SAVEGAME.DBS) and
// the slot (bits 0-2, taken modulo 7: 0 is a slot argument that is no
// number); the rest is IN.json, whatever it holds.
//
// After every run: a refused import changed, made and removed no file; an
// import that went through changed only the 584 bytes of its slot, left the
// save file's length as it was, and kept the file as it was in SAVE.DBS.BAK;
// the new record is the one the input describes (the bare bytes of a
// 584-byte input, else the JSON read over its own hex); and no descriptor is
// left open.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/character_json.h"
#include "commands/field_commands.h"
#include "fuzz/fuzz_support.h"
#include "model/character_record.h"
#include "model/inspected_file.h"
#include "model/save_backup.h"

namespace {

using fuzz::Bytes;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return -1;
    const bool party4 = (data[0] & 8) != 0;
    const int slot_choice = (data[0] & 7) % 7;
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

    fuzz::clear_scratch();
    fuzz::reset_program_state();
    const Bytes save = fuzz::sample_file(party4 ? "PARTY4.DBS" : "SAVEGAME.DBS");
    fuzz::write_file("SAVE.DBS", save);
    fuzz::write_file("IN.json", input);
    // Each input is a run of its own: its first change makes a copy.
    vd::forget_backup_of("SAVE.DBS");
    const fuzz::Snapshot before = fuzz::snapshot();

    std::string slot_text = slot_choice == 0 ? "x" : std::to_string(slot_choice);
    std::vector<std::string> words = {"veldrin", "--import", "SAVE.DBS", slot_text, "IN.json"};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    fuzz::feed_stdin("");
    fuzz::begin_capture();
    const int descriptors = fuzz::open_descriptors();
    const fuzz::Outcome outcome = fuzz::run_guarded(
        [&] { return vd::run_field_command(static_cast<int>(words.size()), argv.data()); });
    const std::string output = fuzz::end_capture();
    fuzz::tell("import", outcome.status, output);
    fuzz::reset_program_state();
    if (fuzz::open_descriptors() != descriptors) {
        fuzz::fail("the import left a file open");
    }

    const fuzz::Snapshot after = fuzz::snapshot();
    if (outcome.status != 0) {
        if (after != before)
            fuzz::fail("a refused import (status %d) changed a file", outcome.status);
        return 0;
    }
    if (slot_choice == 0) fuzz::fail("an import into slot \"x\" went through");
    const std::size_t at = save.size() - vd::slot_distance_from_end(slot_choice - 1);
    const Bytes& now = after.at("SAVE.DBS");
    fuzz::expect_same_outside(save, now, {{at, at + vd::kRecordSize}}, "SAVE.DBS");
    vd::CharacterRecord expected{};
    const std::vector<std::uint8_t> input_bytes(input.begin(), input.end());
    if (!vd::looks_like_json(input_bytes) && input.size() == vd::kRecordSize) {
        std::copy(input.begin(), input.end(), expected.begin());
    } else {
        std::string error;
        vd::ExportDocument doc;
        if (!vd::read_export(input, &doc, &error)) {
            fuzz::fail("an import went through that the JSON reader refuses: %s", error.c_str());
        }
        const vd::ExportedCharacter* chosen =
            doc.characters.size() == 1 ? &doc.characters[0] : nullptr;
        for (const vd::ExportedCharacter& c : doc.characters) {
            if (doc.characters.size() > 1 && c.slot == slot_choice - 1) chosen = &c;
        }
        if (!chosen) fuzz::fail("an import went through with no character for its slot");
        expected = chosen->record;
    }
    if (!vd::name_holds_character(expected)) {
        fuzz::fail("an import went through with a name the name check refuses");
    }
    if (!std::equal(expected.begin(), expected.end(),
                    now.begin() + static_cast<std::ptrdiff_t>(at))) {
        fuzz::fail("the slot does not hold the record the input describes");
    }
    const bool changed = now != save;
    for (const auto& [name, bytes] : after) {
        if (name == "SAVE.DBS" || name == "IN.json") continue;
        if (name == "SAVE.DBS.BAK" && changed && bytes == save) continue;
        fuzz::fail("the import left %s behind", name.c_str());
    }
    if (changed && !after.count("SAVE.DBS.BAK")) fuzz::fail("a changing import made no copy");
    return 0;
}
