#pragma once
// The launcher page's views over the production core on the simulated desktop, under Qt's offscreen
// platform; the model holds a sample list (nothing is written).

#include "app/AppModel.h"
#include "app/Engines.h"
#include "app/PaneServices.h"
#include "look/MaterialSymbols.h"
#include "look/UIType.h"
#include "support/ModelOverDesktop.h"
#include "support/OffscreenApplication.h"

#include <gtest/gtest.h>

namespace varnok::testing {

inline LaunchEntry entry(const std::string& title, std::optional<KeyCombo> key, TapKind tap = TapKind::single,
                         bool enabled = true, const std::string& app = "/Applications/Safari.app") {
    LaunchEntry e = LaunchEntry::make(title, app, std::nullopt);
    e.key = key;
    e.tap = tap;
    e.enabled = enabled;
    return e;
}

class LauncherFixture : public ::testing::Test, public ModelOverDesktop {
protected:
    LauncherFixture() : ModelOverDesktop("varnok-launcher"), model((ensureApplication(), make())) {
        KeyName::setLayout(&SimulatedDesktop::services.keyboardLayout);
    }
    ~LauncherFixture() override { KeyName::setLayout(nullptr); }
    PaneServices views() { return {model, *prefs, platform}; }
    AppModel& model;
};

} // namespace varnok::testing
