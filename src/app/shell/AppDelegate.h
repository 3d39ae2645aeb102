#pragma once
// The application's life over the core: the status item and the observers that tie the system's
// events to the core's model. The process entry makes one and forwards the application's events to
// it; windows and modes built beside the shell are reached through the core's ShellLinks.
//
// Main thread only. Every observer and delayed job holds the delegate weakly and does nothing once
// it is gone.

#include "app/AppModel.h"
#include "app/Core.h"
#include "app/ShellLinks.h"
#include "base/Subscription.h"
#include "base/Task.h"
#include "base/WeakGuard.h"
#include "platform/StatusBar.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varnok {

class FrontApp;

class AppDelegate {
public:
    static constexpr const char* selfTestKey = "VARNOK_SELFTEST";
    static constexpr const char* presentShotKey = "VARNOK_PRESENTSHOT";
    static constexpr const char* snapshotKey = "VARNOK_SNAPSHOT";
    static constexpr const char* appearanceKey = "VARNOK_APPEARANCE";
    static constexpr double warningSeconds = 5.0;
    static constexpr double statusIconSize = 17;
    static constexpr std::uint32_t tintLight = 0x2C4A6B;
    static constexpr std::uint32_t tintDark = 0x9DB8D3;

    // The status item goes into the platform's status bar (none without one). Takes the core's
    // finished model and calls the shell's attach link; nothing else runs.
    AppDelegate(Core& core, FrontApp& frontApp);
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // --- the application's life --------------------------------------------------------------------

    // launchedAsLoginItem: the start came from the login-item entry.
    void applicationWillFinishLaunching(bool launchedAsLoginItem);
    void applicationDidFinishLaunching();
    // URLs of the program's scheme; queued until the model has loaded.
    void open(const std::vector<std::string>& urls);
    // Shows the main window; false: nothing further to do.
    bool applicationShouldHandleReopen();
    bool applicationShouldTerminateAfterLastWindowClosed() const { return false; }
    // Undoes the Caps Lock mapping.
    void applicationWillTerminate();
    // The system woke from sleep; the program became the active application.
    void systemDidWake();
    void applicationDidBecomeActive();

    // --- menu actions --------------------------------------------------------------------------------

    void showMainWindow();
    void showSettings();
    void addEntry();
    void togglePause();
    // A new, unsaved rule that toggles the pause, open in the rule editor.
    void addPauseKey();
    void runMenuMacro(const platform::StatusMenuItem& item);
    void findMacro();
    void terminate();

    // --- the status item -----------------------------------------------------------------------------

    void updateStatusImage(bool warning);
    void flashStatusWarning();
    void applySwitches();
    static platform::StatusIcon iconFor(bool warning, bool paused);

    // --- state, for the windows and tests ------------------------------------------------------------

    AppModel& model() { return model_; }
    Core& core() { return core_; }
    bool loaded() const { return loaded_; }
    bool launchedAtLogin() const { return launchedAtLogin_; }
    const std::vector<std::string>& pendingURLs() const { return pendingURLs_; }
    bool hasStatusItem() const { return bool(statusItem_); }
    const std::vector<platform::StatusMenuItem>& statusMenu() const { return menu_; }
    const platform::StatusIcon& statusIcon() const { return icon_; }
    bool statusVisible() const { return statusVisible_; }
    int macroMenuStart() const { return macroMenuStart_; }
    int macroMenuCount() const { return macroMenuCount_; }

private:
    void buildStatusItem();
    void refillMacroItems();
    // The tools a key would open (the presentation tools that are on, the clipboard picker, each
    // palette), so that they can be reached where the keys do not act.
    void refillToolItems();
    std::vector<platform::StatusMenuItem> toolItems();
    void pushMenu();
    std::size_t pauseIndex() const;
    void watchSwitches();
    void pauseChanged(bool paused);
    void openOne(const std::string& url);
    void setProgramIcon();
    // A signal asked to quit: the quit is made now, and the start goes no further.
    bool quitSignalled();
    void logLoaded() const;
    void installObservers();
    std::optional<std::string> env(const char* name) const;
    std::string appName() const;
    std::function<void()> weakly(void (AppDelegate::*method)());

    Core& core_;
    Engines& engines_;
    platform::StatusBar* statusBar_;
    FrontApp& frontApp_;
    ShellLinks links_;
    ModelLinks modelLinks_;
    AppModel& model_;

    std::unique_ptr<platform::StatusItem> statusItem_;
    std::vector<platform::StatusMenuItem> menu_;
    platform::StatusIcon icon_;
    bool statusVisible_ = false;
    bool launchedAtLogin_ = false;
    bool loaded_ = false;
    bool observing_ = false;
    bool trayMissingLogged_ = false;
    std::vector<std::string> pendingURLs_;
    Subscription pauseWatch_;
    std::optional<bool> lastPause_;
    std::vector<Subscription> observers_;
    int macroMenuStart_ = 0;
    int macroMenuCount_ = 0;
    int toolMenuCount_ = 0;   // with the separator after them
    std::vector<Subscription> toolWatches_;
    WeakGuard guard_;
    // URLs that wait for the previous application to come back; last, so they end first.
    TaskScope runs_;
};

} // namespace varnok
