#pragma once
// What the application delegate calls in the windows, modes and centers that are built beside it:
// each a small interface, plugged in by the start-up wiring. A missing link does nothing (and
// answers false or empty), so the shell runs before every neighbour exists.

#include "app/Prefs.h"
#include "base/Uuid.h"
#include "update/UpdatePrompt.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace varnok {

class AppDelegate;
class AppModel;

// The update module's hooks at launch.
class UpdateHooks {
public:
    virtual ~UpdateHooks() = default;
    // True when a rename-and-relaunch was scheduled: the start-up stops.
    virtual bool beginLaunch() = 0;
    virtual void setTint(std::uint32_t light, std::uint32_t dark) = 0;
    // The check itself runs later, on the module's own schedule.
    virtual void checkAtLaunch(const std::string& appName, const std::string& version,
                               const UpdatePrompt::Source& source) = 0;
    // The user asked: the answer always shows.
    virtual void checkNow(const std::string& appName, const std::string& version, const UpdatePrompt::Source& source) = 0;
    // The program is ending: an update made ready is put in place after it.
    virtual void willTerminate() = 0;
};

// The application's main menu.
class MainMenu {
public:
    virtual ~MainMenu() = default;
    virtual void build() = 0;
};

// The modes that take over the whole process at start; each ends it itself.
class SpecialModes {
public:
    virtual ~SpecialModes() = default;
    virtual void runSelfTest() = 0;
    // done: the screenshots are written; the application then quits.
    virtual void runPresentShots(const std::string& folder, std::function<void()> done) = 0;
    virtual void runSnapshot() = 0;
};

// The main and settings windows, the onboarding and the Dock icon.
class Windows {
public:
    virtual ~Windows() = default;
    virtual void showMainWindow() = 0;
    virtual void showSettings() = 0;
    virtual void showOnboarding() = 0;
    // The main window with the editor on a new, empty launcher entry.
    virtual void addEntry() = 0;
    virtual void applyDock() = 0;
    // The onboarding has not been shown yet.
    virtual bool onboardingShouldShow() = 0;
    // On a fresh install, switches on the features the onboarding starts with.
    virtual void prepareFresh(AppModel& model) = 0;
    // Forces the look of every window; none follows the system.
    virtual void applyAppearance(std::optional<Appearance> forced) = 0;
};

struct MenuMacro {
    Uuid id;
    std::string name;
    bool operator==(const MenuMacro&) const = default;
};

// The macro triggers as the status menu sees them.
class MacroMenu {
public:
    virtual ~MacroMenu() = default;
    // The macros with a menu-bar trigger that applies to this Mac, in order.
    virtual std::vector<MenuMacro> menubarMacros() = 0;
    virtual void setOnMenubarChange(std::function<void()> fn) = 0;
    // Gives the focus back and runs the macro; beeps when none has the id.
    virtual void runFromMenu(const Uuid& id) = 0;
    // The run-by-name panel.
    virtual void showFinder() = 0;
};

// The program's URLs, as data: read by the URL actions, never run as anything else.
class UrlActions {
public:
    virtual ~UrlActions() = default;
    // The URL asks to run a macro (by name or id).
    virtual bool isRun(const std::string& url) = 0;
    // Runs, shows or reports the URL; an unreadable one becomes a notice.
    virtual void handle(const std::string& url) = 0;
};

struct ShellLinks {
    UpdateHooks* updates = nullptr;
    MainMenu* mainMenu = nullptr;
    SpecialModes* modes = nullptr;
    Windows* windows = nullptr;
    MacroMenu* macros = nullptr;
    UrlActions* urls = nullptr;
    // Registers the icon font for this process (it needs the GUI layer).
    std::function<void()> registerFont;
    // Quits the application; its willTerminate runs on the way out.
    std::function<void()> terminate;
    // Called once the delegate exists, before the launch (the windows keep it).
    std::function<void(AppDelegate& delegate)> attach;
};

} // namespace varnok
