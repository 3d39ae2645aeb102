/*
 * Decides whether the first-run sheet appears and turns its answer into stored settings. At launch
 * prepareFresh may set the feature switches, and initialChoice later reads those switches and the
 * remap rules to pre-tick the sheet. Both start and later write the shown flag and then lower the
 * sheet through the model's showOnboarding cell.
 */
#include "app/views/onboarding/Onboarding.h"

#include "app/AppCells.h"
#include "app/Prefs.h"
#include "base/L10n.h"
#include "keyboard/FeatureSwitch.h"
#include "platform/UserDefaults.h"

#include <algorithm>

namespace varnok::Onboarding {

std::vector<Feature> features() {
    std::vector<Feature> out;
    for (const auto& [f, name] : EnumCases<Feature>::cases)
        if (f != Feature::swap) out.push_back(f);
    return out;
}

std::set<Feature> freshOn() { return {Feature::swap, Feature::launcher, Feature::palette}; }

// A flag that was never written counts as not shown.
bool shouldShow(const platform::UserDefaults& defaults) { return defaults.boolValue(shownKey) != true; }

bool isFresh(const AppCells& model) { return model.entries->empty() && model.rulesOn() == 0; }

void prepareFresh(const AppCells& model, Prefs& prefs, platform::UserDefaults& defaults) {
    if (defaults.boolValue(shownKey) == true) return;
    if (defaults.boolValue(freshDecidedKey) == true) return;
    // Decided once: an install that already has entries or rules keeps its switches for good.
    defaults.set(freshDecidedKey, true);
    if (!isFresh(model)) return;
    const std::set<Feature> on = freshOn();
    // Writes the off state too, so a feature outside freshOn ends up switched off.
    for (const auto& [f, name] : EnumCases<Feature>::cases) prefs.setFeature(f, on.contains(f));
}

Choice initialChoice(const AppCells& model, const FeatureSwitch& switches) {
    Choice c;
    for (Feature f : features())
        if (switches.enabled(f)) c.selected.insert(f);
    c.hyper = HyperKey::current(model.rules.get());
    // No value means another key already does this job and is left alone; caps replaces none on a
    // fresh install.
    if (isFresh(model) && c.hyper == HyperKey(HyperKey::none)) c.hyper = HyperKey::caps;
    return c;
}

bool canStart(const Choice& c) { return !c.selected.empty() || c.hyper != HyperKey(HyperKey::none); }

void start(const Choice& c, const AppCells& model, Prefs& prefs, const FeatureSwitch& switches,
           platform::UserDefaults& defaults) {
    defaults.set(shownKey, true);
    for (Feature f : features()) {
        const bool ticked = c.selected.contains(f);
        if (ticked != switches.enabled(f)) prefs.setFeature(f, ticked);
    }
    std::vector<RemapRule> rules = HyperKey::apply(c.hyper, model.rules.get());
    if (rules != model.rules.get()) model.rules.set(rules);
    // Read again after the write above, so a swap rule that the hyper key just added counts.
    const auto& now = model.rules.get();
    const bool swapRule = std::any_of(now.begin(), now.end(), [](const RemapRule& r) {
        return r.enabled && r.section() == RemapSection::swap;
    });
    // Swap goes off only when the hyper choice is none and no enabled swap rule remains. None with
    // one enabled swap rule keeps it on, and so does a choice without a value.
    const bool swapWanted = !(c.hyper == HyperKey(HyperKey::none) && !swapRule);
    if (switches.enabled(Feature::swap) != swapWanted) prefs.setFeature(Feature::swap, swapWanted);
    model.showOnboarding.set(false);
}

void later(const AppCells& model, platform::UserDefaults& defaults) {
    defaults.set(shownKey, true);
    model.showOnboarding.set(false);
}

} // namespace varnok::Onboarding
