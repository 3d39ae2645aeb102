// Start-up, the launcher file's reading, the conflict copies and the 3 s poll.

#include "app/AppModel.h"

#include "base/L10n.h"
#include "keyboard/SystemShortcuts.h"
#include "platform/Platform.h"

namespace varnok {

namespace {

std::unordered_set<KeyCombo> systemShortcuts(const platform::Platform& p) {
    return p.hotKeys ? SystemShortcuts::taken(*p.hotKeys) : std::unordered_set<KeyCombo>{};
}

// Drops a closing "。" so that a further sentence can follow the message.
std::string sentence(std::string text) {
    const std::string stop = "。";
    if (text.size() >= stop.size() && text.compare(text.size() - stop.size(), stop.size(), stop) == 0)
        text.resize(text.size() - stop.size());
    return text;
}

} // namespace

std::string AppModel::notSavedNotice(const std::string& message, const std::string& kind) const {
    return L("%@。読めるようになるまで、この Mac で変えた%@の設定はファイルに保存しません", sentence(message), kind);
}

void AppModel::load() {
    firstStartModeGuard();
    syncMode.set(store_.mode());
    currentPlace.set(store_.currentPlace());
    reloadFromDisk(false);
    reloadRulesFromDisk(false);
    reloadWindowFromDisk(false);
    applyWindowSettings();
    reloadPresentFromDisk(false);
    if (!dryRun_ && s_.links.present) s_.links.present->applySettings(presentSettings.get());
    systemCombos.set(systemShortcuts(platform_));
    axTrusted.set(trusted());
    startPolling();
}

// A Mac that has never chosen a mode joins the shared folder when that already holds launcher
// entries and this Mac has none of its own.
void AppModel::firstStartModeGuard() {
    if (store_.modeIsSet()) return;
    auto shared = store_.load(store_.file(SyncMode::dropbox));
    if (!shared.isLoaded() || shared.value.empty()) return;
    auto local = store_.load(store_.file(SyncMode::local));
    if (local.isNone() || (local.isLoaded() && local.value.empty())) store_.setMode(SyncMode::dropbox);
}

void AppModel::loadSample(std::vector<LaunchEntry> sample) {
    dryRun_ = true;
    entries.set(std::move(sample));
    systemCombos.set(systemShortcuts(platform_));
}

void AppModel::reloadFromDisk(bool announce) {
    loadError.set(std::nullopt);
    const auto file = store_.file();
    auto result = store_.load(file);
    if (result.isFailed()) {
        entriesFileReady_ = false;
        loadError.set(result.message);
        setFailed(notSavedNotice(result.message, L("ランチャー")));
    } else {
        entriesFileReady_ = true;
        entries.set(result.isLoaded() ? std::move(result.value) : std::vector<LaunchEntry>{});
        if (announce) notice.set(Notice{L("ほかの Mac で変えたランチャーの設定を読み込みました"), false});
    }
    lastModified_ = store_.modified(file);
    checkConflicts(true);
    registerHotKeys();
}

void AppModel::startPolling() {
    pollTimer_.cancel();
    std::weak_ptr<bool> alive = alive_;
    pollTimer_ = scheduler_.every(pollInterval, [this, alive] {
        if (alive.lock()) pollTick();
    });
}

void AppModel::pollTick() {
    if (const bool now = trusted(); axTrusted.get() != now) axTrusted.set(now);
    if (rulesOn() > 0) refreshKarabiner();
    if (syncMode.get() != SyncMode::dropbox) return;

    checkConflicts(false);
    if (!editingRule.get() && store_.modified(store_.rulesFile()) != rulesLastModified_) reloadRulesFromDisk(true);
    if (store_.modified(WindowSettings::file(store_)) != windowLastModified_) reloadWindowFromDisk(true);
    if (store_.modified(PresentSettings::file(store_)) != presentLastModified_) reloadPresentFromDisk(true);
    if (!editing.get() && store_.modified(store_.file()) != lastModified_) reloadFromDisk(true);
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
