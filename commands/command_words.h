// What the commands by field name share with their user: their output, a
// refusal with its reason and status, their usage lines, and a slot number
// as typed.
#pragma once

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

// The reason on standard error; the status to return.
inline int refuse(int status, const std::string& why) {
    std::fputs(("veldrin: " + why + "\n").c_str(), stderr);
    return status;
}

// Each command by field name with its usage line.
struct CommandUsage {
    std::string_view option;
    std::string_view usage;
};
inline constexpr CommandUsage kCommandUsages[] = {
    {"--diff", "veldrin --diff [--json] [-q] OLD NEW [SLOT]"},
    {"--show", "veldrin --show [--json] FILE [SLOT]"},
    {"--export", "veldrin --export SAVE SLOT FILE.json"},
    {"--import", "veldrin --import SAVE SLOT FILE.json"},
    {"--dry-run", "veldrin --dry-run SAVE /SWITCH [/SWITCH ...]"},
    {"--check", "veldrin --check [--json] FILE [SLOT]"},
    {"--restore", "veldrin --restore FILE [N]"},
    {"--set", "veldrin --set [--dry-run] SAVE SLOT KEY=VALUE [KEY=VALUE ...]"},
    {"--get", "veldrin --get [--json] FILE SLOT KEY [KEY ...] (--get --keys lists the keys)"},
};

// Words a command cannot take: its usage line, status 2.
inline int misuse(std::string_view option) {
    for (const CommandUsage& c : kCommandUsages) {
        if (c.option == option) {
            return refuse(2, "usage: " + std::string(c.usage) + " (see veldrin --help)");
        }
    }
    return refuse(2, "see veldrin --help");
}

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
