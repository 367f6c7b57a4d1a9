#include "editor/edit_undo.h"

#include <algorithm>

namespace vd {

void EditUndo::start(std::span<std::uint8_t> record) {
    record_ = record;
    steps_.clear();
}

void EditUndo::keep(std::vector<std::uint8_t> before, EditScreen screen, int field) {
    if (std::equal(before.begin(), before.end(), record_.begin(), record_.end())) return;
    steps_.push_back({std::move(before), {screen, field}});
}

std::optional<UndoneChange> EditUndo::undo() {
    if (steps_.empty()) return std::nullopt;
    Step step = std::move(steps_.back());
    steps_.pop_back();
    std::copy(step.before.begin(), step.before.end(), record_.begin());
    return step.change;
}

}  // namespace vd
