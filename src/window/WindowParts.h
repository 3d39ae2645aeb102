#pragma once
// The window feature's one drag watcher, window actions, snap memory and drag panels, as the
// feature made them, for the self-test's live window checks to drive in place.

namespace varnok {

class SnapMemory;
class SnapPanel;
class WindowActions;
class WindowDrag;

struct WindowParts {
    WindowDrag* drag = nullptr;
    WindowActions* actions = nullptr;
    SnapMemory* snaps = nullptr;
    const SnapPanel* preview = nullptr;
    const SnapPanel* outline = nullptr;
};

} // namespace varnok
