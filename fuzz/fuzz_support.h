// What the fuzz targets share: a scratch directory per process, snapshots of
// the files in it, standard input and output as files, the key alphabet, and
// the way a broken promise is reported (an abort, which libFuzzer records).
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/headless_display.h"
#include "platform/program_exit.h"

namespace fuzz {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Snapshot = std::map<std::string, Bytes>;  // bare name -> contents

// With VELDRIN_FUZZ_VERBOSE set, a target tells on standard error how each
// run ended and what it printed: for reading one finding or one seed.
bool verbose();
void tell(const char* what, int status, const std::string& output);

// Prints the broken promise on standard error and aborts.
[[noreturn]] void fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The process's scratch directory, made on first use and entered as the
// current directory; emptied of everything by clear_scratch().
const fs::path& scratch();
void clear_scratch();

void write_file(const fs::path& path, std::string_view bytes);
void write_file(const fs::path& path, const Bytes& bytes);
Bytes read_file(const fs::path& path);
// Every ordinary file of the scratch directory, by name.
Snapshot snapshot();

// How many file descriptors the process holds open: a run that leaves one
// open more than it found is a leak.
int open_descriptors();

// The sample data the build made (the folder is compiled in).
Bytes sample_file(const char* name);

// Standard input reads exactly `bytes` and then reaches its end.
void feed_stdin(std::string_view bytes);
// Standard output goes to a file from begin_capture() to end_capture(),
// which returns what was written.
void begin_capture();
std::string end_capture();

// The input split at its first two line feeds: two text lines and the rest.
struct Parts {
    std::string first;
    std::string second;
    std::string_view rest;
};
Parts split_input(const std::uint8_t* data, std::size_t size);
std::vector<std::string> split_words(const std::string& line);

// One input byte as a key of the program's convention, as the terminal
// delivers keys: ASCII as it is (NUL as Ctrl-@), the bytes 0x80 to 0x9F as
// the extended keys the screens use, the others as the code page 437 glyphs
// they are.
int key_from_byte(std::uint8_t byte);

// A fresh screen-mode console whose keys are `keys`. When they run out the
// program is told a key is waiting, and the read that follows ends the run
// (ScriptExhausted), so that no loop waiting for a key spins for ever.
void attach_keys(std::vector<int> keys);

// How a run of the program under test ended.
enum class End { kReturned, kProgramExit, kKeysExhausted };
struct Outcome {
    End end = End::kReturned;
    int status = 0;
    std::string stderr_text;  // what the end of the program sends to standard error
};
// A returned end, ProgramExit and an exhausted key script are the ordinary
// ways a run ends; any other exception escaping the program is a finding. A
// body returns a status, the end of the program (platform::ExitStatus), or
// perhaps an end it came to before its own (kProgramExit when it did).
template <typename F>
Outcome run_guarded(F&& body) {
    Outcome outcome;
    try {
        auto result = body();
        using Result = decltype(result);
        if constexpr (std::is_same_v<Result, platform::ExitStatus>) {
            outcome.status = result.status;
            outcome.stderr_text = result.stderr_text;
        } else if constexpr (std::is_same_v<Result, std::optional<platform::ExitStatus>>) {
            if (result) {
                outcome.end = End::kProgramExit;
                outcome.status = result->status;
                outcome.stderr_text = result->stderr_text;
            }
        } else {
            outcome.status = result;
        }
    } catch (const platform::ProgramExit& e) {
        outcome.end = End::kProgramExit;
        outcome.status = e.status;
        outcome.stderr_text = e.stderr_text;
    } catch (const platform::ScriptExhausted&) {
        outcome.end = End::kKeysExhausted;
    } catch (const std::exception& e) {
        fail("an exception escaped the program: %s", e.what());
    }
    return outcome;
}

// Forgets everything the editor keeps between runs: the console, its display
// and the screens' colours.
void reset_program_state();

// The byte range [begin, end) of a file that a run may change.
struct Range {
    std::size_t begin;
    std::size_t end;
};
// Fails unless `after` equals `before` outside the ranges; `what` names the file.
void expect_same_outside(const Bytes& before, const Bytes& after, const std::vector<Range>& ranges,
                         const std::string& what);

}  // namespace fuzz
