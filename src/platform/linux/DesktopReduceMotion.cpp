/*
 * Caches the opposite of the portal's animation switch on the first call.
 */
#include "platform/linux/DesktopReduceMotion.h"

#include "platform/linux/SettingsPortal.h"

namespace varnok::platform {

bool DesktopReduceMotion::on() const {
    if (read_) return *read_;
    // Set before the read, so a missing or non-boolean answer stays off and is not asked for
    // again.
    read_ = false;
    const auto v = SettingsPortal::read("org.gnome.desktop.interface", "enable-animations");
    if (v && v->userType() == QMetaType::Bool) read_ = !v->toBool();
    return *read_;
}

} // namespace varnok::platform
