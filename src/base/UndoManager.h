#pragma once
// The model's one undo manager. An undo step is a group of registered actions run newest first;
// what they register while undoing becomes the redo step, and the other way round.

#include "base/Subscription.h"

#include <functional>
#include <string>
#include <vector>

namespace varnok {

class UndoManager {
public:
    using Action = std::function<void()>;

    // Outside beginGroup()/endGroup() every registration is a step of its own. A fresh registration
    // (neither undoing nor redoing) clears the redo stack.
    void registerUndo(Action action);
    // Names the open group, else the newest undo step (while undoing: the redo step being built).
    void setActionName(std::string name);

    // Groups nest; only the outermost endGroup() closes the step. An empty group adds nothing.
    void beginGroup();
    void endGroup();
    int groupingLevel() const { return depth_; }

    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const { return !redo_.empty(); }
    std::string undoActionName() const;
    std::string redoActionName() const;
    bool isUndoing() const { return undoing_; }
    bool isRedoing() const { return redoing_; }

    void removeAllActions();
    // Registrations are ignored while disabled (loading, applying outside changes). Nests.
    void disableRegistration() { ++disabled_; }
    void enableRegistration() {
        if (disabled_ > 0) --disabled_;
    }
    bool isRegistrationEnabled() const { return disabled_ == 0; }

    // Runs after every change of the stacks or their names: menus refresh their items.
    Subscription onChange(std::function<void()> fn) { return changed_.add(std::move(fn)); }

private:
    struct Step {
        std::vector<Action> actions;
        std::string name;
    };
    void closeOpenGroups();
    void run(std::vector<Step>& from, std::vector<Step>& to, bool& flag);
    void changed() { changed_.notify(); }

    std::vector<Step> undo_, redo_;
    Step open_;             // the group being filled by beginGroup() or by undo()/redo()
    int depth_ = 0;
    int disabled_ = 0;
    bool undoing_ = false, redoing_ = false;
    ObserverList<> changed_;
};

} // namespace varnok
