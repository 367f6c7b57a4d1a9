// Undo on the editing screens: before each change the bytes of the record as
// they were, with the screen and the field the change was made on. Ctrl-Z
// puts the last of them back, and Ctrl-Y what an undo took, until a new
// change; the stacks start empty each time a record's screens are entered,
// so undoing goes no further back than that.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vd {

// The screen a change was made on, so that an undo there can move the
// highlight to the field that went back.
enum class EditScreen { kStatistics, kSpellBook, kIdentity, kResistances, kInventory, kPosition };

struct UndoneChange {
    EditScreen screen;
    int field;
};

class EditUndo {
  public:
    // The record the screens edit from now on; nothing to undo yet.
    void start(std::span<std::uint8_t> record);

    // Runs `change` and keeps the bytes as they were before it, when it
    // changed any; a change that left every byte as it was is no step.
    template <typename Change>
    void track(EditScreen screen, int field, Change change) {
        std::vector<std::uint8_t> before(record_.begin(), record_.end());
        change();
        keep(std::move(before), screen, field);
    }

    // Puts the record back as it was before the last change; nothing when no
    // change is left.
    std::optional<UndoneChange> undo();
    // Puts back what the last undo took; nothing when a change came since.
    std::optional<UndoneChange> redo();
    bool empty() const { return steps_.empty(); }
    std::size_t size() const { return steps_.size(); }

  private:
    struct Step {
        std::vector<std::uint8_t> bytes;  // before the change; for a redo, after it
        UndoneChange change;
    };
    std::optional<UndoneChange> step_over(std::vector<Step>& from, std::vector<Step>& to);
    void keep(std::vector<std::uint8_t> before, EditScreen screen, int field);

    std::span<std::uint8_t> record_;
    std::vector<Step> steps_;
    std::vector<Step> undone_;
};

}  // namespace vd
