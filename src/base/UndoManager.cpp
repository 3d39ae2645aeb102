/*
 * Registrations end up in one of two places: straight on undo_ as a step of their own, or in
 * open_, which is filled both by an open group and by a running undo or redo. undo() and redo()
 * share run(), which pops a step from one stack and pushes what its actions registered on the
 * other. The two flags steer registerUndo() to open_ during that run, so the redo stack is not
 * cleared then.
 */
#include "base/UndoManager.h"

#include <utility>

namespace varnok {

void UndoManager::registerUndo(Action action) {
    if (!action || disabled_ > 0) return;
    if (undoing_ || redoing_) {
        open_.actions.push_back(std::move(action));
        return;     // run() announces the new step when it is complete
    }
    redo_.clear();
    if (depth_ > 0) {
        open_.actions.push_back(std::move(action));
    } else {
        undo_.push_back(Step{{std::move(action)}, {}});
    }
    changed();
}

void UndoManager::setActionName(std::string name) {
    if (undoing_ || redoing_ || depth_ > 0) {
        open_.name = std::move(name);
    } else if (!undo_.empty()) {
        undo_.back().name = std::move(name);
    } else {
        return;
    }
    changed();
}

void UndoManager::beginGroup() {
    if (undoing_ || redoing_) return;   // everything an undo registers is one step anyway
    if (depth_++ == 0) open_ = {};
}

void UndoManager::endGroup() {
    if (undoing_ || redoing_ || depth_ == 0) return;
    if (--depth_ > 0) return;
    Step step = std::exchange(open_, {});
    if (step.actions.empty()) return;
    undo_.push_back(std::move(step));
    changed();
}

void UndoManager::closeOpenGroups() {
    if (depth_ == 0) return;
    // Forcing the depth to 1 lets a single endGroup() close the step, however deep the nesting
    // was.
    depth_ = 1;
    endGroup();
}

bool UndoManager::canUndo() const {
    // An open group with actions counts, because run() closes it into a step before it undoes.
    return !undo_.empty() || (depth_ > 0 && !undoing_ && !redoing_ && !open_.actions.empty());
}

std::string UndoManager::undoActionName() const {
    if (depth_ > 0 && !undoing_ && !redoing_ && !open_.actions.empty()) return open_.name;
    return undo_.empty() ? std::string() : undo_.back().name;
}

std::string UndoManager::redoActionName() const { return redo_.empty() ? std::string() : redo_.back().name; }

void UndoManager::run(std::vector<Step>& from, std::vector<Step>& to, bool& flag) {
    if (undoing_ || redoing_) return;
    closeOpenGroups();
    if (from.empty()) return;
    Step step = std::move(from.back());
    from.pop_back();
    flag = true;
    // The opposite step inherits the name unless an action calls setActionName().
    open_ = Step{{}, step.name};
    try {
        for (auto it = step.actions.rbegin(); it != step.actions.rend(); ++it) (*it)();
    } catch (...) {
        // The failed step is already off its stack, and what its actions registered is dropped.
        // Left set, the flag would send later registrations to open_ and block further undo and
        // redo.
        flag = false;
        open_ = {};
        changed();
        throw;
    }
    flag = false;
    Step built = std::exchange(open_, {});
    if (!built.actions.empty()) to.push_back(std::move(built));
    changed();
}

void UndoManager::undo() { run(undo_, redo_, undoing_); }
void UndoManager::redo() { run(redo_, undo_, redoing_); }

void UndoManager::removeAllActions() {
    undo_.clear();
    redo_.clear();
    open_ = {};
    depth_ = 0;
    changed();
}

} // namespace varnok
