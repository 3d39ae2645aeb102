#pragma once
// The one central model: every configuration list of the user with its file, the launcher keys, the
// settings place and the 3 s poll that follows other Macs' changes. Views read its published cells
// and change it through them and through its methods; each cell says beside it whether its effect
// runs on every assignment or only when the value differs.
//
// Main thread only. Services come in through the constructor; callbacks the model installs elsewhere
// hold it weakly and do nothing once it is gone.

#include "app/AppCells.h"
#include "store/CacheNote.h"
#include "store/ModelFiles.h"
#include "store/Notice.h"
#include "backup/SettingsBackup.h"
#include "base/Published.h"
#include "base/Scheduler.h"
#include "base/Subscription.h"
#include "base/UndoManager.h"
#include "base/WeakGuard.h"
#include "claude/DraftsModel.h"
#include "keyboard/FeatureSwitch.h"
#include "keyboard/RecordingClaims.h"
#include "launcher/LauncherModel.h"
#include "macro/MacroModel.h"
#include "links/ModelLinks.h"
#include "macro/MacroSamples.h"
#include "palette/PaletteModel.h"
#include "present/PresentAction.h"
#include "present/PresentModel.h"
#include "present/PresentSettings.h"
#include "remap/RemapRule.h"
#include "remap/RulesModel.h"
#include "settings/Feature.h"
#include "settings/KeyCombo.h"
#include "settings/LaunchEntry.h"
#include "store/Store.h"
#include "window/WindowAction.h"
#include "window/WindowModel.h"
#include "window/WindowSettings.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace varnok {

class CapsMapping;
class HotKeyCenter;
class KeyTap;
class Launcher;
class NotificationCenter;
class Prefs;
class StepRunner;
namespace platform { struct Platform; }

// Posts "launcherFailed" with {"body": body}; the title is not used by the observer.
namespace Notifier {
void post(NotificationCenter& center, const std::string& title, const std::string& body);
}

