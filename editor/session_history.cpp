/*
 * Undoes and redoes a session's writes to the save file by keeping the whole file as it was before
 * and after each command. A command runs between two snapshots, and a step is kept if they differ;
 * undo and redo move steps between two stacks and write the opposite image back. Each image fits
 * only the file as this session last read it, so a change in the session's reread count empties
 * both stacks. The public calls therefore compare that count before they touch the stacks.
 */
#include "editor/session_history.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "editor/message_window.h"
#include "editor/write_back.h"
#include "model/character_record.h"
#include "model/record_layout.h"
#include "model/save_history.h"

namespace vd {

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Range {
    std::size_t offset;
    std::size_t size;
};

// Records are counted from the end of the file: with 584-byte records, slot 4 of a 10000-byte file
// starts at 10000 - 2 x 584 = 8832.
Range slot_range(std::size_t length, int slot) {
    return {length - slot_distance_from_end(slot), kRecordSize};
}

// Both images must reach the end of the range; keep_session_write ensures this by keeping only
// steps whose two images are equally long.
bool differs(const Bytes& a, const Bytes& b, Range r) {
    return !std::equal(a.begin() + static_cast<std::ptrdiff_t>(r.offset),
                       a.begin() + static_cast<std::ptrdiff_t>(r.offset + r.size),
                       b.begin() + static_cast<std::ptrdiff_t>(r.offset));
}

// Slots come in ascending order, so front() is the lowest changed one. The list is empty when only
// bytes outside the six records differ.
std::vector<int> changed_slots(const Bytes& before, const Bytes& after) {
    std::vector<int> slots;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (differs(before, after, slot_range(before.size(), slot))) slots.push_back(slot);
    }
    return slots;
}

std::string characters_in_words(int count) {
    static const char* const kWords[] = {"no", "one", "two", "three", "four", "five", "six"};
    if (count == 1) return "the one character";
    return std::string("all ") + kWords[std::clamp(count, 0, kSlotCount)] + " characters";
}

}  // namespace

SessionHistory::SessionHistory(SaveSession& save) : save_(save), rereads_seen_(save.rereads()) {}

// The old images describe a file that has since been replaced, and writing one back would
// overwrite what was read. ended_by_a_save_ lets an empty stack be reported as kEndedByASave
// rather than kNothingToUndo.
void SessionHistory::forget_steps_of_an_earlier_read() {
    if (save_.rereads() == rereads_seen_) return;
    rereads_seen_ = save_.rereads();
    ended_by_a_save_ = true;
    steps_.clear();
    undone_.clear();
    complete_ = false;
}

std::string SessionHistory::slot_and_name(int slot) const {
    std::string text = "slot " + std::to_string(slot + 1);
    if (!save_.slot_is_empty(slot) && save_.slot_names[slot][0] != '\0') {
        text += " (" + std::string(save_.slot_names[slot].data()) + ")";
    }
    return text;
}

