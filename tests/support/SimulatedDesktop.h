#pragma once
// The simulated Platform on the virtual clock in a private temporary folder: the base of every
// fixture that needs the desktop. Members keep the names the tests use (clock, root, services,
// desktop, platform).

#include "base/VirtualClock.h"
#include "platform/virtual/VirtualPlatform.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <string>

namespace varnok::testing {

class SimulatedDesktop {
public:
    explicit SimulatedDesktop(const std::string& prefix = "varnok-test")
        : folder(prefix), root(folder.path()), simulated(clock, root) {}
    SimulatedDesktop(const SimulatedDesktop&) = delete;
    SimulatedDesktop& operator=(const SimulatedDesktop&) = delete;

    VirtualClock clock;
    TempFolder folder;
    const std::filesystem::path& root;
    platform::VirtualPlatform simulated;
    platform::VirtualServices& services = simulated.services;
    platform::VirtualDesktop& desktop = simulated.desktop;
    platform::VirtualStatusBar& bar = simulated.statusBar;
    platform::VirtualDialogs& dialogs = simulated.dialogs;
    platform::Platform& platform = simulated.platform;
};

} // namespace varnok::testing
