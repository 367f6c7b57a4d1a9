// Batch mode on a save file of any bytes and length.
//
// Input: line 1 is the command line after the program name (argument 1 and the
// switches, separated by blanks); line 2 is what standard input holds, the
// answers to the name questions; the rest is the save file SAVE.DBS. The
// sample scenario database lies beside it.
//
// After every run: no file but the save file changed, and that one kept its
// length; nothing before its six records changed; a backup copy, when made,
// is the file as it was; a run that did not finish changed nothing; a run that
// finished changed exactly what the switches select, in exactly the slots
// that hold characters. Each bulk edit is also checked on its own against a
// record taken from the input.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "commands/batch_mode.h"
#include "commands/program_start.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/record_model.h"
#include "model/character_record.h"
#include "model/save_session.h"
#include "platform/dos_files.h"

namespace {

using fuzz::Bytes;

constexpr const char* kSaveName = "SAVE.DBS";
constexpr std::size_t kMaxArguments = 12;

platform::ExitStatus no_editor(vd::SaveSession& /*session*/, vd::ScenarioDatabase& /*scenario*/) {
    return {};
}

// The usage text's switch names, read once from the program's /? text: the
// oracle of the switches is derived from them, not copied from the parser.
const std::vector<std::string>& switch_names() {
    static const std::vector<std::string> names = [] {
        fuzz::begin_capture();
        vd::show_usage();
        std::vector<std::string> found = model::usage_switch_names(fuzz::end_capture());
        if (found.size() != 9) fuzz::fail("the usage text lists %zu switches, not 9", found.size());
        return found;
    }();
    return names;
}

// Arguments stay inside the scratch directory: a '/' only as a switch mark.
// An argument of the command line holds no NUL.
bool confined(const std::vector<std::string>& words) {
    for (const std::string& w : words) {
        if (w.find('/', 1) != std::string::npos || w.find('\0') != std::string::npos) return false;
    }
    return words.empty() || words[0].find('/') == std::string::npos;
}

void check_bulk_edits(const Bytes& source) {
    vd::CharacterRecord record{};
    std::copy_n(source.begin(), std::min(source.size(), record.size()), record.begin());
    for (const model::Edit& edit : model::all_edits()) {
        vd::CharacterRecord actual = record;
        edit.program(actual);
        vd::CharacterRecord expected = record;
        edit.model(expected);
        if (actual != expected) {
            fuzz::fail("the bulk edit %s changed byte %zu to %u, not %u", edit.name,
                       model::first_difference(actual, expected),
                       actual[model::first_difference(actual, expected)],
                       expected[model::first_difference(actual, expected)]);
        }
    }
}

void check_run(const fuzz::Snapshot& before, const std::vector<std::string>& words,
               const std::string& output,
               const std::array<std::int16_t, vd::kSlotCount>& slot_empty) {
    const fuzz::Snapshot after = fuzz::snapshot();
    const std::string target =
        fuzz::fs::path(platform::find_dos_name(words[0])).filename().string();
    const bool target_exists = before.count(target) != 0;
    const bool finished = output.ends_with("CommandLine Mode\r\n");

    bool listing = false;
    for (std::size_t i = 1; i < words.size(); ++i) {
        listing = listing || std::toupper(static_cast<unsigned char>(words[i][1])) == 'P';
    }
    const bool edits_expected =
        finished && target_exists && !(listing && platform::has_wildcard(words[0]));

    for (const auto& [name, bytes] : after) {
        if (before.count(name)) continue;
        if (target_exists && name == platform::find_dos_name(target + ".BAK")) {
            if (bytes != before.at(target))
                fuzz::fail("the backup %s differs from the save file", name.c_str());
            continue;
        }
        fuzz::fail("batch mode made the file %s", name.c_str());
    }
    for (const auto& [name, bytes] : before) {
        if (!after.count(name)) fuzz::fail("batch mode removed %s", name.c_str());
        const Bytes& now = after.at(name);
        if (name != target || !edits_expected) {
            if (now != bytes) {
                fuzz::expect_same_outside(bytes, now, {},
                                          name + " (which batch mode must not change)");
            }
            continue;
        }
        Bytes expected = bytes;
        const model::Flags flags = model::parse_switches(switch_names(), words);
        for (int slot = 0; slot < vd::kSlotCount; ++slot) {
            if (slot_empty[slot] != 0) continue;
            const std::size_t start = expected.size() - vd::slot_distance_from_end(slot);
            vd::CharacterRecord record;
            std::memcpy(record.data(), expected.data() + start, record.size());
            model::apply(flags, record);
            std::memcpy(expected.data() + start, record.data(), record.size());
        }
        if (now != expected) {
            const std::size_t party = expected.size() - vd::kPartyBytes;
            fuzz::expect_same_outside(bytes, now, {{party, bytes.size()}}, name);
            fuzz::expect_same_outside(expected, now, {},
                                      name + " against the switches " + model::describe(flags));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::Parts parts = fuzz::split_input(data, size);
    const std::vector<std::string> words = fuzz::split_words(parts.first);
    if (words.empty() || words.size() > kMaxArguments || !confined(words)) return -1;
    switch_names();  // read before any run's output is captured

    check_bulk_edits(Bytes(parts.rest.begin(), parts.rest.end()));

    fuzz::clear_scratch();
    fuzz::reset_program_state();
    fuzz::write_file(kSaveName, parts.rest);
    fuzz::write_file("SCENARIO.DBS", fuzz::sample_file("SCENARIO.DBS"));
    const fuzz::Snapshot before = fuzz::snapshot();

    std::vector<std::string> arguments = {"veldrin"};
    arguments.insert(arguments.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);

    fuzz::feed_stdin(parts.second);
    fuzz::begin_capture();
    vd::ScenarioDatabase scenario;
    vd::SaveSession session;
    const fuzz::Outcome outcome = fuzz::run_guarded([&] {
        return vd::program_start(static_cast<int>(arguments.size()), argv.data(), session, scenario,
                                 no_editor);
    });
    const std::string output = fuzz::end_capture();
    fuzz::tell(outcome.end == fuzz::End::kReturned ? "returned" : "ended", outcome.status, output);
    const auto slot_empty = session.slot_empty;
    session = vd::SaveSession{};
    fuzz::reset_program_state();

    check_run(before, words, output, slot_empty);
    return 0;
}
