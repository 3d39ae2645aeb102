#pragma once
// The one central model: every configuration list of the user with its file, the launcher keys, the
// settings place and the 3 s poll that follows other Macs' changes. Views read its published cells
// and change it through them and through its methods; each cell says beside it whether its effect
// runs on every assignment or only when the value differs.
//
// Main thread only. Services come in through the constructor; callbacks the model installs elsewhere
// hold it weakly and do nothing once it is gone.

#include "app/BackgroundWrite.h"
#include "store/CacheNote.h"
#include "store/ModelFiles.h"
#include "store/Notice.h"
#include "backup/SettingsBackup.h"
#include "base/EncodedList.h"
#include "base/Published.h"
#include "base/Scheduler.h"
#include "base/Subscription.h"
#include "base/UndoManager.h"
#include "base/WeakGuard.h"
#include "claude/DraftsModel.h"
#include "keyboard/FeatureSwitch.h"
#include "keyboard/RecordingClaims.h"
#include "launcher/LauncherModel.h"
#include "links/ModelLinks.h"
#include "macro/Macro.h"
#include "macro/MacroCheck.h"
#include "macro/MacroSeries.h"
#include "macro/MacroSamples.h"
#include "macro/MacrosText.h"
#include "macro/MacroTrash.h"
#include "palette/PaletteModel.h"
#include "present/PresentAction.h"
#include "present/PresentSettings.h"
#include "remap/RemapRule.h"
#include "remap/RulesModel.h"
#include "settings/Feature.h"
#include "settings/KeyCombo.h"
#include "settings/LaunchEntry.h"
#include "store/Store.h"
#include "window/WindowAction.h"
#include "window/WindowSettings.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace varnok {

