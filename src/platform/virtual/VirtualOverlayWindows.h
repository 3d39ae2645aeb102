#pragma once
// The simulated desktop composes, has no pointer grab and a single workspace.

#include "platform/OverlayWindows.h"

namespace varnok::platform {

class VirtualOverlayWindows final : public OverlayWindows {
public:
    bool composites() override { return true; }
    bool grabPointer(WindowId) override { return false; }
    void releasePointer() override {}
    void showOnEveryWorkspace(WindowId) override {}
};

} // namespace varnok::platform
