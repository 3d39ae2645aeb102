#pragma once
// What every slice of the model reaches in the model that composes them, said once: each slice's own
// Owner adds only what is its own.

#include "base/Published.h"
#include "settings/Feature.h"
#include "store/Notice.h"

#include <optional>

namespace varnok {

class UndoManager;
class WeakGuard;

class SliceOwner {
public:
    // The screenshot mode: no file is read or written and no key registered.
    virtual bool dryRun() const = 0;
    // The lists held are a cache of the files, which a note may say.
    virtual bool keepsCacheNotes() const = 0;
    virtual UndoManager& undoManager() = 0;
    // The owner's guard, which its callbacks and the slices' hold.
    virtual WeakGuard& modelGuard() = 0;
    virtual Published<std::optional<Notice>>& noticeCell() = 0;
    // The page the main window shows.
    virtual Published<Feature>& shownFeature() = 0;
    // Every key registered again over the rules and the entries.
    virtual void registerHotKeys() = 0;

protected:
    ~SliceOwner() = default;
};

} // namespace varnok
