// What the commands by field name share with their user: their output, a
// refusal with its reason and status, their usage lines, and a slot number
// as typed.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "model/character_record.h"
#include "model/printable_text.h"

namespace vd {

inline void say(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// Output that must reach its reader before the status says anything: written
// straight to the descriptor, every failure seen.
inline bool write_out(const std::string& text) {
    std::fflush(stdout);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The reason on standard error; the status to return.
inline int refuse(int status, const std::string& why) {
    std::fputs(("veldrin: " + why + "\n").c_str(), stderr);
    return status;
}

// Words a command cannot take: its usage line, status 2.
int misuse(std::string_view option);

// "1".."6" -> 0..5.
inline std::optional<int> slot_number(std::string_view text) {
    if (text.size() != 1 || text[0] < '1' || text[0] > '0' + kSlotCount) return std::nullopt;
    return text[0] - '1';
}

// A slot that is not one, refused with `status`.
inline int refuse_slot(int status, std::string_view text) {
    return refuse(status, "no slot " + printable(text) + ": a slot is a number from 1 to " +
                              std::to_string(kSlotCount));
}

}  // namespace vd
