#pragma once
// The first-run flow without its view: the flag that it was shown, the switches of a fresh install,
// the features and permissions the sheet offers, and what its two buttons do.

#include "app/OnboardingPermissions.h"
#include "keyboard/HyperKey.h"
#include "keyboard/PermissionItem.h"
#include "settings/Feature.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace varnok {

struct AppCells;
class FeatureSwitch;
class Prefs;
namespace platform { class UserDefaults; }

namespace Onboarding {

inline constexpr const char* shownKey = "onboardingShown";
// Set the first time a launch decided about the fresh-install switches, so that they are applied
// once per Mac and never over the user's own later choices.
inline constexpr const char* freshDecidedKey = "onboardingFreshApplied";

// Every feature but swap, in declaration order.
std::vector<Feature> features();
// What a fresh install switches on.
std::set<Feature> freshOn();

bool shouldShow(const platform::UserDefaults& defaults);
// No launcher entry and no enabled remap rule.
bool isFresh(const AppCells& model);
// At launch, after the model has loaded.
void prepareFresh(const AppCells& model, Prefs& prefs, platform::UserDefaults& defaults);

// The sheet's choices: the ticked features and the hyper key (no value keeps the present one).
struct Choice {
    std::set<Feature> selected;
    std::optional<HyperKey> hyper;
    bool operator==(const Choice&) const = default;
};
Choice initialChoice(const AppCells& model, const FeatureSwitch& switches);
// "始める" is possible: a feature ticked, or any hyper choice but none.
bool canStart(const Choice& choice);

// "始める": the flag, the switches per ticked feature, the hyper key, swap following it, the sheet down.
void start(const Choice& choice, const AppCells& model, Prefs& prefs, const FeatureSwitch& switches,
           platform::UserDefaults& defaults);
// "あとで" and every other way of closing the sheet: the flag and the sheet down, nothing else.
void later(const AppCells& model, platform::UserDefaults& defaults);

} // namespace Onboarding
} // namespace varnok
