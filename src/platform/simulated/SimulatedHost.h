#pragma once
// The program on the simulated desktop alone, for a build that holds no host backend: Qt runs the
// windows and the event loop, every service is the simulated one, rooted in a private folder made
// for this run and removed at its end. Keys typed into the program's own windows reach the
// simulated desktop, as they do on a desktop's simulated run. The process environment is the
// simulated one's at start.

#include "platform/LaterStarts.h"
#include "platform/Platform.h"
#include "platform/qt/DesktopStatusBar.h"
#include "platform/qt/OwnKeyFilter.h"
#include "platform/qt/OwnWindowMirror.h"
#include "platform/qt/QtScheduler.h"
#include "platform/virtual/VirtualPlatform.h"
#include "platform/virtual/VirtualServices.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace varnok::platform {

// A folder of its own under the temporary folder, removed with this object.
class SimulatedRoot {
public:
    SimulatedRoot();
    ~SimulatedRoot();
    SimulatedRoot(const SimulatedRoot&) = delete;
    SimulatedRoot& operator=(const SimulatedRoot&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The basic services for a run without a Qt application (the "--check" mode).
class SimulatedServices {
public:
    SimulatedServices() : services_(root_.path()) {}
    Platform platform() {
        Platform p;
        services_.fill(p);
        return p;
    }

private:
    SimulatedRoot root_;
    VirtualServices services_;
};

class SimulatedHost {
public:
    // As a desktop host takes them; the links and the name are not used here.
    struct Options {
        DesktopStatusBar::Renderer trayIcon;
        LinkFilter links;
        std::function<std::string(const BundleInfo& bundle)> name;
    };

    explicit SimulatedHost(Options options);
    SimulatedHost(const SimulatedHost&) = delete;
    SimulatedHost& operator=(const SimulatedHost&) = delete;

    Platform& platform() { return simulated_.platform; }
    // A tray icon that is never shown: the status item is the simulated one.
    DesktopStatusBar& tray() { return tray_; }
    std::int32_t ownPid() { return simulated_.desktop.workspace.own().info.pid; }
    // As a desktop host ends its run at once; this one takes its teardown in order, which removes
    // its root folder.
    void endNow(int) {}

private:
    QtScheduler scheduler_;
    SimulatedRoot root_;
    VirtualPlatform simulated_;
    DesktopStatusBar tray_;
    std::unique_ptr<OwnKeyFilter> keyFilter_;
    // After the simulated desktop, whose own-window list it fills.
    std::unique_ptr<OwnWindowMirror> mirror_;
};

} // namespace varnok::platform
