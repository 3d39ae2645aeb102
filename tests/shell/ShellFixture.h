#pragma once
// The delegate over the simulated desktop on the virtual clock, with every neighbour a recording
// stand-in and the status item in the simulated status bar.

#include "app/shell/AppDelegate.h"
#include "app/shell/Engines.h"
#include "app/shell/FrontApp.h"
#include "app/shell/StandIns.h"
#include "base/VirtualClock.h"
#include "platform/Platform.h"
#include "platform/virtual/VirtualDesktop.h"
#include "platform/virtual/VirtualServices.h"
#include "platform/virtual/VirtualStatusBar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace varnok::testing {

class RecordingToast final : public Toast {
public:
    std::vector<std::string> shown;   // "title / text"
    void show(const std::string& text, const std::string& title) override { shown.push_back(title + " / " + text); }
};

class ShellFixture : public ::testing::Test {
protected:
    static std::filesystem::path makeRoot() {
        std::string pattern = (std::filesystem::temp_directory_path() / "varnok-shell-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX inside the string's own buffer, so pattern holds
        // the real folder name afterwards.
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        return pattern;
    }

    ShellFixture() : root(makeRoot()), services(root), desktop(clock) {
        services.fill(platform);
        desktop.fill(platform);
        // Set before Engines is built from the platform, so that the engines start with the clock
        // that launch() runs.
        platform.scheduler = &clock;
        engines = std::make_unique<Engines>(platform);
        front = std::make_unique<FrontApp>(desktop.workspace, clock, desktop.workspace.own().info.pid);
    }
    ~ShellFixture() override {
        // The delegate was built on the front app and the engines, so it goes before them. The
        // folder goes last, and the error_code overload keeps a failed removal from throwing out
        // of the destructor.
        delegate.reset();
        front.reset();
        engines.reset();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    AppDelegate& make() {
        ModelLinks modelLinks;
        modelLinks.toast = &toast;
        // The lambda reads the delegate member when it is called, not here, so it can be passed in
        // before the assignment has happened.
        delegate = std::make_unique<AppDelegate>(*engines, &bar, *front, standIns.links([this] {
            standIns.journal.push_back("terminate");
            delegate->applicationWillTerminate();
        }), modelLinks);
        return *delegate;
    }

    // A normal start, with the pause handler and the notifications delivered.
    AppDelegate& launch() {
        // A delegate from an earlier make() is kept, so a test can prepare it before the start.
        AppDelegate& d = delegate ? *delegate : make();
        d.applicationWillFinishLaunching(false);
        d.applicationDidFinishLaunching();
        clock.runPending();
        return d;
    }

    const platform::VirtualStatusBar::ItemState& item() const {
        const auto* s = bar.item();
        if (!s) throw std::runtime_error("no status item");
        return *s;
    }

    // Declaration order matters: root must exist before services, and clock before desktop,
    // because their initialisers use them.
    VirtualClock clock;
    std::filesystem::path root;
    platform::VirtualServices services;
    platform::VirtualDesktop desktop;
    platform::Platform platform;
    std::unique_ptr<Engines> engines;
    std::unique_ptr<FrontApp> front;
    platform::VirtualStatusBar bar;
    StandIns standIns;
    RecordingToast toast;
    std::unique_ptr<AppDelegate> delegate;
};

} // namespace varnok::testing
