/*
 * Answers whether a feature may act, from the stored set of switched-off features, the pause flag
 * and the pause's reach. Stored values are read on first use and then kept in memory; the setters
 * update that copy first, then the defaults, then post the change notification. active() builds on
 * enabled(), which asks effective() for the set that counts at the moment. The day limits are read
 * afresh on every call.
 */
#include "keyboard/FeatureSwitch.h"

#include "base/L10n.h"
#include "base/NotificationCenter.h"
#include "platform/Environment.h"
#include "platform/UserDefaults.h"
#include "remap/RemapRule.h"

#include <algorithm>

namespace varnok {

std::string label(PauseScope scope) {
    switch (scope) {
    case PauseScope::launcher: return L("ランチャーと自動の動き");
    case PauseScope::all: return L("すべての機能");
    }
    return {};
}

std::string note(PauseScope scope) {
    switch (scope) {
    case PauseScope::launcher:
        return L("キーでアプリを開くのと、時刻・フォルダ・略語で動くマクロを止めます。キーの割り当ては続けます");
    case PauseScope::all: return L("一時停止のキーのほかは、キーの割り当て・ウインドウ・プレゼンも止めます");
    }
    return {};
}

std::string label(DockMode mode) {
    switch (mode) {
    case DockMode::always: return L("いつも出す");
    case DockMode::whileOpen: return L("窓を開いているあいだだけ");
    case DockMode::never: return L("出さない");
    }
    return {};
}

namespace {
// A function-local static is initialized on first use, so install() and shared() work even during
// the start-up of other globals.
FeatureSwitch*& installed() {
    static FeatureSwitch* instance = nullptr;
    return instance;
}
} // namespace

FeatureSwitch::FeatureSwitch(platform::UserDefaults* defaults, const platform::Environment* env,
                             NotificationCenter* center)
    : defaults_(defaults), env_(env), center_(center) {}

FeatureSwitch& FeatureSwitch::shared() {
    if (FeatureSwitch* instance = installed()) return *instance;
    static FeatureSwitch fallback(nullptr, nullptr, nullptr);
    return fallback;
}

void FeatureSwitch::install(FeatureSwitch* instance) { installed() = instance; }

// Names that match no feature are dropped here, so the next set() writes the list back without
// them.
const std::set<Feature>& FeatureSwitch::cachedDisabled() const {
    if (!disabled_) {
        std::set<Feature> out;
        if (defaults_) {
            if (auto names = defaults_->stringArray(disabledKey)) {
                for (const std::string& name : *names)
                    if (auto f = caseNamed<Feature>(name)) out.insert(*f);
            }
        }
        disabled_ = std::move(out);
    }
    return *disabled_;
}

// Asked for every key the tap sees: no copies.
const std::set<Feature>& FeatureSwitch::effective() const {
    static const std::set<Feature> none;
    // The override comes first, so it also wins during a self-test, where stored choices are
    // otherwise ignored.
    if (testOverride) return *testOverride;
    if (env_ && env_->has("VARNOK_SELFTEST")) return none;
    return cachedDisabled();
}

std::set<Feature> FeatureSwitch::disabled() const { return effective(); }

bool FeatureSwitch::enabled(Feature feature) const { return !effective().contains(feature); }

// A switched-off feature is never active. While paused, the launcher stops under either scope;
// another feature goes on only when the scope is launcher.
bool FeatureSwitch::active(Feature feature) const {
    if (!enabled(feature)) return false;
    if (!paused) return true;
    if (feature == Feature::launcher) return false;
    return pauseScope() == PauseScope::launcher;
}

void FeatureSwitch::set(Feature feature, bool on) {
    // Fills the cache first: the lines below dereference disabled_, and the stored list must be
    // loaded or its other entries would be lost on writing.
    cachedDisabled();
    if (on) disabled_->erase(feature);
    else disabled_->insert(feature);
    if (defaults_) {
        std::vector<std::string> names;
        for (Feature f : *disabled_) names.emplace_back(caseName(f));
        // Sorted by name, so the stored list doesn't depend on the order of the set.
        std::sort(names.begin(), names.end());
        defaults_->set(disabledKey, names);
    }
    if (center_) center_->post(changed);
}

PauseScope FeatureSwitch::pauseScope() const {
    if (!scope_) {
        auto stored = defaults_ ? defaults_->string(pauseScopeKey) : std::nullopt;
        // Anything but "all", a missing value included, means the narrower launcher scope.
        scope_ = stored == "all" ? PauseScope::all : PauseScope::launcher;
    }
    return *scope_;
}

void FeatureSwitch::setPauseScopeInMemory(PauseScope scope) { scope_ = scope; }

void FeatureSwitch::setPauseScope(PauseScope scope) {
    scope_ = scope;
    if (defaults_) defaults_->set(pauseScopeKey, std::string(caseName(scope)));
    if (center_) center_->post(changed);
}

bool FeatureSwitch::keepsWhilePaused(const RemapRule& rule) {
    auto togglesPause = [](const RemapTarget& t) {
        return t.kind == RemapTargetKind::system && t.system == SystemAction::togglePause;
    };
    if (togglesPause(rule.target)) return true;
    // The hold target counts only for tapHold rules; under other triggers a pause toggle left
    // there doesn't keep the rule alive.
    return rule.trigger == RemapTrigger::tapHold && togglesPause(rule.holdTarget);
}

namespace {
template <std::size_t N>
int storedChoice(const platform::UserDefaults* defaults, const char* key, const std::array<int, N>& choices) {
    auto stored = defaults ? defaults->integer(key) : std::nullopt;
    // A number outside the choices is treated like a missing one. A stored 365 is kept for the run
    // log, but gives 30 for the trash, whose choices end at 90.
    if (stored && std::find(choices.begin(), choices.end(), *stored) != choices.end())
        return static_cast<int>(*stored);
    return 30;
}
} // namespace

int FeatureSwitch::runLogDays() const { return storedChoice(defaults_, runLogDaysKey, runLogDayChoices); }
int FeatureSwitch::trashDays() const { return storedChoice(defaults_, trashDaysKey, trashDayChoices); }

} // namespace varnok
