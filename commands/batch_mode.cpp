#include "commands/batch_mode.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "commands/batch_console.h"
#include "commands/position_listing.h"
#include "model/character_record.h"
#include "model/save_session.h"
#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/program_exit.h"

namespace vd {

namespace {

struct SwitchFlags {
    bool attrib = false;
    bool heal = false;
    bool cure = false;
    bool identify = false;
    bool skill = false;
    bool recharge = false;
    bool spells = false;
    bool resist = false;
};

char upper_at(const char* text, std::size_t index) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(text[index])));
}

// The character at `index`, or NUL past the end of the argument.
char switch_char(const char* argument, std::size_t index) {
    return index < std::strlen(argument) ? upper_at(argument, index) : '\0';
}

// "#=n": the number from the fourth character on, read as the DOS compiler's
// 32-bit signed long and kept in 16 bits; more than the six slots means six.
std::int16_t party_count_switch(const char* argument) {
    if (std::strlen(argument) < 4) return 0;
    long value = std::strtol(argument + 3, nullptr, 10);
    value = std::clamp<long>(value, INT32_MIN, INT32_MAX);
    const auto count = static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF));
    return std::min<std::int16_t>(count, kSlotCount);
}

// "/ONLY=2,5": the slots (as shown) a run is limited to. Only the second
// character names the switch, like every other; the list follows the "=".
struct SlotChoice {
    bool on = false;
    std::array<bool, kSlotCount> slots{};
};

// Game bytes and typed text in a message: printable ASCII as it is.
std::string shown(std::string_view text) {
    std::string out;
    for (char c : text) out.push_back(c >= ' ' && c <= '~' ? c : '?');
    return out;
}

// Adds the slots of one "/ONLY=" switch; false with the reason when the list
// is empty or names something that is no slot.
bool read_slot_choice(const char* argument, SlotChoice& choice, std::string* error) {
    const char* equals = std::strchr(argument, '=');
    const std::string_view list = equals ? std::string_view(equals + 1) : std::string_view();
    if (list.empty()) {
        *error = shown(argument) + " names no slot: list the slots to change, as in /ONLY=2,5";
        return false;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string_view item = list.substr(start, comma - start);
        if (item.size() != 1 || item[0] < '1' || item[0] > '0' + kSlotCount) {
            *error = item.empty()
                         ? shown(argument) + " has an empty place in its list of slots"
                         : "no slot " + shown(item) + " in " + shown(argument) +
                               ": a slot is a number from 1 to " + std::to_string(kSlotCount);
            return false;
        }
        choice.slots[static_cast<std::size_t>(item[0] - '1')] = true;
        if (comma == list.size()) break;
        start = comma + 1;
    }
    choice.on = true;
    return true;
}

void apply_switch(const char* argument, SwitchFlags& flags, SaveSession& session) {
    switch (switch_char(argument, 1)) {
        case 'A':
            if (switch_char(argument, 2) == 'L') {
                flags = {true, true, true, true, true, true, true, true};
            } else {
                flags.attrib = true;
            }
            break;
        case 'C':
            flags.cure = true;
            break;
        case 'H':
            flags.heal = true;
            break;
        case 'I':
            flags.identify = true;
            break;
        case 'S':
            (switch_char(argument, 2) == 'K' ? flags.skill : flags.spells) = true;
            break;
        case 'R':
            (switch_char(argument, 3) == 'C' ? flags.recharge : flags.resist) = true;
            break;
        case '#':
            session.party_count = party_count_switch(argument);
            break;
        default:
            break;
    }
}

void apply_edits(const SwitchFlags& flags, CharacterRecord& record) {
    if (flags.spells) edit_all_spells(record);
    if (flags.heal) edit_heal(record);
    if (flags.resist) edit_resist(record);
    if (flags.cure) edit_cure(record);
    if (flags.recharge) edit_recharge(record);
    if (flags.identify) edit_identify(record);
    if (flags.attrib) edit_attributes_18(record);
    if (flags.skill) edit_skills_100(record);
}

// The listing decides slots for the files it lists; those decisions belong to
// them. Only when the save file itself was listed are its answers reused.
std::optional<platform::ExitStatus> run_listing(const std::string& spec,
                                                const std::string& save_path,
                                                std::optional<ListedParty>& save_file_slots) {
    std::vector<ListedParty> listed;
    if (std::optional<platform::ExitStatus> end = list_positions(spec, &listed)) return end;
    // The save file is looked at once, not once for every listed file.
    struct stat save {};
    if (::stat(save_path.c_str(), &save) != 0) return std::nullopt;
    for (const ListedParty& party : listed) {
        if (party.device == save.st_dev && party.inode == save.st_ino) save_file_slots = party;
    }
    return std::nullopt;
}

