// The one registration plan: what the rules, entries, switches, pause, recorder and permission
// turn into.

#include "keyboard/RegistrationPlan.h"
#include "KeyTapHarness.h"

#include <gtest/gtest.h>

namespace varnok::testing {
namespace {

LaunchEntry entryOn(KeyCombo key, std::vector<std::string> excluded = {}) {
    LaunchEntry e;
    e.title = "x";
    e.key = key;
    e.excludedBundleIDs = std::move(excluded);
    return e;
}

TEST(RegistrationPlanTest, CapsLockConditions) {
    const std::vector<RemapRule> rules{rule("caps", RemapTrigger::hold, modsTarget(KeyCombo::hyper))};
    struct Row {
        const char* name;
        KeyConditions conditions;
        bool tapRunning;
        std::optional<bool> mapped;   // none: left as it is
    };
    // Each row starts from the default conditions and changes only what it is about, so the first
    // row also proves that the defaults allow the mapping.
    auto with = [](auto change) {
        KeyConditions c;
        change(c);
        return c;
    };
    const Row rows[] = {
        {"a running tap with the rule", {}, true, true},
        {"the tap could not be made", {}, false, false},
        {"no permission", with([](KeyConditions& c) { c.accessibility = false; }), true, false},
        {"paused: everything", with([](KeyConditions& c) { c.paused = true, c.pauseScope = PauseScope::all; }), true,
         false},
        {"paused: the launcher only", with([](KeyConditions& c) { c.paused = true; }), true, true},
        {"a recorder listens", with([](KeyConditions& c) { c.recording = true; }), true, std::nullopt},
        {"the rule's feature is off", with([](KeyConditions& c) { c.disabled = {Feature::swap, Feature::remap}; }),
         true, false},
    };
    for (const auto& r : rows) {
        const RegistrationPlan plan = planRegistration(rules, {}, r.conditions);
        // The plan is made without knowing whether the tap runs; that comes in only through
        // capsMapping. A row without an expected value must leave the loop here, since reading
        // r.mapped below needs a value.
        if (!r.mapped) {
            EXPECT_TRUE(plan.keepsCapsMapping) << r.name;
            continue;
        }
        EXPECT_FALSE(plan.keepsCapsMapping) << r.name;
        EXPECT_EQ(plan.capsMapping(r.tapRunning), *r.mapped) << r.name;
    }
}

TEST(RegistrationPlanTest, LauncherKeysGoToTheHotKeysAndTheTap) {
    const KeyCombo plain{KeyCode::a, KeyCombo::hyper};
    const KeyCombo withFn{KeyCode::f, KeyCombo::fn};
    const KeyCombo excluded{KeyCode::g, KeyCombo::hyper};
    const std::vector<LaunchEntry> entries{entryOn(plain), entryOn(withFn), entryOn(excluded, {"com.apple.Safari"})};
    KeyConditions c;
    // The entry on G excludes the application in front, so its key must be missing from hotKeys
    // and tapAll alike, while A and F stay.
    c.front = "com.apple.Safari";
    RegistrationPlan plan = planRegistration({}, entries, c);
    // hotKeys is optional, so it has to be known to hold a set before the next line reads it.
    ASSERT_TRUE(plan.hotKeys);
    EXPECT_EQ(*plan.hotKeys, (std::unordered_set<KeyCombo>{plain, withFn}));   // the center skips fn itself
    EXPECT_EQ(plan.tapFn, std::unordered_set<KeyCombo>{withFn});
    EXPECT_EQ(plan.tapAll, (std::unordered_set<KeyCombo>{plain, withFn}));
    EXPECT_TRUE(plan.reportsFailures);

    // Without the permission the plan gives the tap neither rules nor fn keys. The fn key is not
    // dropped silently: it moves to fnWithoutTap.
    c.accessibility = false;
    plan = planRegistration({rule("a", RemapTrigger::press, keyTarget("b"))}, entries, c);
    EXPECT_TRUE(plan.tapFn.empty());
    EXPECT_TRUE(plan.tapRules.empty());
    EXPECT_EQ(plan.fnWithoutTap, std::unordered_set<KeyCombo>{withFn});

    c.accessibility = true;
    c.paused = true;
    plan = planRegistration({rule("a", RemapTrigger::press, keyTarget("b"))}, entries, c);
    // A pause leaves hotKeys without a value, which is not the same as an empty set. The scope is
    // still the default one, so only the launcher's keys go; PauseScope::all is tried in the caps
    // lock table above.
    EXPECT_FALSE(plan.hotKeys);
    EXPECT_TRUE(plan.tapAll.empty());
    EXPECT_EQ(plan.tapRules.size(), 1u);   // the launcher's pause leaves the rules
    EXPECT_FALSE(plan.reportsFailures);
}

} // namespace
} // namespace varnok::testing
