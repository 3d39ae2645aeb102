// Start-up, the registry of the configuration files, the conflict copies and the 3 s poll.

#include "app/AppInfo.h"
#include "app/AppModel.h"
#include "base/HeldFolder.h"
#include "macro/MacroHistory.h"
#include "macro/MacroRunLog.h"
#include "platform/HostInfo.h"
#include "claude/SettingDrafts.h"
#include "macro/MacroCheck.h"

#include "base/L10n.h"
#include "keyboard/DemoSample.h"
#include "keyboard/SystemShortcuts.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>

namespace varnok {

namespace fs = std::filesystem;

namespace {

std::unordered_set<KeyCombo> systemShortcuts(const platform::Platform& p) {
    return p.hotKeys ? SystemShortcuts::taken(*p.hotKeys) : std::unordered_set<KeyCombo>{};
}

} // namespace

// The poll reads in this order; the launcher file comes last, as its reading ends with the
// conflict check and the key registration.
void AppModel::registerFiles() {
    const auto isEmpty = [](const auto& list) { return list.empty(); };

    registerRulesFile(files_);
    registerPalettesFile(files_);
    registerMacrosFile(files_);
    registerTrashFile(files_);

    registerWindowFile(files_);
    registerPresentFile(files_);

    launcherFile_ = &files_.add(ModelFileKind<std::vector<LaunchEntry>>{
        .fileName = Store::entriesFileName,
        .value = &entries,
        .load = [](const Store& store, const fs::path& file) { return store.load(file); },
        .save = [](const Store& store, const std::vector<LaunchEntry>& v, const fs::path& file) { store.save(v, file); },
        .empty = isEmpty,
        .name = "ランチャー",
        .title = "ランチャーの設定",
        .readNotice = "ほかの Mac で変えたランチャーの設定を読み込みました",
        .saveFailed = "ランチャーの設定を保存できませんでした（%@）",
        .noneValue = std::vector<LaunchEntry>{},
        // Another place's launcher is never created unasked; back on this Mac it is filled.
        .fillsMissing = false,
        .editing = [this] { return editing.get().has_value(); },
        .afterRead =
            [this](const std::optional<std::string>& failure) {
                loadError.set(failure);
                checkConflicts(true);
                registerHotKeys();
            },
    });
}

void AppModel::load() {
    firstStartModeGuard();
    syncMode.set(store_.mode());
    currentPlace.set(store_.currentPlace());
    prereadFromCaches();
    if (!dryRun_) clearCutWrites();
    files_.readAll(false);
    if (s_.links.macroEngine) {
        s_.links.macroEngine->setOnFailure(guard_.wrap([this](const std::string& message) { setFailed(message); }));
        s_.links.macroEngine->setOnStep(guard_.wrap([this](const std::optional<Uuid>& step) { runningStep.set(step); }));
        // A file equal to the cache ran no change effect: the engine and its triggers get the list here.
        s_.links.macroEngine->setMacros(macros.get());
    }
    if (!dryRun_) {
        MacroDrafts::installGuide(MacroDrafts::folder(store_.folder()));
        SettingDrafts::installGuide(SettingDrafts::folder(store_.folder()));
        refreshDrafts();
        refreshSettingDrafts(false);
    }
    if (!macroSelection.get() && !macros.get().empty()) macroSelection.set(macros.get().front().id);
    if (s_.links.palettes) {
        // An unchanged list ran no change effect: the center gets the list read here.
        s_.links.palettes->setPalettes(palettes.get());
        s_.links.palettes->setOnFailure(guard_.wrap([this](const std::string& message) { setFailed(message); }));
    }
    if (!paletteSelection.get() && !palettes.get().empty()) paletteSelection.set(palettes.get().front().id);
    // An unchanged value runs no change effect: the machinery gets the settings read here.
    applyWindowSettings();
    applyPresentSettings();
    systemCombos.set(systemShortcuts(platform_));
    axTrusted.set(trusted());
    noticeDamagedDefaults();
    startPolling();
}

void AppModel::clearCutWrites() {
    const TimePoint now = scheduler_.now();
    auto any = [](std::string_view) { return true; };
    const fs::path sharedPlace = store_.dropboxFolder().lexically_normal();
    // This Mac's own folder and the folders in it, two levels down (the run log, the history and
    // the drafts when the settings are kept here): whatever its process no longer runs goes.
    const auto sweepOwn = [&](const HeldFolder& folder, int depth, auto& self) -> void {
        folder.clearCutWrites(any, now, true);
        if (depth == 0) return;
        std::vector<std::string> names;
        try {
            names = folder.names();
        } catch (const FileError&) {
            return;
        }
        for (const std::string& name : names) {
            struct stat st {};
            if (::fstatat(folder.handle(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) continue;
            if ((folder.path() / name).lexically_normal() == sharedPlace) continue;   // shared, never this Mac's own
            try {
                self(folder.sub(name, false), depth - 1, self);
            } catch (const FileError&) {
            }
        }
    };
    try {
        sweepOwn(HeldFolder::open(store_.folder(SyncMode::local), {}, false), 2, sweepOwn);
    } catch (const FileError&) {
    }
    if (store_.mode() != SyncMode::dropbox) return;
    // The shared folder: only the files this Mac writes there, and only a day after, for another
    // Mac's write may be in progress under the same name.
    const fs::path shared = store_.folder();
    try {
        const HeldFolder top = HeldFolder::open(shared, {}, false);
        std::vector<std::string> registry;
        for (const auto& entry : files_.all()) registry.push_back(entry->file().filename().string());
        top.clearCutWrites([&](std::string_view target) { return std::find(registry.begin(), registry.end(), target) != registry.end(); },
                           now, false);
    } catch (const FileError&) {
    }
    const std::string log = runLog().file().filename().string();
    const std::vector<std::pair<fs::path, std::function<bool(std::string_view)>>> inside = {
        {runLog().file().parent_path().filename(), [&](std::string_view t) { return t == log; }},
        {fs::path(MacroHistory::folderTitle) / MacroHistory::folderName(platform_.host ? AppInfo::machineName(*platform_.host) : std::string()), any},
        {MacroDrafts::folderName, [](std::string_view t) { return t == MacroDrafts::guideName; }},
        {SettingDrafts::folderName, [](std::string_view t) { return t == SettingDrafts::guideName; }},
    };
    for (const auto& [folder, ours] : inside) {
        try {
            HeldFolder::open(shared, folder, false).clearCutWrites(ours, now, false);
        } catch (const FileError&) {
        }
    }
}

namespace {

// A list whose file has not changed since its cache was noted as its content keeps what the cache
// gave at start: the file is not read again.
template <class T>
void prereadHeld(CacheNote& note, ModelFile<T>& file, const Store& store) {
    const fs::path path = file.file();
    const auto modified = store.modified(path);
    if (note.holds(path, modified)) file.prereadHeld(path, modified);
}

} // namespace

bool AppModel::keepsCacheNotes() const {
    // The screenshot sample's lists are no cache of the files.
    return !dryRun_ && !(platform_.env && DemoSample::active(*platform_.env));
}

void AppModel::prereadFromCaches() {
    if (!keepsCacheNotes()) return;
    prereadHeld(rulesNote_, *rulesFile_, store_);
    prereadHeld(macrosNote_, *macrosFile_, store_);
    prereadHeld(palettesNote_, *palettesFile_, store_);
}

// Starting from empty preferences puts a Mac that used a shared place back on its own local files
// and shows the onboarding again; the main window says why.
void AppModel::noticeDamagedDefaults() {
    if (auto aside = platform_.defaults->damagedCopy())
        setFailed(L("この Mac のアプリの設定が壊れていたため「%@」として取っておき、最初の状態から始めました。"
                    "設定の置き場所などを選び直してください",
                    aside->string()));
}

// A Mac that has never chosen a mode joins the shared folder when that already holds launcher
// entries and this Mac has none of its own.
void AppModel::firstStartModeGuard() {
    if (store_.modeIsSet()) return;
    const fs::path sharedFile = store_.file(SyncMode::dropbox);
    const auto sharedModified = store_.modified(sharedFile);
    auto shared = store_.load(sharedFile);
    if (!shared.isLoaded() || shared.value.empty()) return;
    auto local = store_.load(store_.file(SyncMode::local));
    if (local.isNone() || (local.isLoaded() && local.value.empty())) {
        store_.setMode(SyncMode::dropbox);
        // The launcher's reading, which follows, finds the shared file read already.
        launcherFile_->preread(sharedFile, sharedModified, std::move(shared));
    }
}

void AppModel::loadSample(std::vector<LaunchEntry> sample, MacroSamples::Library library) {
    dryRun_ = true;
    entries.set(std::move(sample));
    if (!library.macros.empty()) macros.set(std::move(library.macros));
    if (!library.rules.empty()) {
        std::vector<RemapRule> all = rules.get();
        all.insert(all.end(), library.rules.begin(), library.rules.end());
        rules.set(std::move(all));
    }
    if (!library.drafts.empty()) macroDrafts.set(std::move(library.drafts));
    if (!library.trashed.empty()) {
        std::vector<TrashedMacro> trash;
        // Deleted an hour ago on this Mac, in whole seconds as the file keeps them.
        const TimePoint deletedAt = std::floor(scheduler_.now()) - 3600;
        const std::string machine = platform_.host ? AppInfo::machineName(*platform_.host) : std::string();
        for (Macro& m : library.trashed) trash.push_back(TrashedMacro{std::move(m), deletedAt, machine, {}, {}});
        macroTrash.set(std::move(trash));
    }
    // Screens that show macro and palette names find them.
    if (s_.links.macroEngine) s_.links.macroEngine->setMacros(macros.get());
    if (s_.links.palettes) s_.links.palettes->setPalettes(palettes.get());
    systemCombos.set(systemShortcuts(platform_));
}

void AppModel::startPolling() {
    pollTimer_.cancel();
    pollTimer_ = scheduler_.every(pollInterval, guard_.wrap([this] { pollTick(); }));
}

void AppModel::pollTick() {
    if (const bool now = trusted(); axTrusted.get() != now) axTrusted.set(now);
    if (anyRuleOn()) refreshKarabiner();
    if (!dryRun_) {
        refreshDrafts();
        refreshSettingDrafts(false);
    }
    if (syncMode.get() != SyncMode::dropbox) {
        // The trash is read again in both places: another program may change it on this Mac too.
        if (!dryRun_ && trashFile_->changedOnDisk()) trashFile_->read(true);
        return;
    }

    checkConflicts(false);
    files_.poll();
}

void AppModel::checkConflicts(bool force) {
    std::vector<std::string> copies = store_.conflictedCopies();
    if (!force && copies == knownConflicts_) return;
    knownConflicts_ = copies;
    if (!copies.empty()) {
        conflictNoticeText_ = Store::conflictNotice(copies);
        setFailed(*conflictNoticeText_);
        return;
    }
    if (conflictNoticeText_ && notice.get() && notice.get()->text == *conflictNoticeText_) notice.set(std::nullopt);
    conflictNoticeText_.reset();
}

} // namespace varnok
