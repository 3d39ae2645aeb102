// The launcher's keys: the one key set-up routine over the rules and the entries, counting the
// presses of a key and opening the chosen entry.

#include "app/AppModel.h"

#include "platform/AppID.h"
#include "app/AppInfo.h"
#include "base/L10n.h"
#include "base/NotificationCenter.h"
#include "keyboard/CapsMapping.h"
#include "keyboard/HotKeyCenter.h"
#include "keyboard/KeyTap.h"
#include "keyboard/RegistrationPlan.h"
#include "platform/BundleInfo.h"
#include "platform/Platform.h"
#include "platform/Sound.h"

#include <algorithm>

namespace varnok {

void AppModel::registerHotKeys() {
    if (dryRun_) return;
    if (s_.links.clipboard) s_.links.clipboard->update();

    const auto conditions =
        KeyConditions::from(*s_.switches, paused.get(), recording.get(), trusted(), frontBundleID());
    const RegistrationPlan plan = planRegistration(rules.get(), entries.get(), conditions);
    const RegistrationOutcome outcome = carryOut(plan, *s_.hotKeys, *s_.keyTap, s_.caps);
    tapRules_ = plan.tapRules;
    tapRunning_ = outcome.tapRunning;
    if (plan.reportsFailures) failedCombos.set(outcome.failed);
}

bool AppModel::usesCaps() const { return KeyTap::usesCaps(tapRules_); }

void AppModel::applyCapsMapping(bool force) {
    if (!s_.caps || dryRun_) return;
    // Only a tap that runs can read F18 back as Caps Lock; a mapping without it would lose the key.
    s_.caps->set(RegistrationPlan::capsMapping(tapRunning_, trusted(), tapRules_), force);
}

void AppModel::pressed(const KeyCombo& combo) {
    int count = 0;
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
    pending_->work = scheduler_.after(tapInterval.get(), guard_.wrap([this, combo, count] {
        if (!pending_ || !(pending_->combo == combo) || pending_->count != count) return;
        pending_.reset();
        fire(combo, count);
    }));
}

std::vector<LaunchEntry> AppModel::active(const KeyCombo& combo) const {
    const auto front = frontBundleID();
    std::vector<LaunchEntry> out;
    for (const auto& e : entries.get()) {
        if (!e.enabled || e.key != combo) continue;
        if (front && platform::listsApp(e.excludedBundleIDs, *front))
            continue;
        out.push_back(e);
    }
    return out;
}

void AppModel::fire(const KeyCombo& combo, int presses) {
    const auto candidates = active(combo);
    const LaunchEntry* chosen = nullptr;
    for (const auto& e : candidates)
        if (count(e.tap) == presses) {
            chosen = &e;
            break;
        }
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

} // namespace varnok
