// The window feature's and the presentation tools' settings: applying them, their files and the
// read-only answers their screens ask for.

#include "app/AppModel.h"

#include "base/L10n.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"

#include <algorithm>

namespace varnok {

void AppModel::windowSettingsChanged() {
    applyWindowSettings();
    windowFile_->changed();
}

// A dry run changes nothing here. With the window feature switched off, a default WindowSettings
// is configured instead of the stored one, so the user's choices stay in windowSettings and apply
// again at the next call with the feature on.
void AppModel::applyWindowSettings() {
    if (dryRun_) return;
    const WindowSettings wanted = s_.switches->active(Feature::window) ? windowSettings.get() : WindowSettings{};
    // Without a drag link nothing can be configured, which counts as a failure just when some
    // setting is on: all off gives ok, one on sets windowTapFailed.
    const bool ok = s_.links.windowDrag ? s_.links.windowDrag->configure(wanted) : !wanted.anyOn();
    windowTapFailed.set(!ok);
}

// The file is told of the change even in a dry run or without a present link; those two conditions
// hold back just the live tools.
void AppModel::presentSettingsChanged() {
    if (!dryRun_ && s_.links.present) s_.links.present->applySettings(presentSettings.get());
    presentFile_->changed();
}

// An application that is not running, or whose preferences cannot be opened, gives an empty list.
// A name is listed when this program's own setting is on and at least one of the four matching
// keys is on.
std::vector<std::string> AppModel::bttConflicts() const {
    const auto running = platform_.workspace->runningApplications();
    if (std::none_of(running.begin(), running.end(), [](const platform::RunningApp& a) { return a.bundleID == bttBundleID; }))
        return {};
    auto prefs = platform_.defaults->suite(bttBundleID);
    if (!prefs) return {};
    // The first type that yields a value decides: an integer 0 means off without trying the double
    // or the Boolean, and a key with no value counts as off.
    auto on = [&](const char* key) {
        if (auto i = prefs->integer(key)) return *i != 0;
        if (auto d = prefs->doubleValue(key)) return *d != 0;
        return prefs->boolValue(key).value_or(false);   // a property-list Boolean is a number too
    };
    auto any = [&](std::initializer_list<const char*> keys) {
        return std::any_of(keys.begin(), keys.end(), on);
    };
    std::vector<std::string> out;
    const WindowSettings& w = windowSettings.get();
    if (w.move && any({"controlMove", "shiftMove", "cmdMove", "altMove"})) out.push_back(L("移動"));
    if (w.resize && any({"controlResize", "shiftResize", "cmdResize", "altResize"})) out.push_back(L("大きさ"));
    return out;
}

int AppModel::presentOnCount() const {
    const PresentSettings& p = presentSettings.get();
    return int(p.draw.enabled) + int(p.whiteboard.enabled) + int(p.cursor.enabled) + int(p.timer.enabled);
}

std::vector<RemapRule> AppModel::presentKeys(PresentAction action) const {
    std::vector<RemapRule> out;
    for (const auto& r : rules.get())
        if (r.target.kind == RemapTargetKind::present && r.target.present == action) out.push_back(r);
    return out;
}

} // namespace varnok
