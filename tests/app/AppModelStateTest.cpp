/*
 * Checks the model's cells: what they start with, which effects an assignment runs, and how
 * pausing reaches the other parts. make() gives a model that has only read the defaults, while
 * loaded() gives one that has also loaded its files, so tests of starting values use the first and
 * tests of effects mostly the second. Effects are seen from outside, through counters in the fakes
 * or keys that reappear in the defaults.
 */
#include "support/AppModelFixture.h"

#include "base/Json.h"
#include "base/L10n.h"

namespace varnok::testing {
namespace {

using StateTest = ModelFixture;

// Which cells run their effect on an equal value too, and which only on a change.
struct EffectCase {
    const char* name;
    // True when assigning the value the cell already holds must run the effect again; assigning
    // another value must run it in either case.
    bool onEqualValue;
    std::function<void(AppModel&)> assignSame;
    std::function<void(AppModel&)> assignOther;
    // Returns a running total, so only the difference between two calls means anything.
    std::function<int(StateTest&)> effects;   // grows each time the effect runs
};

TEST_F(StateTest, EachCellRunsItsEffectOnEveryAssignmentOrOnlyOnAChange) {
    int stored = 0;   // user-defaults writes seen through removal of the key
    // Turns a write to the defaults into a count: a key that is found is counted and removed, so
    // it can be found again only after another write. If the first call leaves the total at 1 and
    // the cell then stores its value again, the next call returns 2. Both cells that use it share
    // the total, which does no harm as only growth is compared.
    auto storedAgain = [&stored](const char* key) {
        return [&stored, key](StateTest& t) {
            if (t.services.defaults.has(key)) {
                ++stored;
                t.services.defaults.remove(key);
            }
            return stored;
        };
    };
    const std::vector<EffectCase> cases = {
        {"paused", true, [](AppModel& m) { m.paused.set(m.paused.get()); }, [](AppModel& m) { m.paused.set(!m.paused.get()); },
         [](StateTest& t) { return int(t.triggerPause.seen.size()); }},
        {"recording", true, [](AppModel& m) { m.recording.set(false); }, [](AppModel& m) { m.recording.set(true); },
         [](StateTest& t) { return t.clipboard.updates; }},
        {"rules", true, [](AppModel& m) { m.rules.set(m.rules.get()); }, [](AppModel& m) { m.rules.set({}); },
         [](StateTest& t) { return t.clipboard.updates; }},
        {"tapInterval", true, [](AppModel& m) { m.tapInterval.set(m.tapInterval.get()); },
         [](AppModel& m) { m.tapInterval.set(0.3); }, storedAgain("tapInterval")},
        {"feature", true, [](AppModel& m) { m.feature.set(m.feature.get()); },
         [](AppModel& m) { m.feature.set(Feature::macro); }, storedAgain("feature")},
        {"axTrusted", false, [](AppModel& m) { m.axTrusted.set(m.axTrusted.get()); },
         [](AppModel& m) { m.axTrusted.set(!m.axTrusted.get()); }, [](StateTest& t) { return int(t.drag.configured.size()); }},
        {"windowSettings", false, [](AppModel& m) { m.windowSettings.set(m.windowSettings.get()); },
         [](AppModel& m) { m.windowSettings.modify([](WindowSettings& w) { w.snap = !w.snap; }); },
         [](StateTest& t) { return int(t.drag.configured.size()); }},
        {"presentSettings", false, [](AppModel& m) { m.presentSettings.set(m.presentSettings.get()); },
         [](AppModel& m) { m.presentSettings.modify([](PresentSettings& p) { p.cursor.enabled = !p.cursor.enabled; }); },
         [](StateTest& t) { return t.present.applied; }},
    };
    // One model serves all the cases and is not reset between them: the changed pause and
    // recording flags stay as they are for the cases that follow.
    AppModel& m = loaded();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int before = c.effects(*this);
        c.assignSame(m);
        EXPECT_EQ(c.effects(*this) > before, c.onEqualValue);
        // Read anew, so the growth an equal assignment caused is not credited to the assignment of
        // another value.
        before = c.effects(*this);
        c.assignOther(m);
        EXPECT_GT(c.effects(*this), before);
    }
}

TEST_F(StateTest, CreationReadsTheDefaultsAndRunsNoEffect) {
    services.defaults.set("tapInterval", 0.6);
    services.defaults.set("feature", std::string("clipboard"));
    // The effects would store values and register keys, so running them during creation would act
    // on a model that has not loaded its files yet.
    AppModel& m = make();
    EXPECT_EQ(m.tapInterval.get(), 0.6);
    EXPECT_EQ(m.feature.get(), Feature::clipboard);
    EXPECT_EQ(clipboard.updates, 0);
    // The model has rules at this point, but they are not stored merely because it was created.
    EXPECT_FALSE(services.defaults.has("remapRules"));
    EXPECT_EQ(hotKeys->registered().size(), 0u);
}

TEST_F(StateTest, StoredValuesThatNameNothingFallBack) {
    // Two ways to be unusable: text where a number belongs, and a name that is no feature. Each
    // falls back on its own default, 0.45 and the launcher.
    services.defaults.set("tapInterval", std::string("fast"));
    services.defaults.set("feature", std::string("Swap"));
    AppModel& m = make();
    EXPECT_EQ(m.tapInterval.get(), 0.45);
    EXPECT_EQ(m.feature.get(), Feature::launcher);
}

TEST_F(StateTest, LegacySettingsBuildTheFirstRulesWhenTheCacheDoesNotDecode) {
    services.defaults.setData("remapRules", "not json");
    services.defaults.set("remap.cmdAloneIME", true);
    // The more specific key wins: leftCmdEisu stays off although cmdAloneIME is on, while
    // rightCmdKana, which has no key here, comes out on.
    services.defaults.set("remap.leftCmdEisu", false);
    AppModel& m = make();
    const auto expected = RemapRule::defaults(
        {{"capsHyper", false}, {"shiftCapsPageDown", false}, {"rightShiftClick", false}, {"leftCmdEisu", false}, {"rightCmdKana", true}});
    // The sizes must match before the loop indexes both lists, so a mismatch ends the test here.
    ASSERT_EQ(m.rules.get().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(m.rules.get()[i].enabled, expected[i].enabled) << i;
}

TEST_F(StateTest, CachedRulesAreTakenAsTheyAre) {
    std::vector<RemapRule> cached{keyRule(0, 11)};
    services.defaults.setData("remapRules", writeJson(cached).dump());
    // The whole list must equal the single cached rule: no default rules are added to it.
    EXPECT_EQ(make().rules.get(), cached);
}

TEST_F(StateTest, NeedsAccessibilityOnlyForEnabledEntriesWithStepsAndWithoutPermission) {
    // Refused before the model is made, so that it starts without the permission.
    desktop.permissions.set(platform::Permission::accessibility, false);
    AppModel& m = make();
    LaunchEntry withSteps = entry("Notes");
    withSteps.afterSteps.push_back(AfterStep{});
    withSteps.enabled = false;
    // Neither entry needs the permission: the first has steps but is disabled, the second has no
    // steps.
    m.entries.set({withSteps, entry("Mail")});
    EXPECT_FALSE(m.needsAccessibility());
    withSteps.enabled = true;
    m.entries.set({withSteps});
    EXPECT_TRUE(m.needsAccessibility());
    m.axTrusted.set(true);
    EXPECT_FALSE(m.needsAccessibility());
}

TEST_F(StateTest, ThePauseReachesTheEngineAndItsScopeDecidesWhichRulesStay) {
    RemapRule swap = keyRule(0, 11);
    RemapRule pauseKey = keyRule(1, 0);
    pauseKey.target = RemapTarget::make(RemapTargetKind::system);
    // The rule that toggles the pause is the one that must survive a pause of everything, or its
    // key could not end that pause.
    pauseKey.target.system = SystemAction::togglePause;
    AppModel& m = loaded();
    m.rules.set({swap, pauseKey});
    struct Case {
        PauseScope scope;
        std::size_t rulesWhilePaused;
    };
    // With the launcher scope both rules stay in the tap, so 2; with the scope of all only
    // pauseKey stays, so 1. Ending the pause brings back 2 each time.
    for (const Case c : {Case{PauseScope::launcher, 2}, Case{PauseScope::all, 1}}) {
        switches->setPauseScope(c.scope);
        m.paused.set(true);
        EXPECT_TRUE(switches->paused);
        EXPECT_EQ(tap->ruleCount(), c.rulesWhilePaused) << caseName(c.scope);
        EXPECT_TRUE(hotKeys->registered().empty());
        m.paused.set(false);
        EXPECT_FALSE(switches->paused);
        EXPECT_EQ(tap->ruleCount(), 2u);
    }
    // Two rounds of pausing and resuming, each passed on once and in order.
    EXPECT_EQ(triggerPause.seen, (std::vector<bool>{true, false, true, false}));
}

TEST_F(StateTest, PauseItemTitleAndToastFollowTheFlagAndTheScope) {
    // The title names what choosing the item will do, not the present state: while paused it
    // offers to resume.
    EXPECT_EQ(AppModel::pauseItemTitle(true), "再開");
    EXPECT_EQ(AppModel::pauseItemTitle(false), "一時停止");
    AppModel& m = make();
    switches->setPauseScope(PauseScope::all);
    m.paused.set(true);
    m.announcePause();
    // The scope changes during the pause, and the second toast must follow it: the text is chosen
    // at each call, not when the pause began.
    switches->setPauseScope(PauseScope::launcher);
    m.announcePause();
    m.paused.set(false);
    m.announcePause();
    // With the notification off the fourth call shows nothing, so four calls leave three toasts.
    prefs->pauseNotify.set(false);
    m.announcePause();
    using Shown = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(toast.shown, (Shown{{"一時停止しました", "すべての機能を止めています"},
                                  {"一時停止しました", "ランチャーと自動の動きを止めています"},
                                  {"再開しました", "もとどおり動きます"}}));
}

} // namespace
} // namespace varnok::testing
