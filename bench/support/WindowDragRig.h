#pragma once
// The window drag over the simulated desktop, wired as the session tap holds it, with its own snap
// memory and kept panels; a benchmark configures the modes it measures.

#include "base/VirtualClock.h"
#include "platform/virtual/VirtualDesktop.h"
#include "window/WindowDrag.h"

#include <memory>

namespace varnok::bench {

struct WindowDragRig {
    VirtualClock clock;
    platform::VirtualDesktop desktop{clock};
    std::shared_ptr<SnapMemory> snaps = std::make_shared<SnapMemory>(desktop.axWindows);
    KeptPanel preview, outline;
    WindowDrag drag{WindowDrag::Services{clock, desktop, desktop.permissions, desktop.axWindows, desktop.workspace,
                                         desktop.screens, desktop.ownWindows, snaps, preview, outline, {}, {},
                                         "bench.window", 1}};
};

} // namespace varnok::bench
