// veldrin --check on any file, with and without a scenario database.
//
// Input: byte 0 picks a slot argument (its low three bits: 0 none, 1-6 the
// slot, 7 one that is no slot) and whether the run prints JSON (bit 3); byte 1
// picks the scenario database (modulo 3: none, a whole one, one that holds 100
// records); the rest is FILE.
//
// After every run: no file changed and none left open; --check ended with 0,
// 1 or 2, printed nothing with 2; its lines are none with 0 and one a finding
// with 1, only printable ASCII; the JSON is one object whose findings'
// messages are the lines, and "sound" said the same as the status. The run
// prints one form; the other is made from what it found.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "commands/save_check.h"
#include "common/scenario_item.h"
#include "fuzz/field_command.h"
#include "fuzz/fuzz_support.h"

namespace {

// What --check --json said, read by a strict reader of JSON text (the
// grammar of RFC 8259, ASCII only, as the program writes it): whether it is
// one object with an array "findings", each finding's "message" followed by a
// line feed, and "sound". Its own reader, not a library's: the text is tens
// of kilobytes an input, and a general parser took a fifth of the time.
class CheckJson {
  public:
    bool has_findings = false;
    std::string messages;
    bool sound = false;

    bool read(std::string_view text) {
        text_ = text;
        at_ = 0;
        skip_space();
        if (!value(0, Role::kTop)) return false;
        skip_space();
        return at_ == text_.size();
    }

  private:
    enum class Role { kTop, kFindings, kFinding, kMessage, kSound, kOther };
    static constexpr int kDeepest = 64;

    bool value(int depth, Role role) {
        if (depth > kDeepest || at_ == text_.size()) return false;
        switch (text_[at_]) {
            case '{':
                return object(depth, role);
            case '[':
                return array(depth, role);
            case '"':
                return string(role == Role::kMessage ? &messages : nullptr);
            case 't':
                if (role == Role::kSound) sound = true;
                return word("true");
            case 'f':
                if (role == Role::kSound) sound = false;
                return word("false");
            case 'n':
                return word("null");
            default:
                return number();
        }
    }

    bool object(int depth, Role role) {
        ++at_;
        skip_space();
        if (take('}')) return true;
        std::string name;
        do {
            skip_space();
            name.clear();
            if (!string(&name)) return false;
            skip_space();
            if (!take(':')) return false;
            skip_space();
            if (!value(depth + 1, member_role(role, name))) return false;
            skip_space();
        } while (take(','));
        return take('}');
    }

    static Role member_role(Role object, const std::string& name) {
        if (object == Role::kTop && name == "findings") return Role::kFindings;
        if (object == Role::kTop && name == "sound") return Role::kSound;
        if (object == Role::kFinding && name == "message") return Role::kMessage;
        return Role::kOther;
    }

    bool array(int depth, Role role) {
        ++at_;
        if (role == Role::kFindings) has_findings = true;
        skip_space();
        if (take(']')) return true;
        do {
            skip_space();
            if (!value(depth + 1, role == Role::kFindings ? Role::kFinding : Role::kOther))
                return false;
            if (role == Role::kFindings) messages += '\n';
            skip_space();
        } while (take(','));
        return take(']');
    }

