/*
 * Follows one save file and prints a line for each save that changed it, until SIGINT or SIGTERM.
 * watch_command sets up the file watch, lets Watcher::start read the first state, then calls
 * Watcher::saved after each notice. Watcher compares the new state with the last good one, hands
 * it to the save history and makes it the next base of comparison. The signal handler shares only
 * a flag with the loop.
 */
#include "commands/watch_command.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "commands/character_json.h"
#include "commands/command_words.h"
#include "commands/diff_json.h"
#include "commands/record_diff.h"
#include "model/inspected_file.h"
#include "model/save_history.h"
#include "platform/dos_files.h"
#include "platform/file_watch.h"

namespace vd {

namespace {

constexpr int kTrouble = 2;

// A handler may interrupt the loop anywhere, so it does no more than set a flag of the type the
// standard allows for this.
volatile std::sig_atomic_t stop_requested = 0;
void request_stop(int) {
    stop_requested = 1;
}

// Without SA_RESTART, so that the wait ends at once.
void on_stop_signals() {
    struct sigaction action {};
    action.sa_handler = request_stop;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
}

std::string local_time(std::time_t t, const char* format) {
    std::tm local{};
    char text[48] = "";
    if (localtime_r(&t, &local)) std::strftime(text, sizeof text, format, &local);
    return text;
}

// ISO 8601 with the offset as +01:00.
std::string iso_local_time(std::time_t t) {
    std::string text = local_time(t, "%Y-%m-%dT%H:%M:%S%z");
    // strftime writes the offset as +0100; a colon two characters from the end makes it +01:00.
    // The size test leaves an empty text alone.
    if (text.size() >= 5) text.insert(text.size() - 2, ":");
    return text;
}

bool write_line(const std::string& line) {
    return write_out(line + "\n");
}

// "slot 2 ISELDA: HP 61 -> 40; slot 3 KORVEN: Gold 10 -> 25"
std::string changes_text(const FileDiff& diff) {
    std::string text;
    for (const std::string& line : diff_lines(diff)) {
        if (!text.empty()) text += "; ";
        text += line;
    }
    // diff_lines can return lines though neither a character nor the position changed; they then
    // follow "no named field changed".
    if (diff.characters.empty() && diff.position.empty()) {
        text = text.empty() ? "no named field changed" : "no named field changed; " + text;
    }
    return text;
}

class Watcher {
  public:
    Watcher(std::string path, bool json) : path_(std::move(path)), json_(json) {}

    // The file as it is when the watch starts: kept, and what later saves
    // are compared with.
    bool start(std::string* error) {
        if (!inspect_file(path_, &last_, error)) return false;
        if (last_.kind != FileKind::kSaveFile) {
            *error = printable(path_) + " is no save file";
            return false;
        }
        keep(last_);
        return true;
    }

    // One save noticed: its line, false when it could not be written.
    bool saved(std::time_t when) {
        InspectedFile now;
        std::string error;
        // last_ stays as it was on this and the next two failures, so the next good save is
        // compared with the last state that could be used.
        if (!inspect_file(path_, &now, &error)) {
            return state_line(when, "missing", error);
        }
        if (now.kind != FileKind::kSaveFile) {
            return state_line(when, "not_a_save_file", printable(path_) + " is no save file now");
        }
        // Cleared before the bytes are compared, so that a file which came back unchanged and goes
        // missing again is reported again.
        trouble_.clear();
        if (now.bytes == last_.bytes) return true;
        FileDiff diff;
        if (!diff_files(last_, now, std::nullopt, &diff, &error)) {
            return state_line(when, "not_comparable", error);
        }
        // Must come before the move below, which takes the bytes out of `now`.
        keep(now);
        last_ = std::move(now);
        if (!json_) return write_line(local_time(when, "%H:%M:%S") + " " + changes_text(diff));
        std::string line;
        JsonWriter out(&line, JsonWriter::Layout::kOneLine);
        open_line(out, when);
        write_changes(out, diff);
        out.close_object();
        return write_line(line);
    }

  private:
    // A file that went missing or is no save file is said once, until it is
    // back as a save file.
    bool state_line(std::time_t when, const std::string& state, const std::string& why) {
        // Nothing to write is no failed write, hence true; false would end the watch.
        if (trouble_ == state) return true;
        trouble_ = state;
        if (!json_) return write_line(local_time(when, "%H:%M:%S") + " " + why);
        std::string line;
        JsonWriter out(&line, JsonWriter::Layout::kOneLine);
        open_line(out, when);
        out.key("problem");
        out.text(why);
        out.close_object();
        return write_line(line);
    }

    // A line's object, opened, with what every line says first.
    void open_line(JsonWriter& out, std::time_t when) const {
        open_document(out);
        out.key("time");
        out.text(iso_local_time(when));
        out.key("file");
        out.text(printable(path_));
    }

    void keep(const InspectedFile& file) {
        std::string error;
        // A state that cannot be kept does not stop the watch. The warning is given once, and the
        // status refuse returns is not used.
        if (keep_state(path_, file.bytes, &error) == KeepResult::kFailed && !warned_) {
            warned_ = true;
            refuse(0, "the states of " + printable(path_) + " are not kept: " + printable(error));
        }
    }

    std::string path_;
    bool json_;
    InspectedFile last_;
    std::string trouble_;
    bool warned_ = false;
};

}  // namespace

int watch_command(int argc, char** argv) {
    bool json = false;
    std::vector<std::string> plain;
    bool options_ended = false;
    for (int i = 2; i < argc; ++i) {
        const std::string word = argv[i];
        if (!options_ended && word == "--") {
            options_ended = true;
        } else if (!options_ended && word == "--json") {
            json = true;
        } else if (!options_ended && word.size() > 1 && word[0] == '-') {
            // A lone "-" is not caught here and counts as a file name.
            return misuse("--watch");
        } else {
            plain.push_back(word);
        }
    }
    if (plain.size() != 1) return misuse("--watch");
    const std::string path = platform::find_dos_name(plain[0]);
    // Watched before it is first read, so that a save in between is seen.
    platform::FileWatch watch(path);
    Watcher watcher(path, json);
    std::string error;
    if (!watcher.start(&error)) return refuse(kTrouble, printable(error));
    // Cleared before the handlers are in place; done after, it could wipe out a stop already asked
    // for.
    stop_requested = 0;
    // From here on SIGPIPE is ignored, so a reader that has gone away shows up as a failed write,
    // which ends the loop with a message and kTrouble.
    on_stop_signals();
    while (!stop_requested) {
        // A wait that brings no save goes back to the loop's test, which is where a stop signal
        // takes effect.
        if (!watch.wait()) continue;
        if (!watcher.saved(std::time(nullptr))) {
            return refuse(kTrouble,
                          std::string("cannot write standard output: ") + std::strerror(errno));
        }
    }
    return 0;
}

}  // namespace vd
