// The game, as far as the save file is concerned: it writes the whole file
// in one of the ways games (and emulators) do, and honours no lock.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "tests/support/temp_files.h"

namespace vd::test_support {

enum class GameSave { kInPlace, kByRename, kDeleteAndCreate };

inline const char* game_save_name(GameSave how) {
    switch (how) {
        case GameSave::kInPlace:
            return "written in place";
        case GameSave::kByRename:
            return "a new file renamed over it";
        case GameSave::kDeleteAndCreate:
            return "deleted and created again";
    }
    return "?";
}

inline void game_saves(const std::filesystem::path& save, const Bytes& bytes, GameSave how) {
    switch (how) {
        case GameSave::kInPlace: {
            // Over the old bytes, without truncating, as a DOS program's
            // "r+b" does.
            const int fd = ::open(save.c_str(), O_WRONLY);
            if (fd < 0 ||
                ::pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
                throw std::runtime_error("the game cannot write " + save.string());
            }
            ::close(fd);
            break;
        }
        case GameSave::kByRename: {
            const std::filesystem::path fresh = save.string() + ".GAMETMP";
            write_bytes(fresh, bytes);
            std::filesystem::rename(fresh, save);
            break;
        }
        case GameSave::kDeleteAndCreate:
            std::filesystem::remove(save);
            write_bytes(save, bytes);
            break;
    }
}

}  // namespace vd::test_support
