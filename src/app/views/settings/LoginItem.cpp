/*
 * Reports and switches opening at login through DesktopIntegration; of the four statuses only
 * enabled and notRegistered occur here.
 */
#include "app/views/settings/LoginItem.h"

namespace varnok {

LoginItem::Status XdgLoginItem::status() const {
    return DesktopIntegration::launchesAtLogin(folders_) ? Status::enabled : Status::notRegistered;
}

void XdgLoginItem::setEnabled(bool on) { DesktopIntegration::setLaunchAtLogin(folders_, program_, name_, on); }

} // namespace varnok
