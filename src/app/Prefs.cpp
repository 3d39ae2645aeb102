/*
 * Loads the preferences into observable cells and attaches to most of them an effect that stores
 * each new value. Starting values come from the user defaults or the feature switches; later
 * assignments go back to the defaults, or through the switches for the pause scope and disabled
 * features. Some effects also post a change or apply the look.
 */
#include "app/Prefs.h"

#include "base/L10n.h"
#include "platform/UserDefaults.h"

namespace varnok {

namespace {

// Returns a reference to the one static pointer, so install() can assign through the same function
// that shared() reads.
Prefs*& installed() {
    static Prefs* instance = nullptr;
    return instance;
}

// A stored value of another type, or a text that names no case exactly, reads as the default.
template <class E>
E storedCase(const platform::UserDefaults* defaults, std::string_view key, E fallback) {
    if (!defaults) return fallback;
    auto text = defaults->string(key);
    if (!text) return fallback;
    // With Appearance, a stored "dark" gives dark, while "Dark" gives the fallback, system.
    return caseNamed<E>(*text).value_or(fallback);
}

bool storedBool(const platform::UserDefaults* defaults, std::string_view key, bool fallback) {
    if (!defaults) return fallback;
    return defaults->boolValue(key).value_or(fallback);
}

} // namespace

std::string label(Appearance appearance) {
    switch (appearance) {
    case Appearance::system: return L("システムに合わせる");
    case Appearance::light: return L("ライト");
    case Appearance::dark: return L("ダーク");
    }
    return {};
}

Prefs::Prefs(platform::UserDefaults& defaults, FeatureSwitch& switches, NotificationCenter* center)
    : Prefs(&defaults, switches, center) {}

// The cells are declared before defaults_, switches_ and center_, so they are initialized first:
// starting values must come from the parameters, not the members. The effects may use the members
// because they run only on later assignments.
Prefs::Prefs(platform::UserDefaults* defaults, FeatureSwitch& switches, NotificationCenter* center)
    : appearance(storedCase(defaults, appearanceKey, Appearance::system), Notify::everyAssignment,
                 [this](const Appearance&, const Appearance& now) {
                     if (defaults_) defaults_->set(appearanceKey, std::string(caseName(now)));
                     // Nothing is applied until the views install the function; choosing system
                     // passes none, which lifts a forced look.
                     if (applyAppearance_) applyAppearance_(forcedAppearance(now));
                 }),
      disabledFeatures(switches.disabled(), Notify::everyAssignment),
      pauseScope(switches.pauseScope(), Notify::everyAssignment,
                 [this](const PauseScope&, const PauseScope& now) { switches_.setPauseScope(now); }),
      pauseNotify(storedBool(defaults, FeatureSwitch::pauseNotifyKey, true), Notify::everyAssignment,
                  [this](const bool&, const bool& now) {
                      if (defaults_) defaults_->set(FeatureSwitch::pauseNotifyKey, now);
                  }),
      showMenuBarIcon(storedBool(defaults, FeatureSwitch::menuBarIconKey, true), Notify::everyAssignment,
                      [this](const bool&, const bool& now) {
                          if (defaults_) defaults_->set(FeatureSwitch::menuBarIconKey, now);
                          // Posted after the write, so a listener that reads the defaults finds
                          // the new value.
                          postChanged();
                      }),
      dockMode(storedCase(defaults, FeatureSwitch::dockModeKey, DockMode::always), Notify::everyAssignment,
               [this](const DockMode&, const DockMode& now) {
                   if (defaults_) defaults_->set(FeatureSwitch::dockModeKey, std::string(caseName(now)));
                   postChanged();
               }),
      runLogDays(switches.runLogDays(), Notify::everyAssignment,
                 [this](const int&, const int& now) {
                     // The starting value is read through the switches, but changes go straight to
                     // the defaults under the switches' key.
                     if (defaults_) defaults_->set(FeatureSwitch::runLogDaysKey, now);
                 }),
      trashDays(switches.trashDays(), Notify::everyAssignment,
                [this](const int&, const int& now) {
                    if (defaults_) defaults_->set(FeatureSwitch::trashDaysKey, now);
                }),
      keyboardKind(storedCase(defaults, keyboardKindKey, KeyboardKind::automatic), Notify::everyAssignment,
                   [this](const KeyboardKind&, const KeyboardKind& now) {
                       if (defaults_) defaults_->set(keyboardKindKey, std::string(caseName(now)));
                   }),
      defaults_(defaults),
      switches_(switches),
      center_(center) {}

Prefs& Prefs::shared() {
    if (Prefs* instance = installed()) return *instance;
    // Built on first use and kept to the end. It has no defaults and no center, yet pause scope
    // and feature changes still reach the shared switches.
    static Prefs fallback(nullptr, FeatureSwitch::shared(), nullptr);
    return fallback;
}

void Prefs::install(Prefs* instance) { installed() = instance; }

void Prefs::setFeature(Feature feature, bool on) {
    switches_.set(feature, on);
    // Must follow the change above: the mirror copies the whole set from the switches, so it can't
    // drift from them.
    disabledFeatures.set(switches_.disabled());
}

void Prefs::postChanged() {
    if (center_) center_->post(FeatureSwitch::changed);
}

} // namespace varnok
