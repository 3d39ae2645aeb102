/*
 * Wires a Platform to simulated services that live in the same object. The services and the
 * desktop fill in their own fields first, then the constructor adds the scheduler and the
 * remaining members. The scheduler is borrowed, so it must outlive this object.
 */
#include "platform/virtual/VirtualPlatform.h"

namespace varnok::platform {

VirtualPlatform::VirtualPlatform(Scheduler& scheduler, const std::filesystem::path& root, std::string ownBundleID)
    : services(root), desktop(scheduler, std::move(ownBundleID)), fileWatch(scheduler), http(scheduler), processes(scheduler) {
    services.fill(platform);
    desktop.fill(platform);
    platform.scheduler = &scheduler;
    platform.statusBar = &statusBar;
    platform.dialogs = &dialogs;
    platform.loginItem = &loginItem;
    platform.laterStarts = &laterStarts;
    platform.linkTypes = &linkTypes;
    platform.wake = &wake;
    platform.fileWatch = &fileWatch;
    platform.http = &http;
    platform.memory = &memory;
    platform.processes = &processes;
    platform.appearance = &appearance;
    platform.overlays = &overlays;
}

} // namespace varnok::platform
