// veldrin --check on any file, with and without a scenario database.
//
// Input: byte 0 picks a slot argument (taken modulo 8: 0 none, 1-6 the slot,
// 7 one that is no slot); byte 1 picks the scenario database (modulo 3: none,
// a whole one, one that holds 100 records); the rest is FILE.
//
// After every run: no file changed and none left open; --check ended with 0,
// 1 or 2, printed nothing with 0 and 2 and a line a finding with 1, only
// printable ASCII; --json printed one JSON object whose findings' messages
// are the lines, and "sound" said the same as the status.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "common/scenario_item.h"
#include "fuzz/field_command.h"
#include "fuzz/fuzz_support.h"

namespace {

// What --check --json said, read as the parser goes (no document is built:
// the findings are many): whether it is an object with an array of findings,
// the findings' messages each followed by a line feed, and "sound".
class CheckJson : public nlohmann::json_sax<nlohmann::json> {
  public:
    bool has_findings = false;
    std::string messages;
    bool sound = false;

    bool null() override { return value(); }
    bool boolean(bool b) override {
        if (depth_ == 1 && key_ == "sound") sound = b;
        return value();
    }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool string(string_t& text) override {
        if (depth_ == 3 && in_findings_ && key_ == "message") messages += text;
        return value();
    }
    bool binary(binary_t&) override { return value(); }
    bool start_object(std::size_t) override { return open(); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override {
        if (depth_ == 1 && key_ == "findings") {
            has_findings = true;
            in_findings_ = true;
        }
        return open();
    }
    bool end_array() override {
        if (depth_ == 2) in_findings_ = false;
        return close();
    }
    bool key(string_t& k) override {
        key_ = k;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        has_findings = false;
        return false;
    }

  private:
    // A finding ends at depth 2 in the findings' array: a line feed for it.
    bool value() {
        if (depth_ == 2 && in_findings_) messages += '\n';
        return true;
    }
    bool open() {
        ++depth_;
        return true;
    }
    bool close() {
        --depth_;
        return value();
    }
    int depth_ = 0;
    bool in_findings_ = false;
    std::string key_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return -1;
    const int slot_choice = data[0] % 8;
    const int scenario = data[1] % 3;
    const std::string_view file(reinterpret_cast<const char*>(data + 2), size - 2);
    static const std::string whole_database(vd::kItemAreaEnd, '\0');
    static const std::string hundred_items(vd::kItemAreaStart + 100 * vd::kItemRecordSize, '\0');

    fuzz::clear_scratch();
    fuzz::reset_program_state();
    fuzz::write_file("FILE.DBS", file);
    if (scenario == 1) fuzz::write_file("SCENARIO.DBS", whole_database);
    if (scenario == 2) fuzz::write_file("SCENARIO.DBS", hundred_items);
    const fuzz::Snapshot before = fuzz::snapshot();
    fuzz::begin_capture();
    fuzz::end_capture();
    const int descriptors = fuzz::open_descriptors();
    fuzz::feed_stdin("");

    std::vector<std::string> words = {"veldrin", "--check", "FILE.DBS"};
    if (slot_choice == 7) words.push_back("7");
    if (slot_choice >= 1 && slot_choice <= 6) words.push_back(std::to_string(slot_choice));
    std::string lines;
    const fuzz::Outcome text = fuzz::run_field_command(words, &lines);
    if (text.status < 0 || text.status > 2) fuzz::fail("--check ended with %d", text.status);
    if (!lines.empty() && lines.back() != '\n') fuzz::fail("--check ended inside a line");
    for (const char c : lines) {
        const auto b = static_cast<unsigned char>(c);
        if (b != '\n' && (b < 32 || b > 126)) fuzz::fail("--check printed the byte %u", b);
    }
    if ((text.status == 1) != !lines.empty()) {
        fuzz::fail("--check ended with %d and printed %zu bytes", text.status, lines.size());
    }

    words.insert(words.begin() + 2, "--json");
    std::string json;
    const fuzz::Outcome as_json = fuzz::run_field_command(words, &json);
    if (as_json.status != text.status) {
        fuzz::fail("--check --json ended with %d, without --json %d", as_json.status, text.status);
    }
    if (text.status != 2) {
        CheckJson said;
        said.messages.reserve(lines.size());
        const bool parsed = nlohmann::json::sax_parse(json, &said);
        if (!parsed || !json.starts_with('{') || !said.has_findings)
            fuzz::fail("--check --json printed no object with findings");
        if (said.messages != lines) fuzz::fail("--check --json said other things than --check");
        if (said.sound != (text.status == 0))
            fuzz::fail("--check --json: sound is not what the status says");
    }

    fuzz::reset_program_state();
    if (fuzz::snapshot() != before) fuzz::fail("--check changed a file");
    if (fuzz::open_descriptors() != descriptors) fuzz::fail("--check left a file open");
    return 0;
}
