#pragma once
// The launcher page's views over the production core on the simulated desktop, under Qt's offscreen
// platform; the model holds a sample list (nothing is written).

#include "app/AppModel.h"
#include "app/Engines.h"
#include "launcher/views/LauncherServices.h"
#include "look/MaterialSymbols.h"
#include "look/UIType.h"
#include "support/ModelOverDesktop.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

namespace varnok::testing {

inline void ensureApplication() {
    if (QApplication::instance()) return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "launcher_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);   // never destroyed: at exit the font cache it would clear is gone
    UIType::installApplicationFont();
}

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
    LauncherServices views() { return {model, *prefs, platform}; }
    AppModel& model;
};

} // namespace varnok::testing
