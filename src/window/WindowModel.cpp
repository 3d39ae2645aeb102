/*
 * Carries a change of the window settings to the drag and to the settings file, and compares them
 * with another tool's preferences. Assigning a different value to windowSettings runs
 * windowSettingsChanged, which configures the drag first and then reports the change to
 * windowFile_. That pointer is null until registerWindowFile has run, so the settings must not
 * change before then.
 */
#include "window/WindowModel.h"

#include "base/L10n.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "store/ModelFiles.h"
#include "store/Store.h"
#include "window/WindowDragControl.h"

#include <algorithm>

namespace varnok {

namespace fs = std::filesystem;

WindowModel::WindowModel(Owner& owner, const platform::Platform& platform, WindowDragControl* drag)
    : windowSettings(WindowSettings{}, Notify::onChange,
                     [this](const WindowSettings&, const WindowSettings&) { windowSettingsChanged(); }),
      windowTapFailed(false),
      owner_(owner),
      platform_(platform),
      drag_(drag) {}

void WindowModel::registerWindowFile(ModelFiles& files) {
    // Only the address of the entry is kept, so the entry in files must stay in place as long as
    // this model uses it.
    windowFile_ = &files.add(ModelFileKind<WindowSettings>{
        .fileName = WindowSettings::fileName,
        .value = &windowSettings,
        .load = [](const Store& store, const fs::path& file) { return WindowSettings::load(store, file); },
        .save = [](const Store& store, const WindowSettings& v, const fs::path& file) { v.save(store, file); },
        .name = "ウインドウ",
        .title = "ウインドウの設定",
        .readNotice = "ほかの Mac で変えたウインドウの設定を読み込みました",
        .saveFailed = "ウインドウの設定を保存できませんでした（%@）",
    });
}

void WindowModel::windowSettingsChanged() {
    applyWindowSettings();
    windowFile_->changed();
}

void WindowModel::applyWindowSettings() {
    if (owner_.dryRun()) return;
    // Default settings have move and resize off, so an inactive feature is configured as nothing
    // wanted. Without a drag object that counts as success, and only settings that need the drag
    // set windowTapFailed.
    const WindowSettings wanted = owner_.windowFeatureActive() ? windowSettings.get() : WindowSettings{};
    const bool ok = drag_ ? drag_->configure(wanted) : !wanted.anyOn();
    windowTapFailed.set(!ok);
}

std::vector<std::string> WindowModel::bttConflicts() const {
    const auto running = platform_.workspace->runningApplications();
    if (std::none_of(running.begin(), running.end(), [](const platform::RunningApp& a) { return a.bundleID == bttBundleID; }))
        return {};
    auto prefs = platform_.defaults->suite(bttBundleID);
    if (!prefs) return {};
    // A key may be stored as an integer, a double or a Boolean; the first form that reads decides,
    // and a key with none of them counts as off.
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
    // One of the four keys is enough, whichever modifiers moveMods holds; an action switched off
    // here is never reported.
    if (w.move && any({"controlMove", "shiftMove", "cmdMove", "altMove"})) out.push_back(L("移動"));
    if (w.resize && any({"controlResize", "shiftResize", "cmdResize", "altResize"})) out.push_back(L("大きさ"));
    return out;
}

} // namespace varnok
