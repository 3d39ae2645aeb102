// The macro list: its undo steps in bursts, the cache, the hand-over to the engine and the delayed
// write of "macros.json", and the list operations of the macro pane.

#include "macro/MacroModel.h"

#include "base/UndoManager.h"
#include "base/WeakGuard.h"
#include "keyboard/FeatureSwitch.h"
#include "remap/RulesModel.h"
#include "store/ModelFiles.h"
#include "base/Json.h"

#include "macro/MacroRunLog.h"
#include "macro/StepIds.h"
#include "platform/HostInfo.h"

#include "base/L10n.h"
#include "base/ListMove.h"
#include "keyboard/DemoSample.h"
#include "macro/MacrosFile.h"
#include "platform/Environment.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"

#include <algorithm>

namespace varnok {

namespace fs = std::filesystem;

namespace {
constexpr const char* kSelfTestKey = "VARNOK_SELFTEST";
constexpr const char* kMacrosQueue = "macros-write";
constexpr const char* kMacrosCacheQueue = "macros-cache";
} // namespace

MacroModel::MacroModel(Owner& owner, const platform::Platform& platform, Store& store, Links links)
    : macros(cachedMacros(platform), Notify::everyAssignment,
             [this](const MacroSeries& old, const MacroSeries& now) { macrosChanged(old, now); }),
      macroSelection(std::nullopt),
      draftSelection(std::nullopt, Notify::everyAssignment,
                     [this](const std::optional<std::filesystem::path>&, const std::optional<std::filesystem::path>& now) {
                         if (now) showMacroTrash.set(false);
                     }),
      showMacroTrash(false),
      macroTrash(std::vector<TrashedMacro>{}, Notify::everyAssignment,
                 [this](const std::vector<TrashedMacro>&, const std::vector<TrashedMacro>&) {
                     if (trashFile_) trashFile_->changed();
                 }),
      macroRequest(std::string{}),
      runningStep(std::nullopt),
      stepResult(std::nullopt),
      runLogVersion(0),
      macrosNote_(*platform.defaults, "macrosSource", macrosCacheKey),
      owner_(owner),
      platform_(platform),
      scheduler_(*platform.scheduler),
      store_(store),
      links_(links) {
    macrosHeld_ = macros.shared();
}

MacroModel::~MacroModel() { macrosSaveWork_.cancel(); }

std::string MacroModel::machine() const { return platform_.host ? platform_.host->machineName() : std::string(); }

void MacroModel::macroFailed(const std::string& text) { owner_.noticeCell().set(Notice{text, true}); }

MacroSeries MacroModel::cachedMacros(const platform::Platform& platform) {
    if (platform.env && DemoSample::active(*platform.env)) return {};
    if (auto data = platform.defaults->data(macrosCacheKey)) {
        try {
            auto list = decodeMacros(*data);
            StepIds::renewRepeats(list);
            return MacroSeries(std::move(list));
        } catch (const std::exception&) {
            // A damaged cache: the file read at loading decides.
        }
    }
    return {};
}

void MacroModel::registerMacrosFile(ModelFiles& files) {
    macrosFile_ = &files.add(ModelFileKind<MacroSeries>{
        .fileName = macrosFileName,
        .value = &macros,
        .load = [](const Store& store, const fs::path& file) {
            MacrosLoad read = loadMacros(store, file);
            if (read.isLoaded()) StepIds::renewRepeats(read.value);
            return Loaded<MacroSeries>{read.kind == MacrosLoad::Kind::loaded   ? Loaded<MacroSeries>::Kind::loaded
                                     : read.kind == MacrosLoad::Kind::failed ? Loaded<MacroSeries>::Kind::failed
                                                                             : Loaded<MacroSeries>::Kind::none,
                                     MacroSeries(std::move(read.value)), std::move(read.message)};
        },
        .save = [](const Store& store, const MacroSeries& v, const fs::path& file) { saveMacros(store, v, file); },
        .empty = [](const MacroSeries& list) { return list.empty(); },
        .name = "マクロ",
        .title = "マクロ",
        .readNotice = "ほかの Mac で変えたマクロを読み込みました",
        .saveFailed = "マクロを書き込めませんでした（%@）",
        .failedNotice = [](const std::string& message) { return message + L("。それまで、この Mac で変えたマクロは保存しません"); },
        .writeWhenMissing = true,   // the cached list becomes the first file
        // A change waits for its write: no reading may replace it meanwhile.
        .editing = [this] { return macrosDirty_; },
        // A write that an edit has overtaken since is not the list held.
        .inStep =
            [this](const fs::path& file, std::optional<TimePoint> modified) {
                if (!owner_.keepsCacheNotes() || macrosDirty_) return;
                // The note vouches for the stored cache: it follows the cache's queue when the list
                // is not stored yet (always so at a start that read the file).
                if (macrosCachedAt_ != macrosChanges_) {
                    macrosNoteOwed_ = OwedNote{file, modified, macrosChanges_};
                    return;
                }
                if (macrosCacheCurrent_) macrosNote_.write(file, modified);
            },
    });
    macrosWriter_ = std::make_unique<BackgroundWrite<MacroSeries>>(
        scheduler_, kMacrosQueue,
        [store = &store_](const MacroSeries& list, const fs::path& file) { saveMacros(*store, list, file); });
}

void MacroModel::macrosChanged(const MacroSeries& old, const MacroSeries& now) {
    const bool fromFile = macrosFile_ && macrosFile_->applying();
    // Only the assignment it was meant for reads it, not one an observer makes meanwhile.
    const std::optional<std::size_t> editedAt = std::exchange(macroEditedAt_, std::nullopt);
    std::shared_ptr<const MacroSeries> previous = std::exchange(macrosHeld_, macros.shared());
    if (!previous || previous.get() != &old) previous = std::make_shared<const MacroSeries>(old);
    if (!fromFile && !owner_.dryRun()) registerMacroUndo(std::move(previous), editedAt);
    if (!owner_.dryRun()) {
        macrosNote_.drop();
        macrosNoteOwed_.reset();
        ++macrosChanges_;
        if (!macrosCachePosted_) {
            macrosCachePosted_ = true;
            scheduler_.post(guard().wrap([this] {
                macrosCachePosted_ = false;
                cacheMacrosInBackground();
            }));
        }
    }
    if (links_.engine) links_.engine->setMacros(now);
    if (fromFile || owner_.dryRun() || !macrosFile_) return;
    macrosDirty_ = true;
    macrosSaveWork_.cancel();
    macrosSaveWork_ = scheduler_.after(macrosSaveDelay, guard().wrap([this] { writeMacrosInBackground(); }));
}

struct MacroModel::StoredMacrosCache {
    Json stored;
    std::string print;
};

// The stored form of the cache, none when the list did not encode.
std::optional<MacroModel::StoredMacrosCache> MacroModel::encodedCache(EncodedList<Macro>& cache, const MacroSeries& list,
                                                                     const std::atomic<bool>* stop) {
    try {
        const std::string& text = cache.encode(list, stop);
        if (stop && stop->load()) return std::nullopt;
        Json stored = platform::UserDefaults::encodeData(text);
        auto print = CacheNote::storedFingerprint(stored);
        if (!print) return std::nullopt;
        return StoredMacrosCache{std::move(stored), std::move(*print)};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void MacroModel::cacheMacrosInBackground() {
    if (macrosCachedAt_ == macrosChanges_) return;
    auto result = std::make_shared<std::optional<StoredMacrosCache>>();
    auto skipped = std::make_shared<bool>(false);
    macrosCacheJob_ = {macrosChanges_, result};
    macrosCache_->asked = macrosChanges_;
    scheduler_.background(
        kMacrosCacheQueue,
        [cache = macrosCache_, list = macrosHeld_, result, skipped, at = macrosChanges_] {
            // Edits faster than an encoding of 10,000 macros would queue encodings without end:
            // one queued behind this one stands for it.
            if (cache->asked.load() > at) {
                *skipped = true;
                return;
            }
            const std::lock_guard<std::mutex> hold(cache->lock);
            if (cache->encodedAt >= at) return;   // a flush came first
            *result = encodedCache(cache->list, *list, &cache->stop);
            cache->encodedAt = at;
        },
        guard().wrap([this, at = macrosChanges_, result, skipped] {
            // One that a newer encoding or a flush has overtaken stays out.
            if (!*skipped && at > macrosCachedAt_) storeMacrosCache(at, std::move(*result));
        }));
}

void MacroModel::flushMacrosCache() {
    if (owner_.dryRun() || quitting_ || macrosCachedAt_ == macrosChanges_) return;
    std::optional<StoredMacrosCache> stored;
    {
        // Waits for an encoding under way; one of the list held is taken as it is.
        const std::lock_guard<std::mutex> hold(macrosCache_->lock);
        if (macrosCache_->encodedAt == macrosChanges_ && macrosCacheJob_.at == macrosChanges_ && macrosCacheJob_.result) {
            stored = std::move(*macrosCacheJob_.result);
        } else {
            stored = encodedCache(macrosCache_->list, *macrosHeld_);
            macrosCache_->encodedAt = macrosChanges_;
        }
    }
    macrosCacheJob_ = {};
    storeMacrosCache(macrosChanges_, std::move(stored));
}

void MacroModel::storeMacrosCache(std::uint64_t at, std::optional<StoredMacrosCache> stored) {
    if (quitting_) return;   // given up with its note
    macrosCachedAt_ = at;
    macrosCacheCurrent_ = false;   // until stored: a failure leaves it to the file
    // An older encoding that finishes late settles no newer note.
    std::optional<OwedNote> owed;
    if (macrosNoteOwed_ && at >= macrosNoteOwed_->at) owed = std::exchange(macrosNoteOwed_, std::nullopt);
    if (!stored) return;
    try {
        // A change of the list came before: an undo back to the same bytes writes them once more.
        macrosNote_.replaced();
        platform_.defaults->replaceStoredData(macrosCacheKey, std::move(stored->stored));
        macrosNote_.stored(std::move(stored->print));
        macrosCacheCurrent_ = true;
    } catch (const std::exception&) {
        return;
    }
    if (owed && owed->at == at && at == macrosChanges_) macrosNote_.write(owed->file, owed->modified);
}

void MacroModel::registerMacroUndo(std::shared_ptr<const MacroSeries> previous, std::optional<std::size_t> editedAt) {
    if (suppressMacroUndo_) return;
    const MacroSeries& list = macros.get();
    const bool same = editedAt && previous->size() == list.size() ? (*previous)[*editedAt] == list[*editedAt]
                                                                  : *previous == list;
    if (same) return;
    const TimePoint now = scheduler_.now();
    const bool undoing = owner_.undoManager().isUndoing() || owner_.undoManager().isRedoing();
    if (undoing || now - macroUndoAt_ > macroUndoJoin) {
        // The list replaced is kept as it was, shared: nothing changes a published list.
        owner_.undoManager().registerUndo(guard().wrap([this, previous = std::move(previous)] { macros.set(*previous); }));
        owner_.undoManager().setActionName(L("マクロの編集"));
    }
    // After an undo or redo the next edit is a step of its own, so that it clears the redo stack.
    macroUndoAt_ = undoing ? -1e300 : now;
}

bool MacroModel::keepsMacroHistory() const {
    return links_.history && !owner_.dryRun() && !(platform_.env && platform_.env->get(kSelfTestKey));
}

// The history's share of a write runs where the write runs, after it: a snapshot of 1,000 macros
// takes longer than a frame. The first write of a run seeds it with the file as it stood.
std::function<void(const MacroSeries&)> MacroModel::historyAfterWrite(const fs::path& file) {
    if (!keepsMacroHistory()) return {};
    MacroHistoryLink* history = links_.history;
    // Read here: the store's place lives in the user defaults, which the queue may not read.
    const fs::path data = macroDataFolder(store_);
    if (!historySeeded_) {
        historySeeded_ = true;
        macrosWriter_->beforeNextWrite([store = &store_, file, history, data] {
            MacrosLoad there = loadMacros(*store, file);
            if (there.isLoaded()) history->seed(there.value, store->modified(file), data);
        });
    }
    return [history, at = scheduler_.now(), data](const MacroSeries& list) { history->record(list, at, data); };
}

void MacroModel::persistMacros() {
    // A write made at once notes the cache at once.
    flushMacrosCache();
    macrosSaveWork_.cancel();
    macrosDirty_ = false;
    const auto path = macrosFile_->beginSave();
    if (!path) return;
    // After the write that may run, and over any older one still queued.
    const std::optional<std::string> error = macrosWriter_->flush(macros.get(), *path, historyAfterWrite(*path));
    macrosFile_->endSave(*path, error);
}

// The encoding and the write of 1,000 macros take longer than a frame: both run on the background
// queue, and only their outcome comes back to the main thread.
void MacroModel::writeMacrosInBackground() {
    macrosSaveWork_.cancel();
    const auto path = macrosFile_->beginSave();
    if (!path) {
        macrosDirty_ = false;
        return;
    }
    // A copy is the main thread's whole share of the write.
    auto value = std::make_shared<const MacroSeries>(macros.get());
    macrosWriter_->write(value, *path,
                         guard().wrap([this, path = *path](const std::optional<std::string>& error) {
                             macrosDirty_ = macrosSaveWork_.active() || macrosWriter_->busy();
                             macrosFile_->endSave(path, error);
                         }),
                         historyAfterWrite(*path));
}

void MacroModel::flushWrites() {
    flushMacrosCache();
    if (macrosFile_ && (macrosDirty_ || macrosWriter_->busy())) persistMacros();
}

void MacroModel::flushWritesAtQuit() {
    if (!owner_.dryRun() && macrosCachedAt_ != macrosChanges_) {
        // The encoding under way stops where it is, and the program waits for no more of it. The
        // stored cache is older than the list: it goes with its note, so that the next start
        // neither shows it nor decodes it for nothing.
        macrosCache_->stop = true;
        macrosNote_.drop();
        macrosNoteOwed_.reset();
        macrosNote_.replaced();
        macrosCacheCurrent_ = false;
        if (platform_.defaults->has(macrosCacheKey)) platform_.defaults->remove(macrosCacheKey);
    }
    quitting_ = true;
    if (macrosFile_ && (macrosDirty_ || macrosWriter_->busy())) persistMacros();
}

std::vector<RemapRule> MacroModel::macroKeys(const Uuid& macro) const {
    std::vector<RemapRule> out;
    for (const RemapRule& r : owner_.rulesSlice().rules.get())
        if (r.target.kind == RemapTargetKind::macro && r.target.macro == macro) out.push_back(r);
    return out;
}

void MacroModel::addMacro(const std::string& name) {
    Macro m = Macro::make(name);
    const Uuid id = m.id;
    macros.modify([&](MacroSeries& list) { list.push_back(std::move(m)); });
    macroSelection.set(id);
}

void MacroModel::duplicateMacro(const Uuid& id) {
    const auto& list = macros.get();
    auto it = std::find_if(list.begin(), list.end(), [&](const Macro& m) { return m.id == id; });
    if (it == list.end()) return;
    Macro copy = it->renewed();
    copy.name += L(" のコピー");
    copy.steps = StepTree::renew(copy.steps);
    const Uuid copyID = copy.id;
    macros.modify([&](MacroSeries& l) { l.push_back(std::move(copy)); });
    macroSelection.set(copyID);
}

void MacroModel::moveMacros(const std::vector<std::size_t>& from, std::size_t to) {
    std::vector<Macro> list = macros.get().toVector();
    moveOffsets(list, from, to);
    macros.set(std::move(list));
}

void MacroModel::makeRunLog() {
    FeatureSwitch* switches = links_.switches;
    runLog_ = std::make_unique<MacroRunLog>(store_, scheduler_, machine(), [switches] { return switches->runLogDays(); });
    runLog_->onAppended(runLogged());
    runLog_->setLog(platform_.log);
}

std::function<void()> MacroModel::runLogged() {
    return guard().wrap([this] { runLogVersion.set(runLogVersion.get() + 1); });
}

} // namespace varnok
