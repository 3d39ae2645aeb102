#pragma once
// The overlays' requests on an X11 desktop, made on Qt's own connection (the grab's events must
// reach Qt's windows): the compositing manager is the owner of "_NET_WM_CM_S0", the grab is the
// core pointer grab, every workspace is _NET_WM_DESKTOP 0xFFFFFFFF. Without Qt on xcb (offscreen)
// it answers as the simulated desktop does.

#include "platform/OverlayWindows.h"

namespace varnok::platform {

class X11OverlayWindows final : public OverlayWindows {
public:
    bool composites() override;
    bool grabPointer(WindowId window) override;
    void releasePointer() override;
    void showOnEveryWorkspace(WindowId window) override;
};

} // namespace varnok::platform
