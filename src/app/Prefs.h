#pragma once
// The application-wide settings of this Mac, as observable cells for the settings window, the
// sidebar and the keyboard drawings. Each is written to the user defaults the moment it is set, so
// nothing is saved at the end. The switched-off features and the pause scope belong to
// FeatureSwitch: here they are published mirrors that write back through it. Main thread.

#include "base/EnumCases.h"
#include "base/NotificationCenter.h"
#include "base/Published.h"
#include "keyboard/FeatureSwitch.h"
#include "settings/Feature.h"

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace varnok {

namespace platform { class UserDefaults; }

enum class Appearance { system, light, dark };

template <>
struct EnumCases<Appearance> {
    static constexpr std::array<std::pair<Appearance, std::string_view>, 3> cases{{
        {Appearance::system, "system"},
        {Appearance::light, "light"},
        {Appearance::dark, "dark"},
    }};
};

std::string label(Appearance appearance);
// The look the application is forced into; none follows the system.
constexpr std::optional<Appearance> forcedAppearance(Appearance a) {
    if (a == Appearance::system) return std::nullopt;
    return a;
}

class Prefs {
public:
    // The keys that FeatureSwitch does not declare.
    static constexpr const char* appearanceKey = "appearance";
    static constexpr const char* keyboardKindKey = "keyboardKind";

    // Reads every starting value now; writes and posts nothing. center may be null (nothing is posted).
    Prefs(platform::UserDefaults& defaults, FeatureSwitch& switches, NotificationCenter* center);
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    // Production wiring; until install() is called, preferences over nothing stored that store nothing.
    static Prefs& shared();
    static void install(Prefs* instance);   // nullptr goes back to the default

    // Every assignment runs its effect, an equal value too: the posts that the status item and the
    // Dock icon follow must come even when the value did not change.
    Published<Appearance> appearance;
    Published<std::set<Feature>> disabledFeatures;   // no effect: changed only through setFeature()
    Published<PauseScope> pauseScope;
    Published<bool> pauseNotify;
    Published<bool> showMenuBarIcon;
    Published<DockMode> dockMode;
    Published<int> runLogDays;
    Published<int> trashDays;
    Published<KeyboardKind> keyboardKind;

    // Stores the switch through FeatureSwitch (which posts its change), then republishes the set.
    void setFeature(Feature feature, bool on);

    // Applies the forced look to every window; the views install it. Called with each new appearance.
    void setApplyAppearance(std::function<void(std::optional<Appearance> forced)> apply) { applyAppearance_ = std::move(apply); }

private:
    Prefs(platform::UserDefaults* defaults, FeatureSwitch& switches, NotificationCenter* center);
    void postChanged();

    platform::UserDefaults* defaults_;   // null only for the uninstalled default
    FeatureSwitch& switches_;
    NotificationCenter* center_;
    std::function<void(std::optional<Appearance>)> applyAppearance_;
};

} // namespace varnok
