#pragma once
// The macros' slice of the model: the list with its undo steps, its cache and its delayed write, the
// selection and the draft under review, the library's changes of the list, the shared trash with its
// file, the step trials and the run log. The model that owns the slice registers both files with the
// others and lends it the rules and the palettes, since a deleted macro takes the rules and palette
// items that run it into the trash.
//
// Main thread only.

#include "base/BackgroundWrite.h"
#include "base/EncodedList.h"
#include "base/Published.h"
#include "base/Scheduler.h"
#include "base/Uuid.h"
#include "macro/Macro.h"
#include "macro/MacroLinks.h"
#include "macro/MacroSeries.h"
#include "macro/MacroTrash.h"
#include "macro/MacrosText.h"
#include "remap/RemapRule.h"
#include "store/CacheNote.h"
#include "store/ModelFile.h"
#include "store/Notice.h"
#include "store/SliceOwner.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace varnok {

class FeatureSwitch;
class MacroRunLog;
class ModelFiles;
class PaletteModel;
class RulesModel;
class Store;
class UndoManager;
class WeakGuard;
namespace platform { struct Platform; }
namespace MacroURL { struct Action; }

class MacroModel {
public:
    // What the slice reaches of the model that owns it; asked only once the owner is made.
    class Owner : public virtual SliceOwner {
    public:
        virtual PaletteModel& paletteSlice() = 0;
        virtual RulesModel& rulesSlice() = 0;

    protected:
        ~Owner() = default;
    };

    // The machinery the slice feeds; each may be null but switches.
    struct Links {
        FeatureSwitch* switches = nullptr;
        MacroEngine* engine = nullptr;
        MacroHistoryLink* history = nullptr;
        MacroRecorderLink* recorder = nullptr;
    };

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

    static constexpr double macroUndoJoin = 1.0;
    static constexpr double macrosSaveDelay = 0.6;
    // Writes the list now; a pending delayed write is dropped.
    void persistMacros();
    // Every change still waiting for its write goes to disk now (the program quits).
    void flushWrites();
    // The same at a quit, which writes what the user made and no more: a cache not yet stored is
    // given up with its note, and the next start reads the file.
    void flushWritesAtQuit();
    bool macrosFileReady() const { return macrosFile_->ready(); }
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
    MacroRunLog& runLog() { return *runLog_; }
    // What a run log calls after each append: runLogVersion moves, whatever started the run.
    std::function<void()> runLogged();
    // A run or show URL carried out (every problem becomes the notice); false for another kind.
    bool handleMacroURL(const MacroURL::Action& action);
    // While set, changes of the list register no undo step (the trash's own steps).
    void setSuppressMacroUndo(bool on) { suppressMacroUndo_ = on; }

    // --- the macro trash ------------------------------------------------------------------------------

    // Moves the macro, with the rules and palette items that run it, into the trash; undo puts it
    // back at its place.
    // By value: the id may be the list's own, which the deletion replaces.
    void deleteMacro(Uuid id);
    // Puts a trashed macro back with its rules and items (none: at the end); undo deletes it again.
    void restoreMacro(const Uuid& id, std::optional<std::int64_t> at = std::nullopt);
    // For good: no undo.
    void removeFromMacroTrash(const Uuid& id);
    void emptyMacroTrash();
    // Reads the trash file again when its date changed (the poll does it too).
    void refreshMacroTrash();
    // The trash file's date as last read or written here.
    std::optional<TimePoint> macroTrashModified() const { return trashFile_->lastModified(); }

    Owner& owner() const { return owner_; }

protected:
    static constexpr const char* macrosCacheKey = "macros";

    // platform must hold scheduler and defaults; links.switches must be set.
    MacroModel(Owner& owner, const platform::Platform& platform, Store& store, Links links);
    ~MacroModel();
    MacroModel(const MacroModel&) = delete;
    MacroModel& operator=(const MacroModel&) = delete;

    void registerMacrosFile(ModelFiles& files);
    void registerTrashFile(ModelFiles& files);
    // Called by the owner once its guard is made: the run log tells this slice of each append.
    void makeRunLog();
    // What is still owed to the "macros" cache goes in at once (the model goes).
    void flushMacrosCache();

    ModelFile<MacroSeries>* macrosFile_ = nullptr;
    ModelFile<std::vector<TrashedMacro>>* trashFile_ = nullptr;
    // The note that the cache is the file's content, so that a start reads the file only when it changed.
    CacheNote macrosNote_;

private:
    void macrosChanged(const MacroSeries& old, const MacroSeries& now);
    // editedAt: the one macro an update changed in a copy of the list held; only it is compared.
    void registerMacroUndo(std::shared_ptr<const MacroSeries> previous, std::optional<std::size_t> editedAt);
    // The "macros" cache follows the list on the cache's queue, once a turn; what is still owed goes
    // in at once when the model goes or the program quits.
    void cacheMacrosInBackground();
    // The cache in its stored form with the fingerprint its note names, both made off the main thread.
    struct StoredMacrosCache;
    static std::optional<StoredMacrosCache> encodedCache(EncodedList<Macro>& cache, const MacroSeries& list,
                                                         const std::atomic<bool>* stop = nullptr);
    void storeMacrosCache(std::uint64_t at, std::optional<StoredMacrosCache> stored);
    bool keepsMacroHistory() const;
    // What a write of the list to file does for the history once written; none where none is kept.
    std::function<void(const MacroSeries&)> historyAfterWrite(const std::filesystem::path& file);
    void writeMacrosInBackground();
    static MacroSeries cachedMacros(const platform::Platform& platform);
    std::vector<std::string> trashUnread(const std::filesystem::path& file) const;
    std::string machine() const;
    void macroFailed(const std::string& text);
    WeakGuard& guard() const { return owner_.modelGuard(); }

    Owner& owner_;
    const platform::Platform& platform_;
    Scheduler& scheduler_;
    Store& store_;
    Links links_;

    // The stored cache is the list held: it came from there at start (or the file agrees with the
    // empty list that stands in for a cache that did not read), and every change was stored.
    bool macrosCacheCurrent_ = true;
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
        std::atomic<bool> stop{false};  // the program quits: an encoding under way gives up
        std::atomic<std::uint64_t> asked{0};   // the newest change an encoding was queued for
    };
    std::shared_ptr<MacrosCache> macrosCache_ = std::make_shared<MacrosCache>();
    // The queue's newest encoding, which a flush takes rather than encoding the same list again.
    struct MacrosCacheJob {
        std::uint64_t at = 0;
        std::shared_ptr<std::optional<StoredMacrosCache>> result;
    };
    MacrosCacheJob macrosCacheJob_;
    // The list as published, kept beside it so that an undo step shares it rather than copies it.
    std::shared_ptr<const MacroSeries> macrosHeld_;
    std::uint64_t macrosChanges_ = 0;       // changes of the list this run
    std::uint64_t macrosCachedAt_ = 0;      // the change the stored cache holds
    bool macrosCachePosted_ = false;
    bool quitting_ = false;
    // The note that waits for the cache of change `at` to be stored: a start or a write does not
    // wait for the encoding of the whole list.
    struct OwedNote {
        std::filesystem::path file;
        std::optional<TimePoint> modified;
        std::uint64_t at = 0;
    };
    std::optional<OwedNote> macrosNoteOwed_;
    std::unique_ptr<MacroRunLog> runLog_;
};

} // namespace varnok
