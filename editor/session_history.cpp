#include "editor/session_history.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "editor/message_window.h"
#include "editor/write_back.h"
#include "model/character_record.h"
#include "model/save_file.h"

namespace vd {

namespace {

using Bytes = std::vector<std::uint8_t>;

struct SessionWrite {
    SessionCommand kind;
    Bytes before;
    Bytes after;
};

std::vector<SessionWrite> steps;
// Bumped whenever the steps are forgotten, so that a command during which the
// file was read anew keeps no step either.
unsigned generation = 0;
bool complete = true;

struct Range {
    std::size_t offset;
    std::size_t size;
};

Range slot_range(std::size_t length, int slot) {
    return {length - slot_distance_from_end(slot), kRecordSize};
}

bool differs(const Bytes& a, const Bytes& b, Range r) {
    return !std::equal(a.begin() + static_cast<std::ptrdiff_t>(r.offset),
                       a.begin() + static_cast<std::ptrdiff_t>(r.offset + r.size),
                       b.begin() + static_cast<std::ptrdiff_t>(r.offset));
}

std::vector<int> changed_slots(const Bytes& before, const Bytes& after) {
    std::vector<int> slots;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (differs(before, after, slot_range(before.size(), slot))) slots.push_back(slot);
    }
    return slots;
}

std::string slot_and_name(int slot) {
    std::string text = "slot " + std::to_string(slot + 1);
    if (!slot_is_empty(slot) && save_file.slot_names[slot][0] != '\0') {
        text += " (" + std::string(save_file.slot_names[slot].data()) + ")";
    }
    return text;
}

std::string characters_in_words(int count) {
    static const char* const kWords[] = {"no", "one", "two", "three", "four", "five", "six"};
    if (count == 1) return "the one character";
    return std::string("all ") + kWords[std::clamp(count, 0, kSlotCount)] + " characters";
}

std::string describe(const SessionWrite& step) {
    const std::vector<int> slots = changed_slots(step.before, step.after);
    switch (step.kind) {
        case SessionCommand::kCharacterScreens:
            return slots.empty() ? "the character's changes"
                                 : "the changes to " + slot_and_name(slots.front());
        case SessionCommand::kMaximise: {
            int characters = 0;
            for (int slot = 0; slot < kSlotCount; ++slot) characters += slot_is_empty(slot) ? 0 : 1;
            return "^M, " + characters_in_words(characters);
        }
        case SessionCommand::kLoad:
            return slots.empty() ? "^L" : "^L into " + slot_and_name(slots.front());
        case SessionCommand::kPosition:
            return "F1, the party's position";
    }
    return "the last change";
}

// Writes back what differs from `wanted` in one write, through the write road
// (the on-disk check, the backup rule).
bool put_back(const Bytes& wanted) {
    if (save_file.contents().size() != wanted.size()) {
        save_file.last_error = "The save file is no longer as long as it was";
        return false;
    }
    return write_save_file(wanted);
}

// The party list shows who is in each slot after the undo.
void refresh_names(const std::vector<int>& slots) {
    for (int slot : slots) {
        if (slot_is_empty(slot)) continue;
        const std::size_t at = slot_range(save_file.contents().size(), slot).offset;
        std::copy_n(save_file.contents().begin() + static_cast<std::ptrdiff_t>(at),
                    rec::kNameLength, save_file.slot_names[slot].begin());
        save_file.slot_names[slot][rec::kNameLength] = '\0';
    }
}

}  // namespace

void keep_session_write(SessionCommand kind, const std::function<void()>& command) {
    const unsigned started = generation;
    Bytes before = save_file.contents();
    const auto keep = [&] {
        if (generation != started || before.empty() || save_file.contents() == before ||
            save_file.contents().size() != before.size()) {
            return;
        }
        steps.push_back({kind, std::move(before), save_file.contents()});
    };
    try {
        command();
    } catch (...) {
        // A way out in the middle of a command (the program ending) keeps what
        // was written up to there.
        keep();
        throw;
    }
    keep();
}

UndoOutcome undo_last_session_write(std::string* said) {
    if (steps.empty()) return UndoOutcome::kNothingToUndo;
    const SessionWrite step = steps.back();
    const std::string what = describe(step);
    if (save_file.contents() != step.after) {
        // Cannot happen while every write is kept; never write on a guess.
        forget_session_writes();
        show_message("The save file is not as the last change left it; nothing was undone.");
        return UndoOutcome::kNotWritten;
    }
    if (!save_file_unchanged_on_disk()) {
        if (!save_file.changed_on_disk) {
            show_message(save_file.last_error + ". Nothing was undone.");
            return UndoOutcome::kNotWritten;
        }
        show_message(save_file.last_error +
                     ". Nothing was undone, so that what was saved there is not lost. The file is"
                     " read again now; what this session wrote before can no longer be undone"
                     " here (veldrin --restore puts a copy back).");
        read_save_file_again();
        return UndoOutcome::kNotWritten;
    }
    const unsigned started = generation;
    const bool written = write_to_save_file([&] { return put_back(step.before); },
                                            "The undo of " + what + " is", nullptr);
    if (!written || generation != started) return UndoOutcome::kNotWritten;
    steps.pop_back();
    const std::vector<int> slots = changed_slots(step.before, step.after);
    refresh_names(slots);
    if (said) *said = "Undone: " + what;
    return UndoOutcome::kUndone;
}

std::size_t session_writes() {
    return steps.size();
}

void start_session_history() {
    steps.clear();
    ++generation;
    complete = true;
}

void forget_session_writes() {
    steps.clear();
    ++generation;
    complete = false;
}

bool session_writes_cover_the_session() {
    return complete;
}

}  // namespace vd