// The slices each hold a feature's lists and operations; the model composes them, and the views of a
// feature include only its slice.
class AppModel : public SettingsBackup::Host,
                 private RulesModel::Owner,
                 private PaletteModel::Owner,
                 private LauncherModel::Owner,
                 private MacroModel::Owner,
                 private DraftsModel::Owner,
                 private WindowModel::Owner,
                 public RulesModel,
                 public PaletteModel,
                 public LauncherModel,
                 public MacroModel,
                 public DraftsModel,
                 public WindowModel,
                 public PresentModel {
public:
    // Everything the model reaches. platform must hold scheduler, defaults, workspace, permissions,
    // apps, bundle and env; sound and systemTools may be null (no beep, Karabiner never seen).
    struct Services {
        const platform::Platform* platform = nullptr;
        Store* store = nullptr;
        NotificationCenter* notifications = nullptr;
        FeatureSwitch* switches = nullptr;
        Prefs* prefs = nullptr;            // optional: no pause toast without it
        KeyTap* keyTap = nullptr;
        HotKeyCenter* hotKeys = nullptr;
        CapsMapping* caps = nullptr;       // optional
        Launcher* launcher = nullptr;
        StepRunner* steps = nullptr;
        // Runs Claude Code; without it a request fails to start.
        platform::Processes* processes = nullptr;
        ModelLinks links;
    };

    static constexpr std::array<double, 5> tapIntervals = AppCells::tapIntervals;
    static constexpr double defaultTapInterval = 0.45;
    static constexpr double pollInterval = 3.0;

    // Reads only the user defaults and a few system states; runs no effect, writes nothing.
    explicit AppModel(Services services);
    ~AppModel() override;
    AppModel(const AppModel&) = delete;
    AppModel& operator=(const AppModel&) = delete;

    // --- published state ---------------------------------------------------------------------------

    // Every assignment, an equal value too: copied into the engine's and the triggers' pause, keys
    // registered again.
    Published<bool> paused;
    // Every assignment, an equal value too: keys registered again (none while recording).
    Published<bool> recording;
    Published<std::optional<Notice>> notice;                   // every assignment, no effect
    Published<std::optional<std::string>> loadError;           // every assignment, no effect
    Published<SyncMode> syncMode;                              // every assignment, no effect
    // Only when the value differs: keys registered again, window settings applied again.
    Published<bool> axTrusted;
    Published<bool> askSyncChoice;                             // every assignment, no effect
    // Every assignment: stored under "tapInterval".
    Published<double> tapInterval;
    // Every assignment: stored under "feature".
    Published<Feature> feature;
    // The window settings: the WindowModel slice; the presentation settings: the PresentModel slice.
    Published<bool> showOnboarding;                            // every assignment, no effect
    Published<SharedPlace> currentPlace;                       // every assignment, no effect
    // The recording controls' claims, which set recording.
    RecordingClaims recordingClaims{recording};

    // --- derived ------------------------------------------------------------------------------------

    // Without the Accessibility permission while an enabled entry has after-launch steps.
    bool needsAccessibility() const;
    // The main thread's clock and timers, for views that poll beside the model.
    Scheduler& scheduler() const { return scheduler_; }
    UndoManager& undoManager() override { return undo_; }
    bool dryRun() const override { return dryRun_; }

    // --- start-up and the poll ----------------------------------------------------------------------

    // Reads every configuration file, hands the lists to their machinery and starts the poll.
    void load();
    // The screenshot mode: no file is read or written and no key registered from now on.
    // library: the sample macros, their keys and drafts (empty for none).
    void loadSample(std::vector<LaunchEntry> sample, MacroSamples::Library library = {});
    // Reads the Accessibility permission again (the application became active, the guide's retry).
    void refreshKM();
    void startPolling();
    bool polling() const { return pollTimer_.active(); }

    // --- keys over the rules and the entries (their presses: the LauncherModel slice) ---------------

    void registerHotKeys() override;

    // --- Caps Lock ----------------------------------------------------------------------------------

    // A rule given to the key tap uses Caps Lock.
    bool usesCaps() const;
    // The mapping the keys ask for, from the rules last given to the tap; force re-applies it (wake).
    void applyCapsMapping(bool force);

    // --- the settings place -------------------------------------------------------------------------

    void setPlace(SharedPlace place, const std::optional<std::filesystem::path>& folder);
    void setSyncMode(SyncMode mode, bool force);
    void switchMode(SyncMode mode, bool keepLocal);
    void cancelPlaceChoice();

    // The remap rules: the RulesModel slice.

    // The macros, the library, the trash and the step trials: the MacroModel slice.

    // The program's URLs: runs a macro its URL names exactly, shows one, hands a request to Claude
    // Code, opens the drafts. Every problem becomes the notice.
    void handle(const std::string& url);

    // --- the settings backup ------------------------------------------------------------------------

    // Every list, the macro images and the window and presentation settings, dated now.
    SettingsBackup::Content backupContent() override;
    // In place of the current settings: the entries as one undo step; window settings with a
    // problem are left out. True when every list was written.
    bool applyBackup(const SettingsBackup::Content& content) override;
    void backupNotice(const std::string& text, bool failed) override { notice.set(Notice{text, failed}); }
    // The dialogues over this program's panels and alerts.
    void exportSettings();
    void importSettings();
    void revealSafetyFolder();

    // The macro and setting drafts and the Claude Code helper: the DraftsModel slice.

    // The key palettes: the PaletteModel slice.

    // Every configuration file of the model, in the order the poll reads them.
    const ModelFiles& files() const { return files_; }

    // --- the pause as the status menu and the toast show it ------------------------------------------

    static std::string pauseItemTitle(bool paused);
    struct ToastText {
        std::string title;
        std::string text;
        bool operator==(const ToastText&) const = default;
    };
    static ToastText pauseToast(bool paused, PauseScope scope);
    // Shows the pause toast for the current flag when the preference asks for it.
    void announcePause();

private:
    // Effects.
    void pausedChanged(bool now);

    // Reading and writing.
    void registerFiles();
    void checkConflicts(bool force);
    void pollTick();
    void firstStartModeGuard();
    void noticeDamagedDefaults();
    // The temporary files that saves cut short left behind, this program's own only.
    void clearCutWrites();
    // The cached rules, or the screenshot sample's.
    static std::vector<RemapRule> startingRules(const Services& services);
    // What every slice reaches here.
    bool keepsCacheNotes() const override;
    WeakGuard& modelGuard() override { return guard_; }
    Published<std::optional<Notice>>& noticeCell() override { return notice; }
    Published<Feature>& shownFeature() override { return feature; }
    // What the rules slice reaches here.
    void rulesRead() override { checkConflicts(true); }
    const std::vector<LaunchEntry>& launcherEntries() const override { return entries.get(); }
    const std::unordered_set<KeyCombo>& systemKeys() const override { return systemCombos.get(); }
    std::optional<PickedApp> pickApplication(const std::string& prompt) override;
    // What the palette slice reaches here.
    Published<std::vector<RemapRule>>& remapRules() override { return rules; }
    Published<std::optional<RemapRule>>& ruleUnderEdit() override { return editingRule; }
    Subscription observeMacros(std::function<void()> fn) override { return macros.observe(std::move(fn)); }
    void prereadFromCaches();
    void setFailed(const std::string& text);

    // Place moves.
    std::vector<std::string> placeDifferences() const;

    // Keys.
    void launchFailed(const std::string& text) override;
    // What the launcher slice reaches here.
    Published<bool>& pausedFlag() override { return paused; }
    Published<bool>& accessibilityTrusted() override { return axTrusted; }
    double tapSeconds() const override { return tapInterval.get(); }
    // What the window slice reaches here.
    bool windowFeatureActive() const override;
    std::optional<std::string> frontBundleID() const;
    bool trusted() const;
    void appActivated();

    Services s_;
    const platform::Platform& platform_;
    Scheduler& scheduler_;
    Store& store_;

    UndoManager undo_;
    bool dryRun_ = false;
    Timer pollTimer_;

    ModelFiles files_;

    std::vector<std::string> knownConflicts_;
    std::optional<std::string> conflictNoticeText_;
    struct PlaceBefore {
        SharedPlace place;
        std::optional<std::filesystem::path> folder;
    };
    std::optional<PlaceBefore> placeBeforeAsk_;

    // What the tap was last given, for Caps Lock after a wake.
    std::vector<RemapRule> tapRules_;
    bool tapRunning_ = false;

    std::uint64_t frontObserver_ = 0;

    static ClaudeServices claudeServices(const Services& services);
    // What the drafts slice reaches here.
    MacroModel& macroSlice() override { return *this; }
    // What the macros slice reaches here.
    PaletteModel& paletteSlice() override { return *this; }
    RulesModel& rulesSlice() override { return *this; }
    bool launcherFileReady() const override { return entriesFileReady(); }
    void replaceLauncherEntries(std::vector<LaunchEntry> list) override { replaceEntries(std::move(list)); }

    WeakGuard guard_;
};

} // namespace varnok
