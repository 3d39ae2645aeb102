#pragma once
// The windows over the simulated desktop on the virtual clock: the engines, a delegate with
// recording stand-ins, and the window hub plugged in, under Qt's offscreen platform.

#include "app/Core.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/FrontApp.h"
#include "app/shell/StandIns.h"
#include "app/views/main/WindowHub.h"
#include "support/DeleteLaterEachTest.h"
#include "support/SimulatedDesktop.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace varnok::testing {

inline void ensureApplication() {
    deleteLaterAtEachTestEnd();
    if (QApplication::instance()) return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "views_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);   // never destroyed: at exit the font cache it would clear is gone
}

// A first base of a fixture whose members are widgets, so that the application exists before them.
struct ApplicationFirst {
    ApplicationFirst() { ensureApplication(); }
};

class WindowsFixture : public ::testing::Test, public SimulatedDesktop {
protected:
    WindowsFixture() : SimulatedDesktop("varnok-views") {
        ensureApplication();
        // No status item: these tests look at the windows.
        platform.statusBar = nullptr;
        FeatureMaker windows;
        windows.make = [this](Core& core) {
            hub = std::make_unique<WindowHub>(core.engines(), &standIns);
            hub->setExit([this](int status) { exits.push_back(status); });
            FeaturePlug plug;
            plug.shell = standIns.links([this] { standIns.journal.push_back("terminate"); });
            plug.shell.windows = hub.get();
            plug.shell.modes = hub.get();
            plug.shell.attach = [this](AppDelegate& d) { hub->attach(d); };
            return plug;
        };
        Core::Options options;
        options.features.push_back(std::move(windows));
        core = std::make_unique<Core>(platform, std::move(options));
        engines = &core->engines();
        front = std::make_unique<FrontApp>(desktop.workspace, clock, desktop.workspace.own().info.pid);
    }
    ~WindowsFixture() override {
        hub.reset();
        delegate.reset();
        front.reset();
        core.reset();
    }

    // The delegate with the hub as its windows and modes.
    AppDelegate& make() {
        delegate = std::make_unique<AppDelegate>(*core, *front);
        return *delegate;
    }
    AppModel& model() { return delegate->model(); }
    platform::UserDefaults& defaults() { return *platform.defaults; }

    StandIns standIns;
    std::unique_ptr<WindowHub> hub;
    std::unique_ptr<Core> core;
    Engines* engines = nullptr;
    std::unique_ptr<FrontApp> front;
    std::unique_ptr<AppDelegate> delegate;
    std::vector<int> exits;
};

} // namespace varnok::testing
