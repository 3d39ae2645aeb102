/*
 * Builds the presentation tools on first use, wired to the simulated screens, input and status
 * bar, so a test can edit the settings beforehand. Later edits to the settings reach the tools
 * through apply().
 */
#pragma once
// The presentation tools behind their one entry, on the simulated desktop and the virtual clock.

#include "DrawFixture.h"

#include "platform/virtual/VirtualStatusBar.h"
#include "present/views/PresentActions.h"

namespace varnok::testing {

class PresentActionsFixture : public DrawFixture {
protected:
    PresentActions& actions() {
        if (!made) {
            PresentActions::Services s;
            s.draw = drawServices();
            s.screens = &desktop.screens;
            s.taps = &desktop;
            s.statusBar = &bar;
            s.post = &desktop;
            s.marker = 0x5641524E4F4B;
            s.reduceMotion = [this] { return desktop.reduceMotion.on(); };
            // Read at each call, so a test can flip featureOn while a tool is running.
            s.featureActive = [this] { return featureOn; };
            made = std::make_unique<PresentActions>(std::move(s));
            made->applySettings(settings);
        }
        return *made;
    }
    void apply() { actions().applySettings(settings); }
    PresentDraw& draw() { return actions().draw(); }
    void press(PresentAction a) {
        actions().down(a);
        actions().up(a);
    }

    bool featureOn = true;
    platform::VirtualStatusBar bar;
    std::unique_ptr<PresentActions> made;
    // The tools hold pointers to the bar and the desktop, so they go first, while both still
    // exist.
    ~PresentActionsFixture() override { made.reset(); }
};

} // namespace varnok::testing
