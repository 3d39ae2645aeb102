// Launcher entries: editing with undo, saving, warnings, the one key set-up routine, counting the
// presses of a key and opening the chosen entry.

#include "app/AppModel.h"

#include "base/L10n.h"
#include "base/NotificationCenter.h"
#include "base/Task.h"
#include "keyboard/CapsMapping.h"
#include "keyboard/HotKeyCenter.h"
#include "keyboard/KeyTap.h"
#include "keyboard/Launcher.h"
#include "keyboard/RegistrationPlan.h"
#include "keyboard/StepRunner.h"
#include "platform/BundleInfo.h"
#include "platform/Platform.h"
#include "platform/Sound.h"
#include "app/AppInfo.h"

#include <algorithm>

namespace varnok {

// Matched by id, so an edited entry keeps its place in the list and an unknown one is added at the
// end.
void AppModel::upsert(const LaunchEntry& entry) {
    std::vector<LaunchEntry> list = entries.get();
    auto it = std::find_if(list.begin(), list.end(), [&](const LaunchEntry& e) { return e.id == entry.id; });
    if (it != list.end()) {
        *it = entry;
    } else {
        list.push_back(entry);
    }
    setEntries(std::move(list), L("編集"));
}

// Works on a copy and goes through upsert, so switching an entry on or off can be undone like an
// edit.
void AppModel::toggle(const LaunchEntry& entry) {
    LaunchEntry flipped = entry;
    flipped.enabled = !flipped.enabled;
    upsert(flipped);
}

void AppModel::deleteEntry(const LaunchEntry& entry) {
    // entry may be an element of the list replaced below.
    const std::string title = entry.title;
    std::vector<LaunchEntry> list = entries.get();
    std::erase_if(list, [&](const LaunchEntry& e) { return e.id == entry.id; });
    setEntries(std::move(list), L("削除"));
    // While the file is not written the failure stays in view: "⌘Z" would promise too much.
    if (entriesFileReady()) notice.set(Notice{L("「%@」を削除しました。⌘Z で元に戻せます", title), false});
}

// The way by which edits, deletions and imports reach the list. The old list is captured before it
// is replaced, and undoing calls this method again, which registers the list it replaces in turn,
// then saves and sets up the keys.
void AppModel::setEntries(std::vector<LaunchEntry> list, const std::string& undoName) {
    undo_.registerUndo(guard_.wrap([this, previous = entries.get(), undoName] { setEntries(previous, undoName); }));
    undo_.setActionName(undoName);
    entries.set(std::move(list));
    persist();
}

void AppModel::replaceEntries(std::vector<LaunchEntry> list) { setEntries(std::move(list), L("設定の読み込み")); }

void AppModel::persist() {
    launcherFile_->save();
    registerHotKeys();
}

// The saved entry counts itself, so only a second match makes a duplicate. The tap count is part
// of the comparison: one key may open one application on a single press and another on a double
// press. Disabled entries do not count.
bool AppModel::isDuplicate(const LaunchEntry& entry) const {
    if (!entry.key || !entry.enabled) return false;
    int same = 0;
    for (const auto& e : entries.get())
        if (e.enabled && e.key == entry.key && e.tap == entry.tap) ++same;
    return same > 1;
}

// Only the first problem found is returned, so the order is the priority: without a key none of
// the later checks could be made.
std::optional<std::string> AppModel::warning(const LaunchEntry& entry) const {
    if (!entry.appExists(*platform_.apps)) return L("この Mac にアプリが見つかりません");
    if (!entry.key) return L("キーが決まっていません");
    const KeyCombo& key = *entry.key;
    if (isDuplicate(entry)) return L("同じキーの割り当てがほかにもあります");
    if (systemCombos.get().contains(key)) return L("macOS のショートカットと同じキーです");
    // Holds only for fn as the sole modifier; fn together with another one is not compared with
    // these letters.
    if (key.modifiers == KeyCombo::fn &&
        std::find(macFnLetters.begin(), macFnLetters.end(), key.keyCode) != macFnLetters.end())
        return L("macOS の fn のショートカットと同じキーです");
    if (key.hasFn() && !axTrusted.get()) return L("fn を使うキーには、アクセシビリティの許可が必要です");
    // A disabled or paused entry is not expected to have its key registered, so an earlier failure
    // is not shown for it.
    if (entry.enabled && !paused.get() && failedCombos.get().contains(key))
        return L("このキーを登録できませんでした。ほかのアプリが使っている可能性があります");
    return std::nullopt;
}

void AppModel::registerHotKeys() {
    if (dryRun_) return;
    if (s_.links.clipboard) s_.links.clipboard->update();

    const auto conditions =
        KeyConditions::from(*s_.switches, paused.get(), recording.get(), trusted(), frontBundleID());
    const RegistrationPlan plan = planRegistration(rules.get(), entries.get(), conditions);
    const RegistrationOutcome outcome = carryOut(plan, *s_.hotKeys, *s_.keyTap, s_.caps);
    tapRules_ = plan.tapRules;
    tapRunning_ = outcome.tapRunning;
    // A plan that does not report failures leaves the previous failedCombos in place instead of
    // clearing them.
    if (plan.reportsFailures) failedCombos.set(outcome.failed);
}

bool AppModel::usesCaps() const { return KeyTap::usesCaps(tapRules_); }

void AppModel::applyCapsMapping(bool force) {
    if (!s_.caps || dryRun_) return;
    // Only a tap that runs can read F18 back as Caps Lock; a mapping without it would lose the key.
    s_.caps->set(RegistrationPlan::capsMapping(tapRunning_, trusted(), tapRules_), force);
}

// Decides whether to open at once or wait for another press. With entries for one and two presses
// of a key, the first press gives count 1 of 2 and starts the timer; a second in time gives 2 and
// fires at once. With only a single-press entry there is no wait.
void AppModel::pressed(const KeyCombo& combo) {
    int count = 0;
    // Another key ends the waiting one early: its entry is fired with the presses counted so far,
    // before the new key is counted, so the order of the keys is kept.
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
    if (candidates.empty() || count >= most) {
        fire(combo, count);
        return;
    }
    pending_ = PendingPress{combo, count, {}};
    // Each press starts the interval afresh, so it limits the gap between presses, not the whole
    // series.
    pending_->work = scheduler_.after(tapInterval.get(), guard_.wrap([this, combo, count] {
        // A timer that belongs to an earlier count or another key must not fire the present one.
        if (!pending_ || !(pending_->combo == combo) || pending_->count != count) return;
        pending_.reset();
        fire(combo, count);
    }));
}

// Returns copies, so the result stays valid if the entries change. An entry that excludes the
// application in front is left out, and so does not make pressed wait for its tap count either.
std::vector<LaunchEntry> AppModel::active(const KeyCombo& combo) const {
    const auto front = frontBundleID();
    std::vector<LaunchEntry> out;
    for (const auto& e : entries.get()) {
        if (!e.enabled || e.key != combo) continue;
        if (front && std::find(e.excludedBundleIDs.begin(), e.excludedBundleIDs.end(), *front) !=
                         e.excludedBundleIDs.end())
            continue;
        out.push_back(e);
    }
    return out;
}

void AppModel::fire(const KeyCombo& combo, int presses) {
    // Looked up again, because the entries or the application in front may have changed during the
    // wait.
    const auto candidates = active(combo);
    const LaunchEntry* chosen = nullptr;
    for (const auto& e : candidates)
        if (count(e.tap) == presses) {
            chosen = &e;
            break;
        }
    // With no exact match the entry with the most presses below the count is taken: for entries of
    // one and three presses, two presses open the single-press one. If only a three-press entry
    // exists, nothing opens.
    if (!chosen) {
        for (const auto& e : candidates) {
            const int c = count(e.tap);
            if (c < presses && (!chosen || c > count(chosen->tap))) chosen = &e;
        }
    }
    if (chosen) run(*chosen);
}

void AppModel::launchFailed(const std::string& text) {
    if (platform_.sound) platform_.sound->beep();
    setFailed(text);
    const std::string title = platform_.bundle ? AppInfo::name(*platform_.bundle) : L("Varnok");
    Notifier::post(*s_.notifications, title, text);
}

void AppModel::run(const LaunchEntry& entry) {
    // The entry is captured by value, as the answer may come after the list has changed.
    s_.launcher->launch(entry, guard_.wrap([this, entry](const std::optional<Launcher::Failure>& failure) {
        if (failure) {
            launchFailed(failure->description());
            return;
        }
        // Reached only after a successful launch, so the steps never run for an application that
        // failed to open.
        if (entry.afterSteps.empty()) return;
        s_.steps->runs.start(s_.steps->run(entry),
              guard_.wrap([this](std::optional<std::optional<StepRunner::Failure>> result, std::exception_ptr) {
                  if (!result || !*result) return;
                  const StepRunner::Failure& f = **result;
                  // The failed step shows that the permission is missing, so the flag is corrected
                  // here; when it was true, that change also sets up the keys again.
                  if (f.kind == StepRunner::Failure::Kind::notPermitted) axTrusted.set(false);
                  launchFailed(f.description());
              }));
    }));
}

} // namespace varnok
