// The keys over the rules and the entries: the one key set-up routine, Caps Lock, and a failed
// launch's notice.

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

void AppModel::launchFailed(const std::string& text) {
    if (platform_.sound) platform_.sound->beep();
    setFailed(text);
    const std::string title = platform_.bundle ? AppInfo::name(*platform_.bundle) : L("Varnok");
    Notifier::post(*s_.notifications, title, text);
}

} // namespace varnok
