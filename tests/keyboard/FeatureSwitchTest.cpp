/*
 * Exercises the feature switches, the pause and the retention settings on virtual defaults and a
 * virtual environment, then the permission items on virtual permissions and a virtual workspace. A
 * switch test usually stores raw values, builds a FeatureSwitch with make() and reads them back
 * through enabled(), active() or the setting getters. The set of disabled features has to be
 * stored before the first read, because it is kept in memory from then on. Change notifications
 * travel through a center on the virtual clock and are counted with delivered().
 */
#include "keyboard/Accessibility.h"
#include "keyboard/FeatureSwitch.h"
#include "keyboard/PermissionItem.h"

#include "base/NotificationCenter.h"
#include "base/VirtualClock.h"
#include "platform/virtual/VirtualBundleInfo.h"
#include "platform/virtual/VirtualEnvironment.h"
#include "platform/virtual/VirtualPermissions.h"
#include "platform/virtual/VirtualUserDefaults.h"
#include "platform/virtual/VirtualWorkspace.h"
#include "remap/RemapRule.h"

#include <gtest/gtest.h>

namespace varnok {
namespace {

using platform::Permission;

// Declaration order matters here: the defaults are built from the bundle and the center from the
// clock, so each must come after what it uses. The observer captures this and counts into changes.
class FeatureSwitchTest : public ::testing::Test {
protected:
    FeatureSwitchTest() {
        sub = center.addObserver(FeatureSwitch::changed, [this](const auto&) { ++changes; });
    }
    // The switch gets pointers to the fixture's own objects, so a test can alter the defaults or
    // the environment after construction and see whether the switch notices.
    FeatureSwitch make() { return FeatureSwitch(&defaults, &env, &center); }
    // Runs the pending work on the clock before reading the counter. The result is a running total
    // for the whole test, not the number since the last call.
    int delivered() {
        clock.runPending();
        return changes;
    }

