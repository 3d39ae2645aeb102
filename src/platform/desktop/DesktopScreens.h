#pragma once
// The displays of a Linux desktop, as Qt sees them: the primary one first, frames and visible
// frames in global top-left logical points, and the pointer's place.

#include "platform/Screens.h"

namespace varnok::platform {

class DesktopScreens final : public Screens {
public:
    // Needs a QGuiApplication.
    std::vector<Display> displays() const override;
    std::optional<Display> mainDisplay() const override;
    static Point pointer();
};

} // namespace varnok::platform
