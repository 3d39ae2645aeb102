// Moving the settings between this Mac and a shared place. Nothing stored at the new place is
// overwritten without the user's choice: an empty list here never replaces a non-empty one there,
// a file that has not arrived is never written, a damaged one makes the model ask, and every write
// that fails is named in the closing notice instead of the success message.

#include "app/AppModel.h"

#include "base/L10n.h"
#include "base/Text.h"

namespace varnok {

namespace {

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

std::vector<std::string> AppModel::placeDifferences() const { return files_.differencesAt(SyncMode::dropbox); }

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
    // Every kind is written from this Mac's value before any is read back from the new place.
    store_.setMode(mode);
    syncMode.set(mode);
    currentPlace.set(store_.currentPlace());
    const ModelFiles::MoveWrites writes = files_.writeForMove(mode, keepLocal);
    files_.readAll(false);

    if (!writes.unwritten.empty()) {
        setFailed(L("%@を書き込めませんでした（%@）", joined(writes.unwritten, L("、")), writes.firstError));
        return;
    }
    if (mode == SyncMode::dropbox && files_.everyReadSucceeded())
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
