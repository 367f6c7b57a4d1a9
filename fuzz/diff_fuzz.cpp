// veldrin --diff and --show on any two files.
//
// Input: byte 0 picks a slot argument (its low three bits: 0 none, 1-6 the
// slot, 7 one that is no slot) and the command (the rest, modulo 5: --diff
// OLD NEW, or --show of OLD or NEW, as text or as JSON); bytes 1-2 are the
// length of OLD (little-endian, cut to what follows); then OLD's bytes, and
// the rest is NEW. One command an input: the fuzzer learns which it ran.
//
// After every run: no file changed; --diff ended with 0, 1 or 2, with 0 only
// for two files whose compared bytes are the same and 1 only with something
// said; everything printed is printable ASCII in lines; --show ended with 0
// or 1.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/field_command.h"
#include "fuzz/fuzz_support.h"
#include "model/character_record.h"
#include "model/inspected_file.h"

namespace {

// Eight bytes at a time where they are all printable: --show --json prints
// some ninety kilobytes.
bool all_printable(std::uint64_t w) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
    const std::uint64_t below_space = (w - ones * 0x20) & ~w & highs;
    const std::uint64_t x = w ^ (ones * 0x7F);
    const std::uint64_t delete_byte = (x - ones) & ~x & highs;
    return ((w & highs) | below_space | delete_byte) == 0;
}

void check_text(const std::string& output, const char* what) {
    if (!output.empty() && output.back() != '\n') fuzz::fail("%s: output ends inside a line", what);
    for (std::size_t i = 0; i < output.size();) {
        std::uint64_t w = 0;
        if (i + 8 <= output.size()) std::memcpy(&w, output.data() + i, 8);
        if (i + 8 <= output.size() && all_printable(w)) {
            i += 8;
            continue;
        }
        const auto b = static_cast<unsigned char>(output[i++]);
        if (b != '\n' && (b < 32 || b > 126)) fuzz::fail("%s printed the byte %u", what, b);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return -1;
    const int slot_choice = data[0] % 8;
    const std::size_t old_length = std::min<std::size_t>(data[1] | (data[2] << 8), size - 3);
    const std::string_view old_bytes(reinterpret_cast<const char*>(data + 3), old_length);
    const std::string_view new_bytes(reinterpret_cast<const char*>(data + 3 + old_length),
                                     size - 3 - old_length);

    fuzz::clear_scratch();
    fuzz::reset_program_state();
    fuzz::write_file("OLD.DBS", old_bytes);
    fuzz::write_file("NEW.DBS", new_bytes);
    // The folder holds the two files just written.
    const fuzz::Snapshot before = {{"NEW.DBS", fuzz::Bytes(new_bytes.begin(), new_bytes.end())},
                                   {"OLD.DBS", fuzz::Bytes(old_bytes.begin(), old_bytes.end())}};
    // Once: the capture keeps a descriptor of its own from its first use on,
    // and standard input is an empty file (no command here reads it).
    [[maybe_unused]] static const bool ready = [] {
        fuzz::begin_capture();
        fuzz::end_capture();
        fuzz::feed_stdin("");
        return true;
    }();
    const int descriptors = fuzz::open_descriptors();

    const int command = (data[0] >> 3) % 5;
    std::string output;
    if (command == 0) {
        std::vector<std::string> words = {"veldrin", "--diff", "OLD.DBS", "NEW.DBS"};
        if (slot_choice == 7) words.push_back("0");
        if (slot_choice >= 1 && slot_choice <= 6) words.push_back(std::to_string(slot_choice));
        const fuzz::Outcome diff = fuzz::run_field_command(words, &output);
        if (diff.status < 0 || diff.status > 2) fuzz::fail("--diff ended with %d", diff.status);
        check_text(output, "--diff");
        if (diff.status == 0 && !output.empty())
            fuzz::fail("--diff said the files are the same and printed");
        if (diff.status == 1 && output.empty())
            fuzz::fail("--diff said the files differ and printed nothing");
        // With no slot named, "the same" is the same bytes, except that a save
        // file and a character file compare one slot, and an export (a JSON
        // text) is compared by what it describes.
        const std::vector<std::uint8_t> old_vector(old_bytes.begin(), old_bytes.end());
        const std::vector<std::uint8_t> new_vector(new_bytes.begin(), new_bytes.end());
        const bool any_export = vd::looks_like_json(old_vector) || vd::looks_like_json(new_vector);
        const bool one_character_file =
            (old_length == vd::kRecordSize) != (new_bytes.size() == vd::kRecordSize);
        if (diff.status == 0 && slot_choice == 0 && !one_character_file && !any_export &&
            old_bytes != new_bytes) {
            fuzz::fail("--diff took two different files for the same");
        }
    } else {
        const int shown_choice = command - 1;
        const char* const file = shown_choice % 2 == 0 ? "OLD.DBS" : "NEW.DBS";
        std::vector<std::string> show = {"veldrin", "--show", file};
        if (shown_choice >= 2) show.push_back("--json");
        if (slot_choice >= 1 && slot_choice <= 6) show.push_back(std::to_string(slot_choice));
        const fuzz::Outcome shown = fuzz::run_field_command(show, &output);
        // 2 only for a slot the file has not: a character file has none.
        if (shown.status < 0 || shown.status > 2 || (shown.status == 2 && slot_choice == 0))
            fuzz::fail("--show ended with %d", shown.status);
        check_text(output, "--show");
    }
    fuzz::reset_program_state();
    if (fuzz::snapshot() != before) fuzz::fail("--diff or --show changed a file");
    if (fuzz::open_descriptors() != descriptors) fuzz::fail("--diff or --show left a file open");
    return 0;
}
