/*
 * Checks how the model hands window and presentation settings to the tools that carry them out,
 * and what it derives from them: clashes with BetterTouchTool, the number of presentation tools
 * switched on and the keys that start them. Fakes for the drag handling, the presentation tools
 * and the defaults record what arrives. Changes go through modify or set on the model's cells,
 * whose effects pass them on.
 */
#include "support/AppModelFixture.h"

namespace varnok::testing {
namespace {

using SettingsTest = ModelFixture;

struct BttCase {
    const char* name;
    bool move, resize;
    // Keys set to 1 for the case, after the test has set all eight to 0; a key that is present
    // with 0 must not count as a clash.
    std::vector<const char*> bttOn;
    // The expected order is fixed, move before resize, whatever the order in bttOn: shiftResize
    // comes first there, yet 移動 is the first conflict.
    std::vector<std::string> conflicts;
};

TEST_F(SettingsTest, BetterTouchToolClashesOnlyWithSwitchedOnFunctions) {
    installApp(AppModel::bttBundleID, "BetterTouchTool");
    desktop.workspace.launchNow(AppModel::bttBundleID, false);
    const BttCase cases[] = {
        {"our move is off", false, false, {"cmdMove"}, {}},
        {"both, in order", true, true, {"shiftResize", "altMove"}, {"移動", "大きさ"}},
        {"zero counts as off", true, true, {}, {}},
    };
    AppModel& m = make();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto btt = services.defaults.domain(AppModel::bttBundleID);
        for (const char* key : {"controlMove", "shiftMove", "cmdMove", "altMove", "controlResize", "shiftResize",
                                "cmdResize", "altResize"})
            btt->set(key, std::int64_t{0});
        for (const char* key : c.bttOn) btt->set(key, std::int64_t{1});
        m.windowSettings.modify([&](WindowSettings& w) {
            w.move = c.move;
            w.resize = c.resize;
        });
        EXPECT_EQ(m.bttConflicts(), c.conflicts);
    }
}

TEST_F(SettingsTest, NotRunningBetterTouchToolIsNotConsulted) {
    AppModel& m = make();
    // The key would clash with our move, but the application was never launched, so its settings
    // have no effect.
    services.defaults.domain(AppModel::bttBundleID)->set("cmdMove", std::int64_t{1});
    m.windowSettings.modify([](WindowSettings& w) { w.move = true; });
    EXPECT_TRUE(m.bttConflicts().empty());
}

TEST_F(SettingsTest, ASwitchedOffWindowFeatureGetsTheAllOffDefaults) {
    AppModel& m = loaded();
    // The fake now refuses the settings, which the model must report through windowTapFailed.
    drag.answer = false;
    m.windowSettings.modify([](WindowSettings& w) { w.move = true; });
    EXPECT_TRUE(m.windowTapFailed.get());
    switches->set(Feature::window, false);
    m.applyWindowSettings();
    // The model's own settings still have move on; only what is passed on falls back to the
    // defaults while the feature is off.
    EXPECT_EQ(drag.configured.back(), WindowSettings{});
    drag.answer = true;
    m.applyWindowSettings();
    EXPECT_FALSE(m.windowTapFailed.get());
}

TEST_F(SettingsTest, PresentCountsAndKeys) {
    AppModel& m = make();
    m.presentSettings.modify([](PresentSettings& p) { p.draw.enabled = p.whiteboard.enabled = p.timer.enabled = false; });
    EXPECT_EQ(m.presentOnCount(), 0);
    m.presentSettings.modify([](PresentSettings& p) { p.draw.enabled = p.whiteboard.enabled = p.timer.enabled = p.cursor.enabled = true; });
    EXPECT_EQ(m.presentOnCount(), 4);

    RemapRule timerKey = RemapRule::make(true, 0, 0, RemapTrigger::press, RemapTarget::make(RemapTargetKind::present));
    timerKey.target.present = PresentAction::timer;
    RemapRule stored = keyRule(1, 11);
    // The rule names the timer too, but its target is of another kind, so presentKeys has to check
    // the kind as well as the action.
    stored.target.present = PresentAction::timer;   // not a presentation target
    m.rules.set({stored, timerKey});
    EXPECT_EQ(m.presentKeys(PresentAction::timer), std::vector<RemapRule>{timerKey});
}

TEST_F(SettingsTest, ThePresentationToolsGetTheLiveSettingsTheModelHolds) {
    AppModel& m = loaded();
    EXPECT_EQ(present.live, PresentSettings{});
    m.presentSettings.modify([](PresentSettings& s) { s.timer.minutes = 3; });
    EXPECT_EQ(present.live.timer.minutes, 3);
    EXPECT_EQ(present.live, m.presentSettings.get());
}

TEST_F(SettingsTest, AnApplicationSwitchRegistersAgainOnlyWhenAnEntryExcludesApplications) {
    installApp("com.example.One", "One");
    installApp("com.example.Other", "Other");
    desktop.workspace.launchNow("com.example.Other", false);
    AppModel& m = loaded();
    LaunchEntry e = entry("One", KeyCombo{0, KeyCombo::hyper});
    m.setEntries({e}, "編集");
    // Taken after setEntries, which may update by itself, so that only the switch is measured.
    const int before = clipboard.updates;
    desktop.workspace.bringToFront("com.example.Other");
    // Runs whatever the switch posted, so an unchanged count does not merely mean that the work
    // was still waiting.
    clock.runPending();
    EXPECT_EQ(clipboard.updates, before);

    e.excludedBundleIDs = {"com.example.Other"};
    m.setEntries({e}, "編集");
    EXPECT_TRUE(hotKeys->registered().empty());
    desktop.workspace.bringToFront("com.apple.finder");
    clock.runPending();
    EXPECT_EQ(hotKeys->registered().size(), 1u);
}

} // namespace
} // namespace varnok::testing