    VirtualClock clock;
    platform::VirtualBundleInfo bundle;
    platform::VirtualUserDefaults defaults{bundle};
    platform::VirtualEnvironment env;
    NotificationCenter center{clock};
    Subscription sub;
    int changes = 0;
};

TEST_F(FeatureSwitchTest, NothingStoredMeansEverythingOn) {
    FeatureSwitch fs = make();
    for (Feature f : allCases<Feature>()) {
        EXPECT_TRUE(fs.enabled(f)) << caseName(f);
        EXPECT_TRUE(fs.active(f)) << caseName(f);
    }
    // With nothing stored, the scope falls back to launcher and both retention periods to 30 days.
    EXPECT_EQ(fs.pauseScope(), PauseScope::launcher);
    EXPECT_EQ(fs.runLogDays(), 30);
    EXPECT_EQ(fs.trashDays(), 30);
}

TEST_F(FeatureSwitchTest, UnknownStoredNamesAreDroppedAtTheNextSwitch) {
    defaults.set(FeatureSwitch::disabledKey, std::vector<std::string>{"macro", "teleport"});
    FeatureSwitch fs = make();
    // The name teleport matches no feature and is left out of the set in memory, so the list
    // written by the next set() no longer holds it.
    EXPECT_EQ(fs.disabled(), std::set<Feature>{Feature::macro});

    fs.set(Feature::window, false);
    // Switching window off turns the stored {macro, teleport} into {macro, window}; switching
    // macro back on leaves {window}. Each of the two set() calls sends one notification.
    EXPECT_EQ(defaults.stringArray(FeatureSwitch::disabledKey), (std::vector<std::string>{"macro", "window"}));
    fs.set(Feature::macro, true);
    EXPECT_EQ(defaults.stringArray(FeatureSwitch::disabledKey), std::vector<std::string>{"window"});
    EXPECT_EQ(delivered(), 2);
}

TEST_F(FeatureSwitchTest, StoredSetIsReadOnlyOnce) {
    FeatureSwitch fs = make();
    // This first read fixes the set in memory. The list stored on the next line goes around the
    // switch and is not picked up, so changes to a live switch have to go through set().
    EXPECT_TRUE(fs.enabled(Feature::palette));
    defaults.set(FeatureSwitch::disabledKey, std::vector<std::string>{"palette"});
    EXPECT_TRUE(fs.enabled(Feature::palette));
}

TEST_F(FeatureSwitchTest, WrongTypeReadsAsNothingStored) {
    // A string in place of a list and a number in place of a name both read as if the key were
    // absent, giving the defaults instead of an error.
    defaults.set(FeatureSwitch::disabledKey, std::string("macro"));
    defaults.set(FeatureSwitch::pauseScopeKey, 1);
    FeatureSwitch fs = make();
    EXPECT_TRUE(fs.disabled().empty());
    EXPECT_EQ(fs.pauseScope(), PauseScope::launcher);
}

TEST_F(FeatureSwitchTest, ActiveFollowsThePauseAndItsScope) {
    struct Case {
        bool paused;
        PauseScope scope;
        Feature feature;
        bool active;
    };
    // The first row shows that the scope has no effect without a pause. With scope launcher the
    // pause stops the launcher but leaves remap and window running; with scope all it stops remap
    // and clipboard as well.
    const Case cases[] = {
        {false, PauseScope::all, Feature::launcher, true},
        {true, PauseScope::launcher, Feature::launcher, false},
        {true, PauseScope::launcher, Feature::remap, true},
        {true, PauseScope::launcher, Feature::window, true},
        {true, PauseScope::all, Feature::remap, false},
        {true, PauseScope::all, Feature::launcher, false},
        {true, PauseScope::all, Feature::clipboard, false},
    };
    FeatureSwitch fs = make();
    for (const Case& c : cases) {
        fs.paused = c.paused;
        fs.setPauseScopeInMemory(c.scope);
        EXPECT_EQ(fs.active(c.feature), c.active)
            << c.paused << " " << caseName(c.scope) << " " << caseName(c.feature);
        // enabled() answers for the switch alone, so it stays true even in the rows where the
        // pause makes active() false.
        EXPECT_TRUE(fs.enabled(c.feature));
    }
}

TEST_F(FeatureSwitchTest, SwitchedOffStaysInactiveAndPauseStillHolds) {
    FeatureSwitch fs = make();
    fs.set(Feature::present, false);
    EXPECT_FALSE(fs.active(Feature::present));
    fs.paused = true;
    EXPECT_FALSE(fs.active(Feature::present));

    fs.setPauseScope(PauseScope::all);
    fs.set(Feature::present, true);
    // The feature is switched on again, but the pause with scope all covers it too. Both
    // conditions must hold, so it becomes active only once paused is cleared below.
    EXPECT_FALSE(fs.active(Feature::present));
    fs.paused = false;
    EXPECT_TRUE(fs.active(Feature::present));
}

TEST_F(FeatureSwitchTest, PauseScopeIsStoredByName) {
    defaults.set(FeatureSwitch::pauseScopeKey, "all");
    FeatureSwitch fs = make();
    EXPECT_EQ(fs.pauseScope(), PauseScope::all);
    fs.setPauseScope(PauseScope::launcher);
    EXPECT_EQ(defaults.string(FeatureSwitch::pauseScopeKey), "launcher");
    EXPECT_EQ(delivered(), 1);

    // The in-memory setter neither writes the defaults nor notifies: the stored name stays
    // launcher and the count stays at 1.
    fs.setPauseScopeInMemory(PauseScope::all);
    EXPECT_EQ(defaults.string(FeatureSwitch::pauseScopeKey), "launcher");
    EXPECT_EQ(delivered(), 1);
}

TEST_F(FeatureSwitchTest, OnlyExactAllMeansAll) {
    // Names are matched with their case, so this one is unknown and the scope falls back to
    // launcher.
    defaults.set(FeatureSwitch::pauseScopeKey, "All");
    EXPECT_EQ(make().pauseScope(), PauseScope::launcher);
}

TEST_F(FeatureSwitchTest, SelfTestEnablesEverythingUnlessOverridden) {
    defaults.set(FeatureSwitch::disabledKey, std::vector<std::string>{"macro"});
    env.set("VARNOK_SELFTEST", "");
    FeatureSwitch fs = make();
    // While the self-test variable is present, the stored entry for macro is ignored.
    EXPECT_TRUE(fs.enabled(Feature::macro));

    // The override lists the features that are off, and it wins over the self-test rule: swap goes
    // off, while macro stays on although the defaults list it as disabled.
    fs.testOverride = std::set<Feature>{Feature::swap};
    EXPECT_FALSE(fs.enabled(Feature::swap));
    EXPECT_TRUE(fs.enabled(Feature::macro));

    // Switching with an override present changes the stored set, not the override.
    fs.set(Feature::clipboard, false);
    EXPECT_TRUE(fs.enabled(Feature::clipboard));
    // Removing the override and then the variable uncovers the stored set: macro from the start of
    // the test and clipboard from the set() call made under the override.
    fs.testOverride.reset();
    env.unset("VARNOK_SELFTEST");
    EXPECT_FALSE(fs.enabled(Feature::clipboard));
    EXPECT_FALSE(fs.enabled(Feature::macro));
}

TEST_F(FeatureSwitchTest, RetentionTakesOnlyTheOfferedChoices) {
    struct Case {
        const char* key;
        std::int64_t stored;
        int expected;
    };
    // Each key has its own list of choices: 365 is accepted for the run log but gives 30 for the
    // trash. A number that is not offered, such as 14, is replaced by the default and not rounded
    // to a neighbour such as 7.
    const Case cases[] = {
        {FeatureSwitch::runLogDaysKey, 14, 30},  {FeatureSwitch::runLogDaysKey, 365, 365},
        {FeatureSwitch::runLogDaysKey, 7, 7},    {FeatureSwitch::runLogDaysKey, 0, 30},
        {FeatureSwitch::trashDaysKey, 365, 30},  {FeatureSwitch::trashDaysKey, 90, 90},
    };
    FeatureSwitch fs = make();
    for (const Case& c : cases) {
        // The value changes under a switch that already exists, and the getters follow it. Unlike
        // the disabled set, the retention periods are not kept from an earlier read.
        defaults.set(c.key, c.stored);
        int got = std::string(c.key) == FeatureSwitch::runLogDaysKey ? fs.runLogDays() : fs.trashDays();
        EXPECT_EQ(got, c.expected) << c.key << "=" << c.stored;
    }
    // A string is not converted to a number, so the result is the default 30.
    defaults.set(FeatureSwitch::trashDaysKey, "7");
    EXPECT_EQ(fs.trashDays(), 30);
}

TEST_F(FeatureSwitchTest, RulesThatToggleThePauseKeepWorking) {
    auto system = [](SystemAction a) {
        RemapTarget t = RemapTarget::make(RemapTargetKind::system);
        t.system = a;
        return t;
    };
    // Takes both targets so that a row can put the toggle on either side. The hold target is
    // filled in for other triggers too, which lets the table check that it is ignored there.
    auto rule = [](RemapTrigger trigger, RemapTarget target, RemapTarget hold) {
        RemapRule r = RemapRule::make(true, 57, 0, trigger, std::move(target));
        r.holdTarget = std::move(hold);
        return r;
    };
    const RemapTarget key = RemapTarget::make(RemapTargetKind::key);
    struct Case {
        const char* name;
        RemapRule rule;
        bool keeps;
    };
    // A rule is kept during a pause if a target its trigger can fire toggles the pause; without
    // this, a key that started the pause could not end it. The hold target counts for tapHold
    // only, so a hold rule with the toggle in holdTarget is not kept. Another system action such
    // as mute is not enough.
    const Case cases[] = {
        {"press toggles", rule(RemapTrigger::press, system(SystemAction::togglePause), key), true},
        {"double toggles", rule(RemapTrigger::double_, system(SystemAction::togglePause), key), true},
        {"hold of tapHold toggles", rule(RemapTrigger::tapHold, key, system(SystemAction::togglePause)), true},
        {"tap and hold are keys", rule(RemapTrigger::tapHold, key, key), false},
        {"hold target ignored off tapHold", rule(RemapTrigger::hold, key, system(SystemAction::togglePause)), false},
        {"other system action", rule(RemapTrigger::press, system(SystemAction::mute), key), false},
    };
    for (const Case& c : cases) EXPECT_EQ(FeatureSwitch::keepsWhilePaused(c.rule), c.keeps) << c.name;
}

TEST_F(FeatureSwitchTest, SettingEnumsReadOnlyExactCaseNames) {
    EXPECT_EQ(caseNamed<PauseScope>("all"), PauseScope::all);
    EXPECT_EQ(caseNamed<PauseScope>("All"), std::nullopt);
    EXPECT_EQ(caseNamed<DockMode>("whileOpen"), DockMode::whileOpen);
    // auto is a C++ keyword, so the enumerator is called automatic while its case name is auto.
    // Looking up the enumerator's spelling finds nothing.
    EXPECT_EQ(caseNamed<KeyboardKind>("auto"), KeyboardKind::automatic);
    EXPECT_EQ(caseNamed<KeyboardKind>("automatic"), std::nullopt);
    EXPECT_EQ(label(PauseScope::all), "すべての機能");
    EXPECT_EQ(label(DockMode::never), "出さない");
}

TEST(PermissionItemTest, AutomationCannotBeAskedAbout) {
    platform::VirtualPermissions permissions;
    // An empty optional means that the state cannot be told, which differs from a refusal. Asking
    // returns false and records no request.
    EXPECT_EQ(granted(PermissionItem::automation, permissions), std::nullopt);
    EXPECT_FALSE(ask(PermissionItem::automation, permissions));
    EXPECT_TRUE(permissions.requests.empty());
}

TEST(PermissionItemTest, GrantedAsksTheSystemEachTime) {
    platform::VirtualPermissions permissions;
    permissions.set(Permission::screenRecording, false);
    // The optional is compared with false, so an empty result would fail here too. The second read
    // after the change shows that the first answer was not kept.
    EXPECT_EQ(granted(PermissionItem::screenCapture, permissions), false);
    permissions.set(Permission::screenRecording, true);
    EXPECT_EQ(granted(PermissionItem::screenCapture, permissions), true);

    permissions.set(Permission::accessibility, false);
    EXPECT_FALSE(ask(PermissionItem::accessibility, permissions));
    // Only ask() leaves a request; the two granted() calls above have added nothing to the list.
    EXPECT_EQ(permissions.requests, std::vector<Permission>{Permission::accessibility});
    EXPECT_FALSE(Accessibility::trusted(permissions));
}

TEST(PermissionItemTest, SettingsOpenAtTheAccessibilityList) {
    VirtualClock clock;
    platform::VirtualWorkspace workspace(clock, "jp.varnok.Varnok");
    Accessibility::openSettings(workspace);
    // Comparing the whole list also checks that the settings were opened exactly once.
    EXPECT_EQ(workspace.openedURLs,
              std::vector<std::string>{"x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"});
    EXPECT_EQ(settingsURL(PermissionItem::screenCapture),
              "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture");
    EXPECT_EQ(id(PermissionItem::screenCapture), "screenCapture");
    EXPECT_EQ(label(PermissionItem::accessibility), "アクセシビリティ");
}

} // namespace
} // namespace varnok
