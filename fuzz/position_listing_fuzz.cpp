// The position listing over any files and any file specification.
//
// Input: line 1 is the file specification; line 2 is what standard input
// holds, the answers to the name questions; the rest lays down the files, each
// as a name line, a length line (decimal, or "D" for a directory) and that
// many bytes.
//
// After every run: no file was changed, made or removed and no descriptor is
// left open; a listing that ran to its end printed, in order, one line per
// listed file with the map, sub-map, X and Y that its bytes hold where its
// party count puts the position record; a listing that stopped said why.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "commands/position_listing.h"
#include "fuzz/fuzz_support.h"
#include "model/character_record.h"

namespace {

using fuzz::Bytes;
constexpr int kMaxFiles = 8;

// A name stays inside the scratch directory.
bool usable_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.size() < 64 &&
           name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

// Lays down the files the input describes; false when it describes none sensibly.
bool lay_down_files(std::string_view rest) {
    for (int i = 0; i < kMaxFiles && !rest.empty(); ++i) {
        const std::size_t name_end = rest.find('\n');
        if (name_end == std::string_view::npos) return true;
        const std::string name(rest.substr(0, name_end));
        rest.remove_prefix(name_end + 1);
        const std::size_t length_end = rest.find('\n');
        if (length_end == std::string_view::npos) return true;
        const std::string length_text(rest.substr(0, length_end));
        rest.remove_prefix(length_end + 1);
        if (!usable_name(name) || fuzz::fs::exists(name)) return false;
        if (length_text == "D") {
            fuzz::fs::create_directory(name);
            continue;
        }
        const std::size_t length =
            std::min<std::size_t>(std::strtoul(length_text.c_str(), nullptr, 10), rest.size());
        fuzz::write_file(name, rest.substr(0, length));
        rest.remove_prefix(length);
    }
    return true;
}

std::int16_t word_at(const Bytes& file, std::size_t at) {
    return static_cast<std::int16_t>(file[at] | (file[at + 1] << 8));
}

std::string expected_line(const vd::ListedParty& party, const fuzz::Snapshot& files) {
    const std::string name = fuzz::fs::path(party.path).filename().string();
    const auto found = files.find(name);
    if (found == files.end())
        fuzz::fail("the listing names %s, which is no file here", name.c_str());
    const Bytes& file = found->second;
    const std::size_t distance =
        vd::kRecordSize * static_cast<std::size_t>(party.party_count) + 1784;
    if (distance > file.size()) {
        fuzz::fail("%s was listed though its position record would lie before its start",
                   name.c_str());
    }
    const std::size_t at = file.size() - distance;
    char line[160];
    std::snprintf(line, sizeof line, "File=%-14sMap#=%-2d Sub=%-2d X=%-2d Y=%-2d \n", name.c_str(),
                  word_at(file, at), word_at(file, at + 10), word_at(file, at + 6),
                  word_at(file, at + 8));
    return line;
}

void check_listing(const std::vector<vd::ListedParty>& listed, const fuzz::Snapshot& files,
                   const std::string& output) {
    if (!output.starts_with("\n")) fuzz::fail("the listing does not begin with an empty line");
    std::size_t position = 0;
    std::string previous;
    for (const vd::ListedParty& party : listed) {
        int kept = 0;
        for (std::int16_t empty : party.slot_empty) kept += empty == 0 ? 1 : 0;
        if (kept != party.party_count) {
            fuzz::fail("%s: party count %d, but %d slots hold characters", party.path.c_str(),
                       party.party_count, kept);
        }
        const std::string name = fuzz::fs::path(party.path).filename().string();
        if (!previous.empty() && !(previous < name)) fuzz::fail("the listing is not in name order");
        previous = name;
        const std::string line = expected_line(party, files);
        const std::size_t found = output.find(line, position);
        if (found == std::string::npos) {
            fuzz::fail("the listing lacks the line %s(output from byte %zu: %.200s)", line.c_str(),
                       position, output.substr(position).c_str());
        }
        position = found + line.size();
    }
    if (position != output.size() && !listed.empty()) {
        fuzz::fail("the listing printed more after its last line: %.100s",
                   output.substr(position).c_str());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::Parts parts = fuzz::split_input(data, size);
    const std::string& spec = parts.first;
    if (spec.find('/') != std::string::npos || spec.find('\0') != std::string::npos) return -1;

    fuzz::clear_scratch();
    fuzz::reset_program_state();
    if (!lay_down_files(parts.rest)) return -1;
    const fuzz::Snapshot before = fuzz::snapshot();

    fuzz::feed_stdin(parts.second);
    fuzz::begin_capture();
    const int descriptors = fuzz::open_descriptors();
    std::vector<vd::ListedParty> listed;
    const fuzz::Outcome outcome =
        fuzz::run_guarded([&] { return vd::list_positions(spec, &listed); });
    const std::string output = fuzz::end_capture();
    fuzz::tell(outcome.end == fuzz::End::kReturned ? "returned" : "ended", outcome.status, output);
    fuzz::reset_program_state();

    if (fuzz::snapshot() != before) fuzz::fail("the listing changed, made or removed a file");
    if (outcome.end == fuzz::End::kReturned) {
        if (fuzz::open_descriptors() != descriptors) {
            fuzz::fail("the listing left a file open");
        }
        check_listing(listed, before, output);
    } else if (outcome.end == fuzz::End::kProgramExit) {
        const bool said_why = output.ends_with("Filespec not found\n") ||
                              output.find("File open Error for ") != std::string::npos ||
                              (outcome.status == 1 && outcome.stderr_text.ends_with("\n"));
        if (!said_why)
            fuzz::fail("the listing ended (status %d) without saying why", outcome.status);
    }
    return 0;
}
