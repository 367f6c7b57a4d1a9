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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return -1;
    const int slot_choice = data[0] % 8;
    const int scenario = data[1] % 3;
    const std::string_view file(reinterpret_cast<const char*>(data + 2), size - 2);

    fuzz::clear_scratch();
    fuzz::reset_program_state();
    fuzz::write_file("FILE.DBS", file);
    if (scenario == 1) fuzz::write_file("SCENARIO.DBS", std::string(vd::kItemAreaEnd, '\0'));
    if (scenario == 2) {
        fuzz::write_file("SCENARIO.DBS",
                         std::string(vd::kItemAreaStart + 100 * vd::kItemRecordSize, '\0'));
    }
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
        const nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
        if (!doc.is_object() || !doc.contains("findings") || !doc["findings"].is_array())
            fuzz::fail("--check --json printed no object with findings");
        std::string messages;
        messages.reserve(lines.size());
        for (const auto& f : doc["findings"]) {
            const auto message = f.find("message");
            if (message != f.end() && message->is_string()) {
                messages += message->get_ref<const std::string&>();
            }
            messages += '\n';
        }
        if (messages != lines) fuzz::fail("--check --json said other things than --check");
        if (doc.value("sound", false) != (text.status == 0))
            fuzz::fail("--check --json: sound is not what the status says");
    }

    fuzz::reset_program_state();
    if (fuzz::snapshot() != before) fuzz::fail("--check changed a file");
    if (fuzz::open_descriptors() != descriptors) fuzz::fail("--check left a file open");
    return 0;
}
