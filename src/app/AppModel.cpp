/*
 * Builds the application model out of its part-models and ties it to the services it is handed.
 * Key presses from the hot-key centre and the key tap both end in pressed(). The pause, a
 * recording, a change of accessibility trust and a switch of the front application can each lead
 * back to registerHotKeys(), so the registration follows that state. The tap interval and the
 * feature are loaded from the defaults and written back on assignment, except in a dry run. The
 * destructor flushes first, then undoes the wiring.
 */
#include "app/AppModel.h"

#include "app/AppInfo.h"
#include "app/Prefs.h"
#include "base/Json.h"
#include "macro/MacroRunLog.h"
#include "base/L10n.h"
#include "base/NotificationCenter.h"
#include "claude/ClaudeCommand.h"
#include "keyboard/Accessibility.h"
#include "keyboard/DemoSample.h"
#include "keyboard/HotKeyCenter.h"
#include "keyboard/KeyTap.h"
#include "macro/MacroURL.h"
#include "macro/MacrosFile.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/HostInfo.h"
#include "platform/Sound.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"

#include <stdexcept>

namespace varnok {

namespace {

constexpr const char* kTapIntervalKey = "tapInterval";
constexpr const char* kFeatureKey = "feature";

const platform::Platform& requirePlatform(const AppModel::Services& s) {
    // The platform pointer is tested before its members are read. The platform's env, files, host
    // and hotKeys are not required here, so code using them has to test for null.
    if (!s.platform || !s.platform->scheduler || !s.platform->defaults || !s.platform->workspace ||
        !s.platform->permissions || !s.platform->apps || !s.store || !s.notifications || !s.switches ||
        !s.keyTap || !s.hotKeys || !s.launcher || !s.steps)
        throw std::invalid_argument("AppModel needs its services");
    return *s.platform;
}

// The integer read is the fallback when no double comes back, so a stored 1 becomes 1.0. The value
// is not checked against a range.
double storedTapInterval(const platform::UserDefaults& defaults) {
    if (auto d = defaults.doubleValue(kTapIntervalKey)) return *d;
    if (auto i = defaults.integer(kTapIntervalKey)) return static_cast<double>(*i);
    return AppModel::defaultTapInterval;
}

// A missing or unknown name gives the launcher. The text is what the feature cell stores through
// caseName, so renaming a case loses a choice saved under the old name.
Feature storedFeature(const platform::UserDefaults& defaults) {
    if (auto text = defaults.string(kFeatureKey))
        if (auto f = caseNamed<Feature>(*text)) return *f;
    return Feature::launcher;
}

bool demoActive(const platform::Platform& p) { return p.env && DemoSample::active(*p.env); }

} // namespace

namespace Notifier {
// The title is dropped; observers receive the body alone, under the key "body".
void post(NotificationCenter& center, const std::string& /*title*/, const std::string& body) {
    center.post(Notifications::launcherFailed, {{"body", body}});
}
} // namespace Notifier

// The part-models are bases and receive *this before the cells initialised below exist, so their
// constructors must not read those cells. The cell callbacks use s_ and platform_, so no cell may
// be assigned until those members are initialised.
AppModel::AppModel(Services services)
    : RulesModel(*this, requirePlatform(services), startingRules(services)),
      PaletteModel(*this, *services.platform, services.links.palettes),
      LauncherModel(*this, *services.platform, *services.launcher, *services.steps),
      MacroModel(*this, *services.platform, *services.store,
                 MacroModel::Links{services.switches, services.links.macroEngine, services.links.macroHistory,
                                   services.links.macroRecorder}),
      DraftsModel(*this, *services.platform, *services.store, claudeServices(services)),
      WindowModel(*this, *services.platform, services.links.windowDrag),
      PresentModel(*this, services.links.present),
      paused(false, Notify::everyAssignment, [this](const bool&, const bool& now) { pausedChanged(now); }),
      recording(false, Notify::everyAssignment,
                [this](const bool&, const bool& now) {
                    // This is the platform's optional hotKeys, not the required s_.hotKeys
                    // service. It learns of the recording before the keys are registered again.
                    if (s_.platform->hotKeys) s_.platform->hotKeys->giveWayToRecording(now);
                    registerHotKeys();
                }),
      notice(std::nullopt),
      loadError(std::nullopt),
      syncMode(services.store->mode()),
      axTrusted(Accessibility::trusted(*services.platform->permissions), Notify::onChange,
                [this](const bool&, const bool&) {
                    registerHotKeys();
                    applyWindowSettings();
                }),
      askSyncChoice(false),
      tapInterval(storedTapInterval(*services.platform->defaults), Notify::everyAssignment,
                  [this](const double&, const double& now) {
                      if (!dryRun_) platform_.defaults->set(kTapIntervalKey, now);
                  }),
      feature(storedFeature(*services.platform->defaults), Notify::everyAssignment,
              [this](const Feature&, const Feature& now) {
                  if (!dryRun_) platform_.defaults->set(kFeatureKey, std::string(caseName(now)));
              }),
      showOnboarding(false),
      currentPlace(services.store->currentPlace()),
      s_(services),
      platform_(*services.platform),
      scheduler_(*services.platform->scheduler),
      store_(*services.store),
      files_(ModelFileContext{*services.store, notice, dryRun_}) {
    registerFiles();
    makeRunLog();
    installClaudeLink();
    // One guarded handler serves both key sources, so a press takes the same path whichever of
    // them reports it.
    auto onPress = guard_.wrap([this](const KeyCombo& combo) { pressed(combo); });
    s_.hotKeys->onPress = onPress;
    s_.keyTap->onPress = onPress;
    frontObserver_ = platform_.workspace->observeFrontApplication(
        guard_.wrap([this](const platform::RunningApp&) { appActivated(); }));
}

AppModel::~AppModel() {
    // Flushing comes first, while the guard, the observer and the key handlers are still in place.
    flushMacrosCache();
    guard_.end();
    pollTimer_.cancel();
    if (frontObserver_) platform_.workspace->removeObserver(frontObserver_);
    // These objects are reached through pointers and may live on, so they must not keep a handler
    // that captures this model.
    s_.hotKeys->onPress = nullptr;
    s_.keyTap->onPress = nullptr;
}

// Checks the services itself because the order in which constructor arguments are evaluated is
// unspecified: the neighbouring requirePlatform call may come later.
std::vector<RemapRule> AppModel::startingRules(const Services& services) {
    const platform::Platform& platform = requirePlatform(services);
    if (demoActive(platform)) return DemoSample::rules();
    return cachedRules(*platform.defaults);
}

ClaudeServices AppModel::claudeServices(const Services& services) {
    const platform::Platform& p = *services.platform;
    ClaudeServices c;
    c.processes = services.processes;
    c.scheduler = p.scheduler;
    // The folder is asked of the store at each call, not fixed here.
    c.dataFolder = [store = services.store] { return macroDataFolder(*store); };
    c.home = p.files ? p.files->homeFolder() : std::filesystem::path();
    c.machine = p.host ? AppInfo::machineName(*p.host) : std::string();
    std::error_code ec;
    // The error_code form does not throw on a failed lookup; the failure is turned into "/tmp"
    // below.
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(ec);
    if (p.files) c.workFolder = ClaudeCommand::workFolder(p.files->runtimeFolder(), ec ? std::filesystem::path("/tmp") : temporary);
    c.machineCheck = MacroCheck::thisMachine(c.home.string());
    // Capturing p, itself a reference, binds to the platform object and not to a local, so the
    // lambda stays valid after the return. Platform and store must outlive it.
    c.diskContext = [&store = *services.store, &p] { return SettingCheck::Context::disk(store, p); };
    return c;
}

// No chooser and no choice both give nullopt, so the caller cannot tell them apart.
std::optional<RulesModel::PickedApp> AppModel::pickApplication(const std::string& prompt) {
    if (!s_.links.appChooser) return std::nullopt;
    auto chosen = s_.links.appChooser->chooseApplication(prompt);
    if (!chosen) return std::nullopt;
    return PickedApp{chosen->bundleID, chosen->name};
}

bool AppModel::trusted() const { return Accessibility::trusted(*platform_.permissions); }

std::optional<std::string> AppModel::frontBundleID() const { return platform_.workspace->frontmostBundleID(); }

// Uses the cached axTrusted, which is as fresh as its last assignment, for instance by
// refreshKM(). One enabled entry with after-steps is enough; a disabled entry with steps does not
// count.
bool AppModel::needsAccessibility() const {
    if (axTrusted.get()) return false;
    for (const auto& e : entries.get())
        if (e.enabled && !e.afterSteps.empty()) return true;
    return false;
}

void AppModel::setFailed(const std::string& text) { notice.set(Notice{text, true}); }

// The trigger pause and the switches take the new value before the keys are registered again, so
// registration runs with the new state in place.
void AppModel::pausedChanged(bool now) {
    if (s_.links.triggerPause) s_.links.triggerPause->setPaused(now);
    s_.switches->paused = now;
    registerHotKeys();
}

void AppModel::refreshKM() { axTrusted.set(trusted()); }

bool AppModel::windowFeatureActive() const { return s_.switches->active(Feature::window); }

// Registration is redone only if some entry excludes applications. One such entry, enabled or not,
// is enough, hence the return after the first.
void AppModel::appActivated() {
    for (const auto& e : entries.get())
        if (!e.excludedBundleIDs.empty()) {
            registerHotKeys();
            return;
        }
}

// --- the program's URLs ---

void AppModel::handle(const std::string& url) {
    const auto action = MacroURL::parse(url);
    if (!action) {
        setFailed(L("読めない URL です: %@", url));
        return;
    }
    // The draft side gets only those actions that handleMacroURL declines by returning false.
    if (!handleMacroURL(*action)) handleDraftURL(*action);
}

// --- the pause ---

std::string AppModel::pauseItemTitle(bool paused) { return paused ? L("再開") : L("一時停止"); }

// The scope matters only while paused; any scope other than all gets the narrower wording.
AppModel::ToastText AppModel::pauseToast(bool paused, PauseScope scope) {
    if (!paused) return {L("再開しました"), L("もとどおり動きます")};
    const std::string what = scope == PauseScope::all ? L("すべての機能") : L("ランチャーと自動の動き");
    return {L("一時停止しました"), L("%@を止めています", what)};
}

// Reads the pause cell at the time of the call, so paused must be set before announcing it.
void AppModel::announcePause() {
    if (!s_.prefs || !s_.prefs->pauseNotify.get() || !s_.links.toast) return;
    ToastText t = pauseToast(paused.get(), s_.switches->pauseScope());
    s_.links.toast->show(t.text, t.title);
}

} // namespace varnok
