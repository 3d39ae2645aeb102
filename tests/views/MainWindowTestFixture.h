/*
 * Assembles the application's shell for tests in two stages. The constructor fills one platform
 * record from the virtual services and desktop and builds the engines on it; make() then adds the
 * hub and the delegate and links them to each other. model() dereferences the delegate, so it is
 * valid only after make(). Exit requests and termination are recorded instead of ending the test
 * process.
 */
#pragma once
// The windows over the simulated desktop on the virtual clock: the engines, a delegate with
// recording stand-ins, and the window hub plugged in, under Qt's offscreen platform.

#include "app/shell/AppDelegate.h"
#include "app/shell/Engines.h"
#include "app/shell/FrontApp.h"
#include "app/shell/StandIns.h"
#include "app/views/main/WindowHub.h"
#include "base/VirtualClock.h"
#include "platform/Platform.h"
#include "platform/virtual/VirtualDesktop.h"
#include "platform/virtual/VirtualServices.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace varnok::testing {

// Repeat calls are harmless, so each fixture can call this for itself. The 0 given to setenv keeps
// a platform already chosen in the environment.
inline void ensureApplication() {
    if (QApplication::instance()) return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // QApplication holds on to argc and argv for its whole life, so they must outlive this call.
    static int argc = 1;
    static char name[] = "views_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);   // never destroyed: at exit the font cache it would clear is gone
}

class WindowsFixture : public ::testing::Test {
protected:
    // mkdtemp replaces the X's inside the string itself, which is why the pattern is a mutable
    // string and is also the result.
    static std::filesystem::path makeRoot() {
        std::string pattern = (std::filesystem::temp_directory_path() / "varnok-views-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        return pattern;
    }

    WindowsFixture() : root(makeRoot()), services(root), desktop(clock) {
        ensureApplication();
        services.fill(platform);
        desktop.fill(platform);
        // Set after both fills, so the engines built next are sure to get the virtual clock as
        // their scheduler.
        platform.scheduler = &clock;
        engines = std::make_unique<Engines>(platform);
        front = std::make_unique<FrontApp>(desktop.workspace, clock, desktop.workspace.own().info.pid);
    }
    // The order is explicit because plain member destruction would take the delegate before the
    // hub, which is attached to it. The engines go after the objects built on them, and the folder
    // last.
    ~WindowsFixture() override {
        hub.reset();
        delegate.reset();
        front.reset();
        engines.reset();
        // With an error code a failed removal is ignored instead of throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    // The delegate with the hub as its windows and modes.
    AppDelegate& make() {
        // Hub and delegate need each other: the hub comes first so that the links can name it, and
        // attach() hands it the delegate afterwards.
        hub = std::make_unique<WindowHub>(*engines, &standIns);
        hub->setExit([this](int status) { exits.push_back(status); });
        ShellLinks links = standIns.links([this] { standIns.journal.push_back("terminate"); });
        links.windows = hub.get();
        links.modes = hub.get();
        delegate = std::make_unique<AppDelegate>(*engines, nullptr, *front, links);
        hub->attach(*delegate);
        return *delegate;
    }
    AppModel& model() { return delegate->model(); }
    platform::UserDefaults& defaults() { return *platform.defaults; }

    VirtualClock clock;
    std::filesystem::path root;
    platform::VirtualServices services;
    platform::VirtualDesktop desktop;
    platform::Platform platform;
    std::unique_ptr<Engines> engines;
    std::unique_ptr<FrontApp> front;
    StandIns standIns;
    std::unique_ptr<WindowHub> hub;
    std::unique_ptr<AppDelegate> delegate;
    std::vector<int> exits;
};

} // namespace varnok::testing
