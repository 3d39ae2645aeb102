#pragma once
// The one place every feature asks whether it may act: which features the user switched off, the
// global pause and how far it reaches. Also the shared user-defaults key names and notifications.

#include "base/EnumCases.h"
#include "base/NotificationCenter.h"
#include "settings/Feature.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

struct RemapRule;

namespace platform {
class UserDefaults;
class Environment;
} // namespace platform

enum class PauseScope { launcher, all };
enum class DockMode { always, whileOpen, never };
enum class KeyboardKind { automatic, jis, us };   // stored as "auto", "jis", "us"

template <>
struct EnumCases<PauseScope> {
    static constexpr std::array<std::pair<PauseScope, std::string_view>, 2> cases{{
        {PauseScope::launcher, "launcher"},
        {PauseScope::all, "all"},
    }};
};
template <>
struct EnumCases<DockMode> {
    static constexpr std::array<std::pair<DockMode, std::string_view>, 3> cases{{
        {DockMode::always, "always"},
        {DockMode::whileOpen, "whileOpen"},
        {DockMode::never, "never"},
    }};
};
template <>
struct EnumCases<KeyboardKind> {
    static constexpr std::array<std::pair<KeyboardKind, std::string_view>, 3> cases{{
        {KeyboardKind::automatic, "auto"},
        {KeyboardKind::jis, "jis"},
        {KeyboardKind::us, "us"},
    }};
};

std::string label(PauseScope scope);
std::string note(PauseScope scope);
std::string label(DockMode mode);

class FeatureSwitch {
public:
    // User-defaults keys shared with the preferences and the settings tabs.
    static constexpr const char* disabledKey = "disabledFeatures";
    static constexpr const char* pauseScopeKey = "pauseScope";
    static constexpr const char* pauseNotifyKey = "pauseNotify";
    static constexpr const char* menuBarIconKey = "showMenuBarIcon";
    static constexpr const char* dockModeKey = "dockMode";
    static constexpr const char* runLogDaysKey = "runLogDays";
    static constexpr const char* trashDaysKey = "trashDays";

    // Posted with no object and no user info.
    static constexpr const char* changed = Notifications::featureSwitchChanged;
    static constexpr const char* togglePause = Notifications::togglePause;

    static constexpr std::array<int, 4> runLogDayChoices{7, 30, 90, 365};
    static constexpr std::array<int, 3> trashDayChoices{7, 30, 90};

    // Any service may be null: no defaults reads as nothing stored, no environment as an empty one,
    // no center posts nothing.
    FeatureSwitch(platform::UserDefaults* defaults, const platform::Environment* env,
                  NotificationCenter* center);

    // Production wiring; until install() is called a switch with no services (everything on).
    static FeatureSwitch& shared();
    static void install(FeatureSwitch* instance);   // nullptr goes back to the default

    std::set<Feature> disabled() const;
    bool enabled(Feature feature) const;
    bool active(Feature feature) const;

    void set(Feature feature, bool on);
    void setPauseScope(PauseScope scope);

    // Whether a rule must keep working while everything else is paused (it toggles the pause).
    static bool keepsWhilePaused(const RemapRule& rule);

    bool paused = false;   // memory only; the model copies its own flag here
    PauseScope pauseScope() const;
    void setPauseScopeInMemory(PauseScope scope);   // the self-test's direct write; stores nothing
    std::optional<std::set<Feature>> testOverride;

    int runLogDays() const;
    int trashDays() const;

private:
    const std::set<Feature>& cachedDisabled() const;
    const std::set<Feature>& effective() const;

    platform::UserDefaults* defaults_;
    const platform::Environment* env_;
    NotificationCenter* center_;
    mutable std::optional<std::set<Feature>> disabled_;
    mutable std::optional<PauseScope> scope_;
};

} // namespace varnok
