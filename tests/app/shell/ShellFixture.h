#pragma once
// The delegate over the simulated desktop on the virtual clock, with every neighbour a recording
// stand-in and the status item in the simulated status bar.

#include "app/Core.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/FrontApp.h"
#include "app/shell/StandIns.h"
#include "support/SimulatedDesktop.h"

#include <gtest/gtest.h>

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

class ShellFixture : public ::testing::Test, public SimulatedDesktop {
protected:
    // tools: the presentation tools, the clipboard picker and the palettes answer, recorded.
    explicit ShellFixture(bool tools = false) : SimulatedDesktop("varnok-shell") {
        FeatureMaker neighbours;
        neighbours.make = [this, tools](Core&) {
            FeaturePlug plug;
            if (tools) {
                const handoff::Handoffs all = recorded.all();
                plug.handoffs.present = all.present;
                plug.handoffs.clipboard = all.clipboard;
                plug.handoffs.palettes = all.palettes;
            }
            plug.shell = standIns.links([this] {
                standIns.journal.push_back("terminate");
                delegate->applicationWillTerminate();
            });
            plug.model.toast = &toast;
            return plug;
        };
        Core::Options options;
        options.features.push_back(std::move(neighbours));
        core = std::make_unique<Core>(platform, std::move(options));
        engines = &core->engines();
        front = std::make_unique<FrontApp>(desktop.workspace, clock, desktop.workspace.own().info.pid);
    }
    ~ShellFixture() override {
        delegate.reset();
        front.reset();
        core.reset();
    }

    // A new delegate over a new model.
    AppDelegate& make() {
        delegate.reset();
        core->remakeModel();
        delegate = std::make_unique<AppDelegate>(*core, *front);
        return *delegate;
    }

    // A normal start, with the pause handler and the notifications delivered.
    AppDelegate& launch() {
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

    StandIns standIns;
    RecordingToast toast;
    handoff::RecordingHandoffs recorded;
    std::unique_ptr<Core> core;
    Engines* engines = nullptr;
    std::unique_ptr<FrontApp> front;
    std::unique_ptr<AppDelegate> delegate;
};

} // namespace varnok::testing