std::optional<platform::ExitStatus> open_for_update(SaveSession& session, const std::string& path,
                                                    const char* mode = "r+b") {
    switch (session.open(path, mode)) {
        case OpenResult::kOpened:
            std::fputs(left_alone_report(session).c_str(), stderr);
            return std::nullopt;
        case OpenResult::kCannotOpen: {
            con::out("Error opening file ");
            con::print_glyphs(session.save_file_name);
            con::set_window(1, 1, 80, 25);
            const std::string why =
                session.last_reason.empty() ? session.last_error : session.last_reason;
            return quit_program(1, platform::error_line(session.save_file_name + ": " + why));
        }
        case OpenResult::kTooShort:
        case OpenResult::kScenarioDatabase:
        case OpenResult::kLocked:
            break;
    }
    return batch_failure(session.last_error);
}

}  // namespace

void show_usage() {
    static const char* const kLines[] = {
        "Usage: VELDRIN [savefile.dbs [/switch [/switch ....]]]",
        " Command Line switches for VELDRIN",
        "",
        "All      - Do All of the options except # of chars",
        "Attrib   - All Attributes to 18",
        "Cure     - Cure all Ailments",
        "Heal     - Heal everyone",
        "Identify - Identify Items",
        "Skill    - All skills",
        "Recharge - Recharge Items",
        "Spells   - All spells",
        "Resist   - Max Resistances",
        "#=?      - Set number of characters in party",
        "Only=?,? - Change only these slots (1 to 6), as in /ONLY=2,5",
        "",
        "The '#' option should only be used if there is a problem",
        "with identifying the correct number of characters in the",
        "party!",
        "Each option can be shortened to the first three characters if needed",
        "and all invalid options will just be ignored!",
    };
    con::out("\n");
    for (const char* line : kLines) con::out("%s\n", line);
}

std::optional<platform::ExitStatus> HandleCommandLine(int argc, char** argv, SaveSession& session,
                                                      BatchDryRun* dry_run) {
    if (argc < 3) {
        con::out("\nHandleCommandLine: Error\n");
        return quit_program(1);
    }
    session.save_file_name = argv[1];
    // A list of slots that cannot be right stops the run before anything is
    // looked at or written.
    SlotChoice only;
    for (int i = 2; i < argc; ++i) {
        std::string error;
        if (switch_char(argv[i], 1) == 'O' && !read_slot_choice(argv[i], only, &error)) {
            return batch_failure(error + "; nothing was written");
        }
    }
    const std::string save_path = platform::find_dos_name(session.save_file_name);
    SwitchFlags flags;
    bool listed = false;
    std::optional<ListedParty> listed_slots;
    for (int i = 2; i < argc; ++i) {
        const char* argument = argv[i];
        if (switch_char(argument, 1) == 'P') {
            const std::string spec = argument[2] != '\0' ? argument + 2 : argv[1];
            if (std::optional<platform::ExitStatus> end =
                    run_listing(spec, save_path, listed_slots)) {
                return end;
            }
            listed = true;
            continue;
        }
        // An explicit count given after the listing is the user's word.
        if (switch_char(argument, 1) == '#') listed_slots.reset();
        apply_switch(argument, flags, session);
    }
    // A wildcard save-file argument named the files to list, not one to change.
    if (listed && platform::has_wildcard(session.save_file_name)) return std::nullopt;

    // Read only for a dry run: it cannot write, so it needs no copy either. Else
    // the first write that changes a byte makes the backup copy (write_party).
    if (std::optional<platform::ExitStatus> end =
            open_for_update(session, save_path, dry_run ? "rb" : "r+b")) {
        return end;
    }
    if (dry_run) dry_run->path = save_path;

    // A listing of the save file that kept no slot leaves a count of 0, which
    // means no count: the names are checked anew, as without a listing.
    if (listed_slots && listed_slots->party_count == 0) session.party_count = 0;
    bool decided = true;
    if (listed_slots && listed_slots->party_count != 0) {
        session.slot_empty = listed_slots->slot_empty;
        session.slot_names = listed_slots->slot_names;
        session.party_count = listed_slots->party_count;
    } else if (session.party_count != 0) {
        decided = session.force_party_count();
    } else {
        decided = session.check_names(ask_keep_doubtful_name);
    }
    if (!decided) return batch_failure(session.last_error);
    if (only.on) {
        for (int slot = 0; slot < kSlotCount; ++slot) {
            if (only.slots[static_cast<std::size_t>(slot)] && session.slot_is_empty(slot)) {
                session.close();
                return batch_failure("slot " + std::to_string(slot + 1) + " of " + session.path +
                                     " holds no character; nothing was written");
            }
        }
    }

    // The whole party in one write after one check: a save by the game during
    // the run is never mixed with this run's records.
    std::array<std::optional<CharacterRecord>, kSlotCount> party;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (session.slot_is_empty(slot)) continue;
        if (only.on && !only.slots[static_cast<std::size_t>(slot)]) continue;
        CharacterRecord record;
        if (!session.read_slot(slot, record)) return batch_failure(session.last_error);
        apply_edits(flags, record);
        party[slot] = record;
    }
    if (dry_run) {
        dry_run->records = party;
        if (!session.read_whole(&dry_run->bytes)) dry_run->bytes.clear();
    } else if (!session.write_party(party)) {
        return batch_failure(session.last_error);
    }
    if (!session.close()) return batch_failure(session.last_error);
    return std::nullopt;
}

}  // namespace vd
