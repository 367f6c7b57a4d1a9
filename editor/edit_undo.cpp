#include "editor/edit_undo.h"

#include <algorithm>

namespace vd {

void EditUndo::start(std::span<std::uint8_t> record) {
    record_ = record;
    steps_.clear();
    undone_.clear();
}

void EditUndo::keep(std::vector<std::uint8_t> before, EditScreen screen, int field) {
    if (std::equal(before.begin(), before.end(), record_.begin(), record_.end())) return;
    steps_.push_back({std::move(before), {screen, field}});
    undone_.clear();
}

// Puts the record back as the last step of `from` holds it, and keeps the
// record as it was in `to`, so that the other way can take it back.
std::optional<UndoneChange> EditUndo::step_over(std::vector<Step>& from, std::vector<Step>& to) {
    if (from.empty()) return std::nullopt;
    Step step = std::move(from.back());
    from.pop_back();
    to.push_back({std::vector<std::uint8_t>(record_.begin(), record_.end()), step.change});
    std::copy(step.bytes.begin(), step.bytes.end(), record_.begin());
    return step.change;
}

std::optional<UndoneChange> EditUndo::undo() {
    return step_over(steps_, undone_);
}

std::optional<UndoneChange> EditUndo::redo() {
    return step_over(undone_, steps_);
}

}  // namespace vd