    // A string, its characters decoded onto *out when there is one.
    bool string(std::string* out) {
        if (!take('"')) return false;
        while (at_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[at_++]);
            if (c == '"') return true;
            if (c < 0x20 || c >= 0x80) return false;
            if (c != '\\') {
                if (out) *out += static_cast<char>(c);
                continue;
            }
            if (at_ == text_.size()) return false;
            const char e = text_[at_++];
            std::uint32_t cp = 0;
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    cp = static_cast<std::uint32_t>(e);
                    break;
                case 'b':
                    cp = '\b';
                    break;
                case 'f':
                    cp = '\f';
                    break;
                case 'n':
                    cp = '\n';
                    break;
                case 'r':
                    cp = '\r';
                    break;
                case 't':
                    cp = '\t';
                    break;
                case 'u':
                    if (!unit(&cp)) return false;
                    if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        std::uint32_t low = 0;
                        if (!take('\\') || !take('u') || !unit(&low)) return false;
                        if (low < 0xDC00 || low > 0xDFFF) return false;
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    break;
                default:
                    return false;
            }
            if (out) append_utf8(out, cp);
        }
        return false;
    }

    bool unit(std::uint32_t* cp) {
        if (text_.size() - at_ < 4) return false;
        for (int k = 0; k < 4; ++k) {
            const char h = text_[at_++];
            const int digit = h >= '0' && h <= '9'   ? h - '0'
                              : h >= 'a' && h <= 'f' ? h - 'a' + 10
                              : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                     : -1;
            if (digit < 0) return false;
            *cp = *cp * 16 + static_cast<std::uint32_t>(digit);
        }
        return true;
    }

    static void append_utf8(std::string* out, std::uint32_t cp) {
        if (cp < 0x80) {
            *out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            *out += static_cast<char>(0xC0 | (cp >> 6));
            *out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *out += static_cast<char>(0xE0 | (cp >> 12));
            *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            *out += static_cast<char>(0xF0 | (cp >> 18));
            *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?, and within what a
    // double holds: a reader takes no infinite number.
    bool number() {
        const std::size_t from = at_;
        take('-');
        if (take('0')) {
        } else if (!digits()) {
            return false;
        }
        bool whole = true;
        if (take('.')) {
            if (!digits()) return false;
            whole = false;
        }
        if (take('e') || take('E')) {
            if (!take('+')) take('-');
            if (!digits()) return false;
            whole = false;
        }
        if (whole && at_ - from < 16) return true;
        const std::string spelt(text_.substr(from, at_ - from));
        return std::isfinite(std::strtod(spelt.c_str(), nullptr));
    }

    bool digits() {
        const std::size_t from = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
        return at_ > from;
    }

    bool word(std::string_view w) {
        if (text_.substr(at_, w.size()) != w) return false;
        at_ += w.size();
        return true;
    }

    bool take(char c) {
        if (at_ == text_.size() || text_[at_] != c) return false;
        ++at_;
        return true;
    }

    void skip_space() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' ||
                                      text_[at_] == '\t' || text_[at_] == '\r'))
            ++at_;
    }

    std::string_view text_;
    std::size_t at_ = 0;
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
    fuzz::Snapshot before = {{"FILE.DBS", fuzz::Bytes(file.begin(), file.end())}};
    if (scenario > 0) {
        const std::string& database = scenario == 1 ? whole_database : hundred_items;
        fuzz::write_file("SCENARIO.DBS", database);
        before["SCENARIO.DBS"] = fuzz::Bytes(database.begin(), database.end());
    }
    // Once: the capture keeps a descriptor of its own from its first use on,
    // and standard input is an empty file (FILE.DBS is no name of it).
    [[maybe_unused]] static const bool ready = [] {
        fuzz::begin_capture();
        fuzz::end_capture();
        fuzz::feed_stdin("");
        return true;
    }();
    const int descriptors = fuzz::open_descriptors();

    // One run of the command, as lines or as JSON; the other form is made
    // from what that run found, and each is held to the other.
    const bool json_run = (data[0] >> 3) & 1;
    std::vector<std::string> words = {"veldrin", "--check", "FILE.DBS"};
    if (json_run) words.push_back("--json");
    if (slot_choice == 7) words.push_back("7");
    if (slot_choice >= 1 && slot_choice <= 6) words.push_back(std::to_string(slot_choice));
    vd::CheckedFile found;
    std::string printed;
    const fuzz::Outcome run = fuzz::run_command(
        words, &printed, [&](int argc, char** argv) { return vd::run_check(argc, argv, &found); });
    if (run.status < 0 || run.status > 2) fuzz::fail("--check ended with %d", run.status);
    if (run.status == 2 && !printed.empty()) {
        fuzz::fail("--check ended with 2 and printed %zu bytes", printed.size());
    }
    if (run.status != 2) {
        const std::string lines = json_run ? vd::check_lines(found) : printed;
        const std::string json = json_run ? printed : vd::check_json_text(found);
        if (!lines.empty() && lines.back() != '\n') fuzz::fail("--check ended inside a line");
        for (const char c : lines) {
            const auto b = static_cast<unsigned char>(c);
            if (b != '\n' && (b < 32 || b > 126)) fuzz::fail("--check printed the byte %u", b);
        }
        if ((run.status == 1) != !lines.empty()) {
            fuzz::fail("--check ended with %d and printed %zu bytes", run.status, lines.size());
        }
        CheckJson said;
        said.messages.reserve(lines.size());
        const bool parsed = said.read(json);
        if (!parsed || !json.starts_with('{') || !said.has_findings)
            fuzz::fail("--check --json printed no object with findings");
        if (said.messages != lines) fuzz::fail("--check --json said other things than --check");
        if (said.sound != (run.status == 0))
            fuzz::fail("--check --json: sound is not what the status says");
    }

    fuzz::reset_program_state();
    if (fuzz::snapshot() != before) fuzz::fail("--check changed a file");
    if (fuzz::open_descriptors() != descriptors) fuzz::fail("--check left a file open");
    return 0;
}
