// The scenario reader and the whole item report on a database of any bytes.
//
// Input: the first byte says how the database is laid down: 'D' as
// SCENARIO.DBS, 'G' as SCENARIO.GLD, 'B' as both (the gold one shortened to
// half, so that using it would show), 'd' as scenario.dbs, anything else not
// at all. The rest is the database.
//
// After every run: the report is exactly the one written out below from the
// item records, with the fixed texts of the golden report (so every line, the
// error message and where the report stops are checked); the database is unchanged; no file
// descriptor is left open; the editor's single-record reader gives the bytes at 896 + 72 n.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "common/scenario_file.h"
#include "common/spell_names.h"
#include "fuzz/fuzz_support.h"
#include "report/item_report.h"

namespace {

using fuzz::Bytes;

// Record n covers 72 bytes from 896 + 72 n, so the last one, 570, ends at 42008, the size a
// database needs for a full report.
constexpr std::size_t kAreaStart = 896;
constexpr std::size_t kRecord = 72;
constexpr int kItems = 571;

// The report's fixed texts, read once from the reviewed golden report of the
// sample database (the tallymar suite holds the program to it), not copied
// from the report's code: the contents block, the column header and the
// section titles A to U in order.
struct FixedTexts {
    std::string contents;
    std::string header;
    std::vector<std::string> titles;
};

const FixedTexts& fixed_texts() {
    static const FixedTexts texts = [] {
        std::ifstream in(VELDRIN_FUZZ_REPORT_GOLDEN, std::ios::binary);
        const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        FixedTexts t;
        const std::size_t first_title = all.find("\n\n----- ");
        if (first_title == std::string::npos)
            fuzz::fail("no report at %s", VELDRIN_FUZZ_REPORT_GOLDEN);
        t.contents = all.substr(0, first_title);
        std::size_t at = 0;
        while (at < all.size()) {
            const std::size_t end = std::min(all.find('\n', at), all.size());
            const std::string line = all.substr(at, end - at);
            if (line.starts_with("----- ") && line.ends_with(" -----")) {
                t.titles.push_back(line + "\n");
                if (t.header.empty()) {
                    const std::size_t next = std::min(all.find('\n', end + 1), all.size());
                    t.header = all.substr(end + 1, next - end);
                }
            }
            at = end + 1;
        }
        if (t.titles.size() != 21) fuzz::fail("the golden report has %zu titles", t.titles.size());
        return t;
    }();
    return texts;
}

std::string format(const char* fmt, auto... values) {
    char buffer[256];
    // snprintf returns the length the whole text needs, even when it was cut. The text must
    // therefore stay below 256 characters, or the string would take in bytes beyond the buffer.
    const int n = std::snprintf(buffer, sizeof buffer, fmt, values...);
    return std::string(buffer, static_cast<std::size_t>(n));
}

std::string item_line(long n, const std::uint8_t* r) {
    std::string name;
    // A name that fills all 22 bytes has no terminating zero, so the count has to end it.
    for (int i = 0; i < 22 && r[i] != 0; ++i) name += static_cast<char>(r[i]);
    std::string line = format("%3ld) ", n) + name;
    if (name.size() < 22) line += std::string(22 - name.size(), ' ');
    const int dice = r[32], sides = r[33];
    // Low byte first and signed: FF FF is -1.
    const auto base = static_cast<std::int16_t>(r[30] | (r[31] << 8));
    const int to_hit = r[65], ac = r[64], regen = r[60];
    if (dice != 0) {
        // With 2 dice of 6 sides and base 1 this shows 3-13. The casts bring the sums back to 16
        // bits, so 255 dice of 255 sides with base 0 show -511 as the upper value.
        line += format(" %2d-%-2d", static_cast<std::int16_t>(dice + base),
                       static_cast<std::int16_t>(dice * sides + base));
        // The byte counts as signed: 3 gives (+3) and 254 gives (-2). Zero gives five blanks, the
        // width of a one-digit bonus.
        if (to_hit == 0) {
            line += "     ";
        } else if (to_hit >= 128) {
            line += format(" (-%d)", 256 - to_hit);
        } else {
            line += format(" (+%d)", to_hit);
        }
    }
    // Eleven blanks stand in for six characters of damage and five of bonus. An item with both
    // dice and ac shows both, one after the other.
    if (dice == 0 && ac == 0) line += std::string(11, ' ');
    // The sign shown is the reverse of the stored one: 5 gives AC:-5 and 251 gives AC:+5.
    if (ac != 0) line += ac >= 128 ? format(" AC:+%-6d", 256 - ac) : format(" AC:-%-6d", ac);
    if (regen == 0) {
        line += "    ";
    } else {
        // A nonzero high nibble wins and the low one is dropped: 0x35 gives R-3, while 0x05 gives
        // R+5.
        line += (regen >> 4) != 0 ? format(" R-%d", regen >> 4) : format(" R+%d", regen);
    }
    line += r[61] != 0 ? " *C*" : "    ";
    if (r[34] != 0) line += format(" Sp:%d(L:%d)", r[34], r[35]);
    const std::pair<const char*, int> abilities[] = {{"Sleep", 42}, {"Plyze", 43}, {"Poison", 44},
                                                     {"Stone", 45}, {"Drain", 47}, {"KIA", 48},
                                                     {"KO", 49}};
    for (const auto& [label, at] : abilities) {
        if (r[at] != 0) line += format(" %s %d%%", label, r[at]);
    }
    return line + "\n";
}

// An item's line, written out once for a record and its number and then
// looked up: the inputs are mostly small changes of the few in the corpus, so
// most records come back. The table is of a fixed size and a line is replaced
// in place (no memory taken per input once it is full, which a leak check
// would count).
const std::string& remembered_item_line(long n, const std::uint8_t* r) {
    struct Remembered {
        long number = -1;
        std::array<std::uint8_t, kRecord> record{};
        std::string line;
    };
    static std::vector<Remembered> lines(1 << 15);
    std::uint64_t hash = 1469598103934665603ull ^ static_cast<std::uint64_t>(n);
    for (std::size_t i = 0; i < kRecord; ++i) hash = (hash ^ r[i]) * 1099511628211ull;
    Remembered& kept = lines[hash % lines.size()];
    if (kept.number != n || !std::equal(kept.record.begin(), kept.record.end(), r)) {
        std::copy(r, r + kRecord, kept.record.begin());
        kept.number = n;
        kept.line = item_line(n, r);
    }
    return kept.line;
}

// Each item number's line for this input, made once whatever the number of
// sections that print it: kept by number from input to input and looked up
// in the table above when the record is not the one kept.
const std::string& line_for_this_input(long n, const std::uint8_t* r) {
    struct Kept {
        bool made = false;
        std::array<std::uint8_t, kRecord> record{};
        std::string line;
    };
    static std::vector<Kept> by_number(kItems);
    Kept& kept = by_number[static_cast<std::size_t>(n)];
    if (!kept.made || !std::equal(kept.record.begin(), kept.record.end(), r)) {
        std::copy(r, r + kRecord, kept.record.begin());
        kept.line = remembered_item_line(n, r);
        kept.made = true;
    }
    return kept.line;
}

// The report that the database `db` must give.
std::string expected_report(const Bytes* db) {
    if (!db) {
        return "\nError reading from Scenario file\n"
               "This program must be run in the directory where the\n"
               "'SCENARIO.DBS' file for Quellmarch\n"
               "or the 'SCENARIO.GLD' file for Arcanfel Gold\n"
               "is located\n";
    }
    const std::size_t whole =
        db->size() < kAreaStart
            ? 0
            : std::min<std::size_t>(kItems, (db->size() - kAreaStart) / kRecord);
    const auto record = [&](int n) { return db->data() + kAreaStart + kRecord * n; };
    const FixedTexts& texts = fixed_texts();
    std::string out;
    out.reserve(80 * 1024);
    out += texts.contents;
    const auto selected = [&](int section, auto wanted) {
        out += "\n\n" + texts.titles[section] + texts.header;
        for (int n = 0; n < kItems; ++n) {
            if (static_cast<std::size_t>(n) >= whole) {
                out += "Error reading from the file";
                return false;
            }
            if (wanted(record(n))) out += line_for_this_input(n, record(n));
        }
        return true;
    };
    if (!selected(0, [](auto) { return true; })) return out;
    if (!selected(1, [](auto r) { return r[61] != 0; })) return out;
    if (!selected(2, [](auto r) { return r[60] != 0; })) return out;
    for (int c = 0; c < 17; ++c) {
        out += "\n\n" + texts.titles[3 + c] + texts.header;
        for (int n = 0; n < kItems; ++n) {
            if (record(n)[56] == c) out += line_for_this_input(n, record(n));
        }
        out += "\n";
    }
    out += "\n" + texts.titles[20];
    for (long i = 0; i < vd::kSpellNameCount; ++i)
        out += format("%3ld) %s\n", i, vd::spell_names[i]);
    return out;
}

void check_single_reads(const Bytes& db) {
    std::FILE* stream = vd::open_scenario_file();
    if (!stream) fuzz::fail("the scenario database did not open for the editor's reader");
    // One stream serves all five reads, so each has to find its own place in the file, as in the
    // jump from record 1 to 285.
    for (int n : {0, 1, 285, 569, 570}) {
        vd::ScenarioItemRecord record{};
        // True only when the record's last byte is there: record 0 needs 968 bytes. A record cut
        // short must be reported as failed.
        const bool whole = kAreaStart + kRecord * (n + 1) <= db.size();
        if (vd::read_item_record(stream, n, record) != whole) {
            fuzz::fail("read_item_record(%d) on %zu bytes said %s", n, db.size(),
                       whole ? "failed" : "read");
        }
        if (whole &&
            !std::equal(record.begin(), record.end(), db.begin() + kAreaStart + kRecord * n)) {
            fuzz::fail("read_item_record(%d) gave other bytes than the file holds there", n);
        }
    }
    std::fclose(stream);
}

std::size_t first_difference(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return i;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // libFuzzer keeps an input out of the corpus when the result is -1.
    if (size == 0) return -1;
    const char layout = static_cast<char>(data[0]);
    const Bytes db(data + 1, data + size);
    fuzz::clear_scratch();
    // Stays null when no file is laid down, which makes expected_report give the error text and
    // skips the single reads.
    const Bytes* used = nullptr;
    switch (layout) {
        case 'D':
            fuzz::write_file("SCENARIO.DBS", db);
            used = &db;
            break;
        case 'd':
            fuzz::write_file("scenario.dbs", db);
            used = &db;
            break;
        case 'G':
            fuzz::write_file("SCENARIO.GLD", db);
            used = &db;
            break;
        case 'B':
            fuzz::write_file("SCENARIO.DBS", db);
            fuzz::write_file("SCENARIO.GLD", Bytes(db.begin(), db.begin() + db.size() / 2));
            used = &db;
            break;
        default:
            break;
    }
    // Taken after the database is written, so that laying it down does not count as a change.
    const fuzz::Snapshot before = fuzz::snapshot();
    fuzz::begin_capture();
    const int descriptors = fuzz::open_descriptors();
    // Stays false if the guarded run ends before the report function returns.
    bool made = false;
    fuzz::run_guarded([&made] {
        made = vd::print_item_report();
        return 0;
    });
    const std::string report = fuzz::end_capture();
    // The expected report reaches this title only with all 571 records present. The contents list
    // cannot match it, having mixed case and no dashes, nor can an item name, which is at most 22
    // characters long.
    if (made != (report.find("----- U. SPELL REFERENCE -----") != std::string::npos)) {
        fuzz::fail("the report's result does not say whether it was made");
    }

    if (fuzz::open_descriptors() != descriptors) fuzz::fail("the report left a file open");
    if (fuzz::snapshot() != before) fuzz::fail("the report changed a file");
    const std::string expected = expected_report(used);
    if (report != expected) {
        const std::size_t at = first_difference(report, expected);
        const std::size_t line_start = expected.rfind('\n', at == 0 ? 0 : at - 1);
        const std::size_t from = line_start == std::string::npos ? 0 : line_start + 1;
        fuzz::fail(
            "the report differs at byte %zu of %zu (expected %zu bytes):\n  got:      %.100s\n"
            "  expected: %.100s",
            at, report.size(), expected.size(), report.substr(from, 100).c_str(),
            expected.substr(from, 100).c_str());
    }
    if (used) check_single_reads(*used);
    return 0;
}
