// Moving the settings between this Mac and a shared place. Nothing stored at the new place is
// overwritten without the user's choice: an empty list here never replaces a non-empty one there,
// a file that has not arrived is never written, a damaged one makes the model ask, and every write
// that fails is named in the closing notice instead of the success message.

#include "app/AppModel.h"

#include "base/L10n.h"
#include "remap/RulesFile.h"

namespace varnok {

namespace {

// Whether this Mac's value goes to the place. keepLocal is the user's (or the quiet) choice to make
// this Mac's settings the place's; a file that is there and reads keeps what it holds otherwise.
template <class T>
bool shouldWrite(const Loaded<T>& there, bool keepLocal, bool hereEmpty, bool thereNonEmpty) {
    if (there.isNone()) return true;
    if (!keepLocal) return false;
    if (there.isLoaded() && hereEmpty && thereNonEmpty) return false;
    return true;
}

std::string joined(const std::vector<std::string>& parts, const std::string& sep) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? sep : "") + parts[i];
    return out;
}

std::string removingEllipsis(std::string text) {
    const std::string dots = "…";
    for (auto at = text.find(dots); at != std::string::npos; at = text.find(dots)) text.erase(at, dots.size());
    return text;
}

} // namespace

void AppModel::setPlace(SharedPlace place, const std::optional<std::filesystem::path>& folder) {
    if (place == SharedPlace::local) {
        setSyncMode(SyncMode::local, false);
        currentPlace.set(store_.currentPlace());
        return;
    }
    if (place == store_.currentPlace()) {
        if (place == SharedPlace::iCloud) return;
        if (!folder || folder == store_.customFolder()) return;
    }
    placeBeforeAsk_ = PlaceBefore{store_.sharedPlace(), store_.customFolder()};
    const bool wasShared = syncMode.get() == SyncMode::dropbox;
    store_.setSharedPlace(place);
    if (folder) store_.setCustomFolder(folder);
    setSyncMode(SyncMode::dropbox, wasShared);
    if (!askSyncChoice.get()) placeBeforeAsk_.reset();
    currentPlace.set(store_.currentPlace());
}

std::vector<std::string> AppModel::placeDifferences() const {
    std::vector<std::string> kinds;
    const auto folder = store_.folder(SyncMode::dropbox);

    auto entriesThere = store_.load(store_.file(SyncMode::dropbox));
    if (entriesThere.isFailed() || (entriesThere.isLoaded() && !entriesThere.value.empty() &&
                                    !entries.get().empty() && entriesThere.value != entries.get()))
        kinds.push_back(L("ランチャー"));

    auto rulesThere = loadRules(store_, store_.rulesFile(SyncMode::dropbox));
    if (rulesThere.isFailed() || (rulesThere.isLoaded() && !rulesThere.value.empty() && !rules.get().empty() &&
                                  rulesThere.value != rules.get()))
        kinds.push_back(L("キーの割り当て"));

    auto windowThere = WindowSettings::load(store_, folder / WindowSettings::fileName);
    if (windowThere.isFailed() || (windowThere.isLoaded() && windowThere.value != windowSettings.get()))
        kinds.push_back(L("ウインドウの設定"));

    auto presentThere = PresentSettings::load(store_, folder / PresentSettings::fileName);
    if (presentThere.isFailed() || (presentThere.isLoaded() && presentThere.value != presentSettings.get()))
        kinds.push_back(L("プレゼンの設定"));
    return kinds;
}

void AppModel::setSyncMode(SyncMode mode, bool force) {
    if (!force && mode == syncMode.get()) return;
    if (mode == SyncMode::dropbox && !placeDifferences().empty()) {
        askSyncChoice.set(true);
        return;
    }
    switchMode(mode, mode == SyncMode::dropbox);
}

void AppModel::switchMode(SyncMode mode, bool keepLocal) {
    askSyncChoice.set(false);
    placeBeforeAsk_.reset();
    const std::vector<LaunchEntry> keptEntries = entries.get();
    const std::vector<RemapRule> keptRules = rules.get();

    store_.setMode(mode);
    syncMode.set(mode);
    currentPlace.set(store_.currentPlace());

    std::vector<std::string> unwritten;
    std::string firstError;
    auto attempt = [&](const std::string& kind, auto&& write) {
        try {
            write();
        } catch (const std::exception& e) {
            unwritten.push_back(kind);
            if (firstError.empty()) firstError = e.what();
        }
    };

    const auto rulesFile = store_.rulesFile();
    auto rulesThere = loadRules(store_, rulesFile);
    if (shouldWrite(rulesThere, keepLocal, keptRules.empty(), rulesThere.isLoaded() && !rulesThere.value.empty()))
        attempt(L("キーの割り当て"), [&] { saveRules(store_, keptRules, rulesFile); });
    reloadRulesFromDisk(false);

    const auto windowFile = WindowSettings::file(store_);
    if (shouldWrite(WindowSettings::load(store_, windowFile), keepLocal, false, false))
        attempt(L("ウインドウの設定"), [&] { windowSettings.get().save(store_, windowFile); });

    const auto presentFile = PresentSettings::file(store_);
    if (shouldWrite(PresentSettings::load(store_, presentFile), keepLocal, false, false))
        attempt(L("プレゼンの設定"), [&] { presentSettings.get().save(store_, presentFile); });

    reloadPresentFromDisk(false);
    reloadWindowFromDisk(false);

    const auto entriesFile = store_.file();
    auto entriesThere = store_.load(entriesFile);
    const bool writeEntries =
        mode == SyncMode::local
            // Back on this Mac: a missing file is filled from what was in use, an existing one is read.
            ? entriesThere.isNone() && !keptEntries.empty()
            : keepLocal && shouldWrite(entriesThere, keepLocal, keptEntries.empty(),
                                       entriesThere.isLoaded() && !entriesThere.value.empty());
    if (writeEntries) attempt(L("ランチャーの設定"), [&] { store_.save(keptEntries, entriesFile); });
    reloadFromDisk(false);

    if (!unwritten.empty()) {
        setFailed(L("%@を書き込めませんでした（%@）", joined(unwritten, L("、")), firstError));
        return;
    }
    const bool everyRead = entriesFileReady_ && rulesFileReady_ && windowFileReady_ && presentFileReady_;
    if (mode == SyncMode::dropbox && everyRead)
        notice.set(Notice{L("設定を「%@」に置きました。ほかの Mac でも同じ場所を選ぶと、設定が同じになります",
                            removingEllipsis(label(store_.sharedPlace()))),
                          false});
}

void AppModel::cancelPlaceChoice() {
    askSyncChoice.set(false);
    if (placeBeforeAsk_) {
        store_.setSharedPlace(placeBeforeAsk_->place);
        store_.setCustomFolder(placeBeforeAsk_->folder);
    }
    placeBeforeAsk_.reset();
    currentPlace.set(store_.currentPlace());
}

} // namespace varnok
