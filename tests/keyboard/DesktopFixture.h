#pragma once
// The simulated desktop with the basic services, on the virtual clock, for the launcher, step
// runner, heading toggle and Caps Lock mapping tests.

#include "base/VirtualClock.h"
#include "platform/Platform.h"
#include "platform/virtual/VirtualDesktop.h"
#include "platform/virtual/VirtualServices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace varnok::testing {

class DesktopFixture : public ::testing::Test {
protected:
    static std::filesystem::path makeRoot() {
        std::string pattern = (std::filesystem::temp_directory_path() / "varnok-keys-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        return pattern;
    }

    DesktopFixture() : root(makeRoot()), services(root), desktop(clock) {
        services.fill(platform);
        desktop.fill(platform);
        platform.scheduler = &clock;
    }
    ~DesktopFixture() override {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    // An application bundle that exists on disk, installed but not running.
    platform::VirtualApp& installApp(const std::string& bundleID, const std::string& name) {
        std::filesystem::path location = root / "Applications" / (name + ".app");
        std::filesystem::create_directories(location);
        services.apps.install(bundleID, location, name);
        return desktop.workspace.install(bundleID, name, location);
    }

    VirtualClock clock;
    std::filesystem::path root;
    platform::VirtualServices services;
    platform::VirtualDesktop desktop;
    platform::Platform platform;
};

} // namespace varnok::testing
