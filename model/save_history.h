// The states of a save file that came from someone else (the file as a run
// opened it, each game save that was noticed) and those an undo replaced,
// kept in a folder beside it: NAME.history/ holds one whole file per state,
// named by its number (counting up from 1) and the local time it was kept,
// 000042-20270104-211403.DBS. A state equal to the newest kept one is not
// kept again. The newest kKeptAtLeast are always kept; beyond them the
// oldest go first once there are more than kKeptAtMost or together they
// take more than kKeptBytes.
//
// The folder is trusted only when it is a real folder (no link), owned by
// the user and not writable by others; a state only when it is an ordinary
// file with one link, owned by the user. Anything else there is left alone.
#pragma once

#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <vector>

namespace vd {

constexpr std::size_t kKeptAtLeast = 20;
constexpr std::size_t kKeptAtMost = 100;
constexpr std::uint64_t kKeptBytes = 50ull * 1000 * 1000;

struct KeptState {
    std::string path;      // the state's file
    std::uint64_t number;  // counts up: the newest has the highest
    std::time_t kept;      // when it was kept (the file's modification time)
    std::uint64_t size;
};

// NAME.history beside `save_path`, named after the file's name as given.
std::string history_folder(const std::string& save_path);

// The kept states of `save_path`, newest first; none when there is no
// history (or it is not one to trust: *error says why, when given).
std::vector<KeptState> kept_states(const std::string& save_path, std::string* error = nullptr);

// The bytes of one kept state; false with *error when it cannot be read.
bool read_kept_state(const KeptState& state, std::vector<std::uint8_t>* bytes, std::string* error);

enum class KeepResult { kKept, kAlreadyKept, kFailed };
// Keeps `bytes` as the newest state of `save_path` unless the newest kept
// state holds exactly them; then drops what the bounds say. The new state is
// written whole to a temporary, synced, renamed into place and the folder
// synced, so that a kill never leaves half a state under a state's name.
// kFailed with the reason in *error: nothing of the history was lost.
KeepResult keep_state(const std::string& save_path, std::span<const std::uint8_t> bytes,
                      std::string* error);

}  // namespace vd