std::string SessionHistory::describe(const SessionWrite& step) const {
    const std::vector<int> slots = changed_slots(step.before, step.after);
    switch (step.kind) {
        case SessionCommand::kCharacterScreens:
            return slots.empty() ? "the character's changes"
                                 : "the changes to " + slot_and_name(slots.front());
        // Counts the slots occupied now, not the records the step changed: with three characters
        // the text is "^M, all three characters".
        case SessionCommand::kMaximise: {
            int characters = 0;
            for (int slot = 0; slot < kSlotCount; ++slot) {
                characters += save_.slot_is_empty(slot) ? 0 : 1;
            }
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
bool SessionHistory::put_back(const Bytes& wanted) {
    if (save_.contents().size() != wanted.size()) {
        save_.last_error = "The save file is no longer as long as it was";
        return false;
    }
    return save_.write(wanted);
}

// The party list shows who is in each slot after the undo.
void SessionHistory::refresh_names(const std::vector<int>& slots) {
    for (int slot : slots) {
        // Emptiness is not decided again here; a slot marked empty keeps its old name.
        if (save_.slot_is_empty(slot)) continue;
        constexpr const layout::Field& name = layout::character_field("name");
        const std::size_t at = slot_range(save_.contents().size(), slot).offset + name.offset;
        std::copy_n(save_.contents().begin() + static_cast<std::ptrdiff_t>(at), name.width,
                    save_.slot_names[slot].begin());
        save_.slot_names[slot][name.width] = '\0';
    }
}

void SessionHistory::keep_session_write(SessionCommand kind, const std::function<void()>& command) {
    forget_steps_of_an_earlier_read();
    restart_step();
    const auto keep = [&] {
        forget_steps_of_an_earlier_read();
        // A reread during the command leaves the before image belonging to another read, so no
        // step is made unless restart_step took a new one afterwards. A command that changed
        // nothing adds no step and leaves the redo stack alone.
        if (save_.rereads() != step_started_ || step_before_.empty() ||
            save_.contents() == step_before_ || save_.contents().size() != step_before_.size()) {
            return;
        }
        steps_.push_back({kind, std::move(step_before_), save_.contents()});
        // The undone steps start from a state this new write has replaced, so they can't be redone
        // any more.
        undone_.clear();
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

// Takes the before image and the reread count together; keep_session_write accepts the image only
// while that count still holds.
void SessionHistory::restart_step() {
    step_before_ = save_.contents();
    step_started_ = save_.rereads();
}

// Moves the file from one image to the other, for undo and redo alike. True means the write was
// done; the caller then moves the step between the stacks. On false the stacks may already have
// been emptied here.
bool SessionHistory::step_file(const SessionWrite& step, const Bytes& from, const Bytes& to,
                               const std::string& what, const std::string& done) {
    if (save_.contents() != from) {
        // Cannot happen while every write is kept; never write on a guess.
        steps_.clear();
        undone_.clear();
        complete_ = false;
        show_message("The save file is not as the last change left it; nothing was " + done + ".");
        return false;
    }
    if (!save_.unchanged_on_disk()) {
        // Without changed_on_disk the check itself failed, so the steps stay and the user can try
        // again.
        if (!save_.changed_on_disk) {
            show_message(save_.last_error + ". Nothing was " + done + ".");
            return false;
        }
        show_message(save_.last_error + ". Nothing was " + done +
                     ", so that what was saved there is not lost. The file is read again now;"
                     " what this session wrote before can no longer be undone here (veldrin"
                     " --restore puts a copy back).");
        read_save_file_again(save_);
        forget_steps_of_an_earlier_read();
        return false;
    }
    const unsigned started = save_.rereads();
    const bool written = write_to_save_file(
        save_, [&] { return put_back(to); }, what, nullptr);
    // A reread during the write counts as failure even if the write reports success, because the
    // step no longer matches the contents.
    if (!written || save_.rereads() != started) {
        forget_steps_of_an_earlier_read();
        return false;
    }
    refresh_names(changed_slots(step.before, step.after));
    return true;
}

UndoOutcome SessionHistory::undo_last_session_write(std::string* said) {
    forget_steps_of_an_earlier_read();
    if (steps_.empty()) {
        return ended_by_a_save_ ? UndoOutcome::kEndedByASave : UndoOutcome::kNothingToUndo;
    }
    // A copy, since step_file may clear steps_ and a reference into it would dangle.
    const SessionWrite step = steps_.back();
    const std::string what = describe(step);
    // What the undo replaces is never lost: Ctrl-Y brings it back in this
    // session, and the history keeps it after.
    std::string unkept;
    // Done before the write; a failure here doesn't stop the undo, it only changes the message.
    const bool kept = keep_state(save_.path, step.after, &unkept) != KeepResult::kFailed;
    if (!step_file(step, step.after, step.before, "The undo of " + what + " is", "undone")) {
        return UndoOutcome::kNotWritten;
    }
    steps_.pop_back();
    undone_.push_back(step);
    // Keeps what follows the last ": ", so "Error writing F: disk full" becomes "disk full";
    // without a ": " the whole text is used.
    if (said) {
        // The system's reason first, so that a long line cuts the rest.
        const std::size_t reason = unkept.rfind(": ");
        const std::string why = unkept.substr(reason == std::string::npos ? 0 : reason + 2);
        *said = kept ? "Undone: " + what : "History not kept (" + why + "); undone: " + what;
    }
    return UndoOutcome::kUndone;
}

// Mirrors the undo with the images swapped, and returns kUndone for a successful redo too. A
// refused write leaves the step on the stack unless step_file cleared it.
UndoOutcome SessionHistory::redo_last_undo(std::string* said) {
    forget_steps_of_an_earlier_read();
    if (undone_.empty()) {
        return ended_by_a_save_ ? UndoOutcome::kEndedByASave : UndoOutcome::kNothingToUndo;
    }
    const SessionWrite step = undone_.back();
    const std::string what = describe(step);
    if (!step_file(step, step.before, step.after, "The redo of " + what + " is", "redone")) {
        return UndoOutcome::kNotWritten;
    }
    undone_.pop_back();
    steps_.push_back(step);
    if (said) *said = "Redone: " + what;
    return UndoOutcome::kUndone;
}

std::size_t SessionHistory::session_writes() {
    forget_steps_of_an_earlier_read();
    return steps_.size();
}

// False once steps have been dropped, since the remaining ones then no longer reach back to the
// start.
bool SessionHistory::session_writes_cover_the_session() {
    forget_steps_of_an_earlier_read();
    return complete_;
}

}  // namespace vd
