/*
 * Works out a plan from the rules, entries and conditions without touching the system, then
 * carries it out in a separate step. Carrying out goes hot keys first, then the tap, then the Caps
 * Lock mapping, which has to come last because it depends on whether the tap runs.
 */
#include "keyboard/RegistrationPlan.h"

#include "platform/AppID.h"
#include "keyboard/CapsMapping.h"
#include "keyboard/HotKeyCenter.h"
#include "keyboard/KeyTap.h"

#include <algorithm>

namespace varnok {

KeyConditions KeyConditions::from(const FeatureSwitch& switches, bool paused, bool recording, bool accessibility,
                                  std::optional<std::string> front) {
    KeyConditions c;
    c.disabled = switches.disabled();
    c.paused = paused;
    c.pauseScope = switches.pauseScope();
    c.recording = recording;
    c.accessibility = accessibility;
    c.front = std::move(front);
    return c;
}

bool RegistrationPlan::capsMapping(bool tapRunning, bool accessibility, const std::vector<RemapRule>& tapRules) {
    return tapRunning && accessibility && KeyTap::usesCaps(tapRules);
}

bool RegistrationPlan::capsMapping(bool tapRunning) const { return capsMapping(tapRunning, accessibility, tapRules); }

RegistrationPlan planRegistration(const std::vector<RemapRule>& rules, const std::vector<LaunchEntry>& entries,
                                  const KeyConditions& c) {
    RegistrationPlan plan;
    plan.accessibility = c.accessibility;
    // A pause with the launcher scope leaves the rules alone; only the scope all filters them.
    const bool pausedAll = c.paused && c.pauseScope == PauseScope::all;
    for (const auto& r : rules)
        if (!c.disabled.contains(r.feature()) && (!pausedAll || FeatureSwitch::keepsWhilePaused(r)))
            plan.tapRules.push_back(r);

    // Returning here leaves hotKeys without a value, so carryOut unregisters them all.
    if (c.paused || c.recording || c.disabled.contains(Feature::launcher)) {
        // The launcher's keys are away; the tap keeps the rules that still apply.
        if (!c.accessibility || c.recording) plan.tapRules.clear();
        // Recording empties both tapRules and tapFn, so tapRunning comes out false and carryOut
        // would switch the mapping off; this flag makes it leave the mapping untouched.
        plan.keepsCapsMapping = c.recording;
        return plan;
    }

    std::unordered_set<KeyCombo> combos;
    for (const auto& e : entries) {
        if (!e.enabled || !e.key) continue;
        if (c.front && platform::listsApp(e.excludedBundleIDs, *c.front))
            continue;
        combos.insert(*e.key);
    }
    std::unordered_set<KeyCombo> fn;
    for (const auto& k : combos)
        if (k.hasFn()) fn.insert(k);
    plan.reportsFailures = true;
    if (c.accessibility) {
        plan.tapFn = std::move(fn);
        plan.tapAll = combos;
    } else {
        plan.fnWithoutTap = std::move(fn);
        plan.tapRules.clear();
    }
    // Moved last, because fn was picked from combos and tapAll needs a copy. The fn combinations
    // stay among the hot keys too.
    plan.hotKeys = std::move(combos);
    return plan;
}

RegistrationOutcome carryOut(const RegistrationPlan& plan, HotKeyCenter& hotKeys, KeyTap& tap, CapsMapping* caps) {
    RegistrationOutcome out;
    // An empty set still goes to registerCombos; only a missing one means unregistering.
    if (plan.hotKeys) {
        out.refused = hotKeys.registerCombos(*plan.hotKeys);
        out.failed = out.refused;
    } else {
        hotKeys.unregisterAll();
    }
    const bool ok = tap.configure(plan.tapFn, plan.tapAll, plan.tapRules);
    out.tapNotCreated = !ok;
    if (!ok) out.failed.insert(plan.tapFn.begin(), plan.tapFn.end());
    out.failed.insert(plan.fnWithoutTap.begin(), plan.fnWithoutTap.end());
    out.tapRunning = ok && tap.hasTap() && (!plan.tapRules.empty() || !plan.tapFn.empty());
    if (caps && !plan.keepsCapsMapping) caps->set(plan.capsMapping(out.tapRunning), false);
    return out;
}

} // namespace varnok
