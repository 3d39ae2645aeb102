// Launcher entries: editing with undo, saving, warnings and opening an entry with its after-launch
// steps.

#include "launcher/LauncherModel.h"

#include "base/L10n.h"
#include "base/Task.h"
#include "base/UndoManager.h"
#include "base/WeakGuard.h"
#include "launcher/Launcher.h"
#include "launcher/StepRunner.h"
#include "platform/AppID.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

#include <algorithm>

namespace varnok {

LauncherModel::LauncherModel(Owner& owner, const platform::Platform& platform, Launcher& launcher, StepRunner& steps)
    : entries(std::vector<LaunchEntry>{}),
      mode(ViewMode::list),
      keyboardModifiers(KeyCombo::hyper),
      failedCombos({}),
      systemCombos({}),
      editing(std::nullopt),
      owner_(owner),
      platform_(platform),
      launcher_(launcher),
      steps_(steps) {}

LauncherModel::~LauncherModel() {
    // A press still waiting for its timer is dropped, not fired.
    if (pending_) pending_->work.cancel();
}

void LauncherModel::pressed(const KeyCombo& combo) {
    int count = 0;
    // Another combination ends the wait for the earlier one, which fires at once with the presses
    // counted so far. It is moved out and pending_ cleared before fire runs.
    if (pending_ && !(pending_->combo == combo)) {
        PendingPress earlier = std::move(*pending_);
        earlier.work.cancel();
        pending_.reset();
        fire(earlier.combo, earlier.count);
    }
    if (pending_ && pending_->combo == combo) count = pending_->count;
    if (pending_) pending_->work.cancel();
    pending_.reset();

    ++count;
    const auto candidates = active(combo);
    int most = 0;
    for (const auto& e : candidates) most = std::max(most, varnok::count(e.tap));
    // Waiting makes sense only while a further press could reach another entry. With entries for
    // one and two presses, the first press waits and the second fires at once; with a single-press
    // entry alone, the first press fires without delay.
    if (candidates.empty() || count >= most) {
        fire(combo, count);
        return;
    }
    pending_ = PendingPress{combo, count, {}};
    // Each further press cancels the old timer and starts a full new interval.
    pending_->work = platform_.scheduler->after(owner_.tapSeconds(), owner_.modelGuard().wrap([this, combo, count] {
        // The timer acts only on the press it was started for; a changed combination or count
        // means a later press has taken over.
        if (!pending_ || !(pending_->combo == combo) || pending_->count != count) return;
        pending_.reset();
        fire(combo, count);
    }));
}

// Returns copies of the enabled entries for this key, leaving out those that exclude the frontmost
// application. An entry without a key compares unequal to any combination.
std::vector<LaunchEntry> LauncherModel::active(const KeyCombo& combo) const {
    const auto front = platform_.workspace->frontmostBundleID();
    std::vector<LaunchEntry> out;
    for (const auto& e : entries.get()) {
        if (!e.enabled || e.key != combo) continue;
        if (front && platform::listsApp(e.excludedBundleIDs, *front)) continue;
        out.push_back(e);
    }
    return out;
}

void LauncherModel::fire(const KeyCombo& combo, int presses) {
    // Looked up again because the frontmost application or the entries may have changed during the
    // wait.
    const auto candidates = active(combo);
    const LaunchEntry* chosen = nullptr;
    for (const auto& e : candidates)
        if (count(e.tap) == presses) {
            chosen = &e;
            break;
        }
    // Without an exact match the largest smaller count wins: with entries for one and three
    // presses, two presses run the first. An entry needing more presses than were made is not run.
    if (!chosen) {
        for (const auto& e : candidates) {
            const int c = count(e.tap);
            if (c < presses && (!chosen || c > count(chosen->tap))) chosen = &e;
        }
    }
    if (chosen) run(*chosen);
}

// Replaces the entry with the same id in its place, or appends it when the id is new.
void LauncherModel::upsert(const LaunchEntry& entry) {
    std::vector<LaunchEntry> list = entries.get();
    auto it = std::find_if(list.begin(), list.end(), [&](const LaunchEntry& e) { return e.id == entry.id; });
    if (it != list.end()) {
        *it = entry;
    } else {
        list.push_back(entry);
    }
    setEntries(std::move(list), L("編集"));
}

// The whole entry passed in is written back, not just its flag, so a stale copy would overwrite
// newer fields.
void LauncherModel::toggle(const LaunchEntry& entry) {
    LaunchEntry flipped = entry;
    flipped.enabled = !flipped.enabled;
    upsert(flipped);
}

void LauncherModel::deleteEntry(const LaunchEntry& entry) {
    // entry may be an element of the list replaced below.
    const std::string title = entry.title;
    std::vector<LaunchEntry> list = entries.get();
    std::erase_if(list, [&](const LaunchEntry& e) { return e.id == entry.id; });
    setEntries(std::move(list), L("削除"));
    // While the file is not written the failure stays in view: "⌘Z" would promise too much.
    if (entriesFileReady()) owner_.noticeCell().set(Notice{L("「%@」を削除しました。⌘Z で元に戻せます", title), false});
}

void LauncherModel::setEntries(std::vector<LaunchEntry> list, const std::string& undoName) {
    UndoManager& undo = owner_.undoManager();
    // The current list is captured before it is replaced. Undoing goes through setEntries again,
    // so it registers its own inverse, saves the file and renews the hot keys just like an edit.
    undo.registerUndo(owner_.modelGuard().wrap([this, previous = entries.get(), undoName] { setEntries(previous, undoName); }));
    undo.setActionName(undoName);
    entries.set(std::move(list));
    persist();
}

void LauncherModel::replaceEntries(std::vector<LaunchEntry> list) { setEntries(std::move(list), L("設定の読み込み")); }

// Runs after entries is set, so both the file and the hot keys follow the new list.
void LauncherModel::persist() {
    launcherFile_->save();
    owner_.registerHotKeys();
}

bool LauncherModel::isDuplicate(const LaunchEntry& entry) const {
    if (!entry.key || !entry.enabled) return false;
    int same = 0;
    for (const auto& e : entries.get())
        if (e.enabled && e.key == entry.key && e.tap == entry.tap) ++same;
    // The entry's own saved copy is one of those counted, so a clash takes at least two.
    return same > 1;
}

// Gives the first warning that applies, so the order is the priority: a missing application hides
// a missing key, and a duplicate hides a clash with macOS.
std::optional<std::string> LauncherModel::warning(const LaunchEntry& entry) const {
    if (!entry.appExists(*platform_.apps)) return L("この Mac にアプリが見つかりません");
    if (!entry.key) return L("キーが決まっていません");
    const KeyCombo& key = *entry.key;
    if (isDuplicate(entry)) return L("同じキーの割り当てがほかにもあります");
    if (systemCombos.get().contains(key)) return L("macOS のショートカットと同じキーです");
    // Compares for fn alone; fn with Shift passes on to the checks below.
    if (key.modifiers == KeyCombo::fn &&
        std::find(macFnLetters.begin(), macFnLetters.end(), key.keyCode) != macFnLetters.end())
        return L("macOS の fn のショートカットと同じキーです");
    if (key.hasFn() && !owner_.accessibilityTrusted().get()) return L("fn を使うキーには、アクセシビリティの許可が必要です");
    // A disabled entry or a paused launcher skips this check, whatever failedCombos holds.
    if (entry.enabled && !owner_.pausedFlag().get() && failedCombos.get().contains(key))
        return L("このキーを登録できませんでした。ほかのアプリが使っている可能性があります");
    return std::nullopt;
}

void LauncherModel::run(const LaunchEntry& entry) {
    WeakGuard& guard = owner_.modelGuard();
    // The entry is captured by value because its steps start only after the launch has been
    // answered, when the caller's copy may be gone. A failed launch runs no steps.
    launcher_.launch(entry, guard.wrap([this, &guard, entry](const std::optional<Launcher::Failure>& failure) {
        if (failure) {
            owner_.launchFailed(failure->description());
            return;
        }
        if (entry.afterSteps.empty()) return;
        steps_.runs.start(steps_.run(entry),
              guard.wrap([this](std::optional<std::optional<StepRunner::Failure>> result, std::exception_ptr) {
                  // An empty outer optional means the run gave no result, an empty inner one that
                  // it reported no failure; neither shows a message.
                  if (!result || !*result) return;
                  const StepRunner::Failure& f = **result;
                  // Clearing the flag also makes warning() report the missing permission on
                  // entries with fn keys.
                  if (f.kind == StepRunner::Failure::Kind::notPermitted) owner_.accessibilityTrusted().set(false);
                  owner_.launchFailed(f.description());
              }));
    }));
}

} // namespace varnok