class CapsMapping;
class MacroRunLog;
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
                 private DraftsModel::Owner,
                 public RulesModel,
                 public PaletteModel,
                 public LauncherModel,
                 public DraftsModel {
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

    static constexpr std::array<double, 5> tapIntervals{0.3, 0.4, 0.45, 0.5, 0.6};
    static constexpr double defaultTapInterval = 0.45;
    static constexpr double pollInterval = 3.0;
    static constexpr const char* bttBundleID = "com.hegenberg.BetterTouchTool";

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
    // Only when the value differs: applied to the window drag and written to its file.
    Published<WindowSettings> windowSettings;
    Published<bool> windowTapFailed;                           // every assignment, no effect
    // Only when the value differs: made the live copy, applied to the tools, written to its file.
    Published<PresentSettings> presentSettings;
    Published<bool> showOnboarding;                            // every assignment, no effect
    Published<SharedPlace> currentPlace;                       // every assignment, no effect
    // Every assignment, an equal list too: an undo step unless it joins the last one, cached, handed
    // to the macro engine, written to its file 0.6 s after the last change.
    Published<MacroSeries> macros;
    Published<std::optional<Uuid>> macroSelection;             // every assignment, no effect
    // The macro draft under review; every assignment: a draft shown hides the trash.
    Published<std::optional<std::filesystem::path>> draftSelection;
    Published<bool> showMacroTrash;                            // every assignment, no effect
    // Newest first; every assignment: written to the shared trash file, merged with what other Macs
    // wrote there meanwhile.
    Published<std::vector<TrashedMacro>> macroTrash;
    // The text of the last link that showed the macro page for a macro or a request.
    Published<std::string> macroRequest;                       // every assignment, no effect
    // The step the macro engine runs now, none between runs; every assignment, no effect.
    Published<std::optional<Uuid>> runningStep;
    // The outcome of the last step trial, shown on that step's card; every assignment, no effect.
    struct StepResult {
        Uuid step;
        bool ok = false;
        std::string text;
        bool operator==(const StepResult&) const = default;
    };
    Published<std::optional<StepResult>> stepResult;
    // Raised after every trial, so that the views of the run log read it again; no effect.
    Published<int> runLogVersion;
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

    // --- launcher entries (the LauncherModel slice) and keys -----------------------------------------

    void registerHotKeys() override;
    // The press handler of the hot keys and of the key tap.
    void pressed(const KeyCombo& combo);
    std::vector<LaunchEntry> active(const KeyCombo& combo) const;
    void fire(const KeyCombo& combo, int count);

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

    // --- macros -------------------------------------------------------------------------------------

    static constexpr double macroUndoJoin = 1.0;
    static constexpr double macrosSaveDelay = 0.6;
    // Writes the list now; a pending delayed write is dropped.
    void persistMacros();
    // Every change still waiting for its write goes to disk now (the program quits).
    void flushWrites();
    bool macrosFileReady() const override { return macrosFile_->ready(); }
    bool macrosDirty() const { return macrosDirty_; }
    // The remap rules whose target runs the macro (hold targets are not looked at).
    std::vector<RemapRule> macroKeys(const Uuid& macro) const;
    void addMacro(const std::string& name);
    // Appends the macro as it is (callers renew what comes from outside), selects it and leaves the
    // draft and the trash.
    void addMacro(Macro macro);
    // Applies change to the macro with the id in a copy of the list and assigns it; false when no
    // macro has the id.
    bool updateMacro(const Uuid& id, const std::function<void(Macro&)>& change);
    // Switches the macro off on this Mac, or on again.
    void toggleOffHere(const Uuid& id);
    // The macro's top-level steps to the clipboard the user copies to.
    void copySteps(const Uuid& id);
    // The steps on that clipboard, with fresh ids, after the macro's last step.
    void pasteSteps(const Uuid& id);
    // A ".varnokmacro" file, picked in an open panel, as a new macro that starts by itself on no
    // Mac until the user switches its triggers on.
    void importMacroFile();
    // Records typing and application switches until the recorder's bar stops it; the steps go after
    // the macro's last step, or into a new macro when it was deleted meanwhile.
    void recordSteps(const Uuid& into);
    void duplicateMacro(const Uuid& id);
    // Tries the step alone (switched on) or with the rest of its list, out of the program's way:
    // hidden 0.4 s before the run, back 0.6 s after it with the result on the step's card.
    static constexpr double trialHideDelay = 0.4;
    static constexpr double trialShowDelay = 0.6;
    void tryStep(const Uuid& macro, const Uuid& step, const StepSlot& slot, bool toEnd);
    // Moves the macros at the offsets in front of the one at `to`, as a list view does.
    void moveMacros(const std::vector<std::size_t>& from, std::size_t to);
    // The program's URLs: runs a macro its URL names exactly, shows one, hands a request to Claude
    // Code, opens the drafts. Every problem becomes the notice.
    void handle(const std::string& url);
    MacroRunLog& runLog() { return *runLog_; }
    // What a run log calls after each append: runLogVersion moves, whatever started the run.
    std::function<void()> runLogged();
    // While set, changes of the list register no undo step (the trash's own steps).
    void setSuppressMacroUndo(bool on) { suppressMacroUndo_ = on; }

    // --- the macro trash ------------------------------------------------------------------------------

    // Moves the macro, with the rules and palette items that run it, into the trash; undo puts it
    // back at its place.
    void deleteMacro(const Uuid& id);
    // Puts a trashed macro back with its rules and items (none: at the end); undo deletes it again.
    void restoreMacro(const Uuid& id, std::optional<std::int64_t> at = std::nullopt);
    // For good: no undo.
    void removeFromMacroTrash(const Uuid& id);
    void emptyMacroTrash();
    // Reads the trash file again when its date changed (the poll does it too).
    void refreshMacroTrash();
    // The trash file's date as last read or written here.
    std::optional<TimePoint> macroTrashModified() const { return trashFile_->lastModified(); }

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

    // --- window and presentation settings -----------------------------------------------------------

    void applyWindowSettings();
    std::vector<std::string> bttConflicts() const;
    int presentOnCount() const;
    std::vector<RemapRule> presentKeys(PresentAction action) const;
    bool windowFileReady() const { return windowFile_->ready(); }
    bool presentFileReady() const { return presentFile_->ready(); }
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
    static constexpr const char* macrosCacheKey = "macros";

    struct PendingPress {
        KeyCombo combo;
        int count = 0;
        Timer work;
    };

    // Effects.
    void pausedChanged(bool now);
    void windowSettingsChanged();
    void presentSettingsChanged();
    void macrosChanged(const MacroSeries& old, const MacroSeries& now);
    // editedAt: the one macro an update changed in a copy of the list held; only it is compared.
    void registerMacroUndo(std::shared_ptr<const MacroSeries> previous, std::optional<std::size_t> editedAt);
    // The "macros" cache follows the list on the cache's queue, once a turn; what is still owed goes
    // in at once when the model goes or the program quits.
    void cacheMacrosInBackground();
    void flushMacrosCache();
    void storeMacrosCache(std::uint64_t at, std::optional<Json> stored);
    bool keepsMacroHistory() const;
    // What a write of the list to file does for the history once written; none where none is kept.
    std::function<void(const MacroSeries&)> historyAfterWrite(const std::filesystem::path& file);
    void writeMacrosInBackground();
    void registerMacrosFile();
    void makeRunLog();
    static MacroSeries cachedMacros(const platform::Platform& platform);
    void registerTrashFile();
    std::vector<std::string> trashUnread(const std::filesystem::path& file) const;

    // Reading and writing.
    void registerFiles();
    void checkConflicts(bool force);
    void pollTick();
    void firstStartModeGuard();
    void noticeDamagedDefaults();
    // The cached rules, or the screenshot sample's.
    static std::vector<RemapRule> startingRules(const Services& services);
    bool keepsCacheNotes() const override;
    // What the rules slice reaches here.
    WeakGuard& rulesGuard() override { return guard_; }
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
    WeakGuard& launcherGuard() override { return guard_; }
    Published<bool>& pausedFlag() override { return paused; }
    Published<bool>& accessibilityTrusted() override { return axTrusted; }
    Published<std::optional<Notice>>& noticeCell() override { return notice; }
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
    std::optional<PendingPress> pending_;

    ModelFiles files_;
    // Each cached list's note that the cache is its file's content, so that a start reads the
    // file only when it changed.
    CacheNote macrosNote_{*platform_.defaults, "macrosSource", macrosCacheKey};
    // The stored cache is the list held: it came from there at start (or the file agrees with the
    // empty list that stands in for a cache that did not read), and every change was stored.
    bool macrosCacheCurrent_ = true;
    ModelFile<WindowSettings>* windowFile_ = nullptr;
    ModelFile<PresentSettings>* presentFile_ = nullptr;
    ModelFile<MacroSeries>* macrosFile_ = nullptr;
    ModelFile<std::vector<TrashedMacro>>* trashFile_ = nullptr;
    // The trash entries that did not read, by file, as they stand: written back after the others.
    std::map<std::filesystem::path, std::vector<std::string>> trashUnread_;

    TimePoint macroUndoAt_ = -1e300;
    bool suppressMacroUndo_ = false;
    std::optional<std::size_t> macroEditedAt_;
    std::size_t macroEditHint_ = 0;   // where updateMacro last found its macro
    bool macrosDirty_ = false;
    bool historySeeded_ = false;
    Timer macrosSaveWork_;
    std::unique_ptr<BackgroundWrite<MacroSeries>> macrosWriter_;
    // The "macros" cache is written on every keystroke in the editor: only the changed macro is
    // encoded again, on the cache's queue, which the lock keeps to one encoding at a time.
    struct MacrosCache {
        std::mutex lock;
        EncodedList<Macro> list{macroCompactText};
        std::uint64_t encodedAt = 0;   // the newest change encoded, by the queue or a flush
    };
    std::shared_ptr<MacrosCache> macrosCache_ = std::make_shared<MacrosCache>();
    // The queue's newest encoding, which a flush takes rather than encoding the same list again.
    struct MacrosCacheJob {
        std::uint64_t at = 0;
        std::shared_ptr<std::optional<Json>> result;
    };
    MacrosCacheJob macrosCacheJob_;
    // The list as published, kept beside it so that an undo step shares it rather than copies it.
    std::shared_ptr<const MacroSeries> macrosHeld_;
    std::uint64_t macrosChanges_ = 0;       // changes of the list this run
    std::uint64_t macrosCachedAt_ = 0;      // the change the stored cache holds
    bool macrosCachePosted_ = false;
    // The note that waits for the cache of change `at` to be stored: a start or a write does not
    // wait for the encoding of the whole list.
    struct OwedNote {
        std::filesystem::path file;
        std::optional<TimePoint> modified;
        std::uint64_t at = 0;
    };
    std::optional<OwedNote> macrosNoteOwed_;
    std::unique_ptr<MacroRunLog> runLog_;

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
    WeakGuard& draftsGuard() override { return guard_; }
    Published<Feature>& shownFeature() override { return feature; }
    Published<MacroSeries>& macroList() override { return macros; }
    Published<std::optional<Uuid>>& selectedMacro() override { return macroSelection; }
    Published<std::optional<std::filesystem::path>>& selectedDraft() override { return draftSelection; }
    PaletteModel& paletteSlice() override { return *this; }
    RulesModel& rulesSlice() override { return *this; }
    bool launcherFileReady() const override { return entriesFileReady(); }
    void replaceLauncherEntries(std::vector<LaunchEntry> list) override { replaceEntries(std::move(list)); }

    WeakGuard guard_;
};

} // namespace varnok
