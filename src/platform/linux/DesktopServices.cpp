/*
 * Finds the XDG folders once and builds the file, defaults and application services on them.
 */
#include "platform/linux/DesktopServices.h"

namespace varnok::platform {

// Members initialise in declaration order: env, log and bundle must stand before folders_, and
// folders_ before files and defaults, which read it.
DesktopServices::DesktopServices(const Environment* envOverride)
    : folders_(XdgFolders::from(envOverride ? *envOverride : static_cast<const Environment&>(env))),
      files(folders_),
      defaults(defaultsFolder(), bundle.identifier().value_or(std::string(kOwnBundleID)),
               bundle.identifier().value_or(std::string(kOwnBundleID)), log) {
    apps.setApplicationFolders(folders_.applicationFolders());
    fileInfo.setApplicationFolders(folders_.applicationFolders());
}

void DesktopServices::fill(Platform& p) {
    fillBasicServices(p, *this);
}

Platform DesktopServices::platform() {
    Platform p;
    fill(p);
    return p;
}

} // namespace varnok::platform
