#pragma once
// Reduce Motion on a Linux desktop: the desktop's animation switch as the settings portal offers it
// ("enable-animations" of org.gnome.desktop.interface), read once when first asked; off where the
// portal has no such setting or no session bus answers.

#include "platform/AXWindows.h"

#include <optional>

namespace varnok::platform {

class DesktopReduceMotion final : public ReduceMotion {
public:
    bool on() const override;

private:
    mutable std::optional<bool> read_;
};

} // namespace varnok::platform
