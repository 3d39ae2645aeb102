#pragma once
// Puts the front window (or a given one) into a named place on its screen and keeps where each
// placed window was before, so that restore can put it back. Main thread only; the history lives
// for the process and holds at most 50 windows.

#include "window/MacroWindowOp.h"
#include "window/Snap.h"
#include "window/WindowAction.h"

#include <optional>
#include <vector>

namespace varnok {

class WindowActions {
public:
    static constexpr std::size_t limit = 50;

    WindowActions(MacroWindowOp ops, SnapMemory& snaps) : ops_(ops), snaps_(snaps) {}

    // No window: the front application's focused one. Fails silently.
    void perform(WindowAction action, std::optional<platform::AXElement> window, bool cycle);
    void clearHistory() { history_.clear(); }
    std::size_t historySize() const { return history_.size(); }

    const MacroWindowOp& ops() const { return ops_; }

private:
    struct Entry {
        platform::AXElement win;
        platform::Rect frame;    // before the first placement
        platform::Rect placed;   // the last target
    };
    MacroWindowOp ops_;
    SnapMemory& snaps_;
    std::vector<Entry> history_;   // oldest first
};

} // namespace varnok
