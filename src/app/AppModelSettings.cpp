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
    if (!applyingWindowFromFile_ && !dryRun_) persistWindowSettings();
}

void AppModel::applyWindowSettings() {
    if (dryRun_) return;
    const WindowSettings wanted = s_.switches->active(Feature::window) ? windowSettings.get() : WindowSettings{};
    const bool ok = s_.links.windowDrag ? s_.links.windowDrag->configure(wanted) : !wanted.anyOn();
    windowTapFailed.set(!ok);
}

void AppModel::persistWindowSettings() {
    const auto file = WindowSettings::file(store_);
    if (!windowFileReady_) {
        setFailed(notSavedNotice(windowReadError_, L("ウインドウ")));
    } else {
        try {
            windowSettings.get().save(store_, file);
        } catch (const std::exception& e) {
            setFailed(L("ウインドウの設定を保存できませんでした（%@）", std::string(e.what())));
        }
    }
    windowLastModified_ = store_.modified(file);
}

void AppModel::reloadWindowFromDisk(bool announce) {
    const auto file = WindowSettings::file(store_);
    auto result = WindowSettings::load(store_, file);
    if (result.isFailed()) {
        windowFileReady_ = false;
        windowReadError_ = result.message;
        setFailed(notSavedNotice(result.message, L("ウインドウ")));
    } else {
        windowFileReady_ = true;
        if (result.isLoaded() && result.value != windowSettings.get()) {
            applyingWindowFromFile_ = true;
            windowSettings.set(std::move(result.value));
            applyingWindowFromFile_ = false;
            if (announce) notice.set(Notice{L("ほかの Mac で変えたウインドウの設定を読み込みました"), false});
        }
    }
    windowLastModified_ = store_.modified(file);
}

void AppModel::presentSettingsChanged() {
    if (!dryRun_ && s_.links.present) s_.links.present->applySettings(presentSettings.get());
    if (!applyingPresentFromFile_ && !dryRun_) persistPresentSettings();
}

void AppModel::persistPresentSettings() {
    const auto file = PresentSettings::file(store_);
    if (!presentFileReady_) {
        setFailed(notSavedNotice(presentReadError_, L("プレゼン")));
    } else {
        try {
            presentSettings.get().save(store_, file);
        } catch (const std::exception& e) {
            setFailed(L("プレゼンの設定を保存できませんでした（%@）", std::string(e.what())));
        }
    }
    presentLastModified_ = store_.modified(file);
}

void AppModel::reloadPresentFromDisk(bool announce) {
    const auto file = PresentSettings::file(store_);
    auto result = PresentSettings::load(store_, file);
    if (result.isFailed()) {
        presentFileReady_ = false;
        presentReadError_ = result.message;
        setFailed(notSavedNotice(result.message, L("プレゼン")));
    } else {
        presentFileReady_ = true;
        if (result.isLoaded() && result.value != presentSettings.get()) {
            applyingPresentFromFile_ = true;
            presentSettings.set(std::move(result.value));
            applyingPresentFromFile_ = false;
            if (announce) notice.set(Notice{L("ほかの Mac で変えたプレゼンの設定を読み込みました"), false});
        }
    }
    presentLastModified_ = store_.modified(file);
}

std::vector<std::string> AppModel::bttConflicts() const {
    const auto running = platform_.workspace->runningApplications();
    if (std::none_of(running.begin(), running.end(), [](const platform::RunningApp& a) { return a.bundleID == bttBundleID; }))
        return {};
    auto prefs = platform_.defaults->suite(bttBundleID);
    if (!prefs) return {};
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
