#pragma once
// The application's main menu: the application menu, File, Edit, View, Window and Help. It is
// described once and put into the menu bar of each window (main and settings), so its shortcuts
// work in both; undo and redo act on the model's one undo manager.

#include "standard-menus/views/MenuSpec.h"
#include "standard-menus/views/StandardMenuItems.h"

#include <functional>
#include <string>
#include <vector>

namespace varnok {

class UndoManager;

// What the delegate does for the menu's own items.
struct MainMenuActions {
    std::function<void()> addEntry;
    std::function<void()> exportSettings;
    std::function<void()> importSettings;
    std::function<void()> showList;
    std::function<void()> showKeyboard;
    std::function<void()> toggleFeatureSidebar;
};

// The program's configuration of the standard menus: its name and version, the help page, the
// report form and the product page of the maker's site, and the two callbacks.
StandardMenus::Config mainMenuConfig(std::string appName, std::function<void()> checkForUpdates,
                                     std::function<void()> showSettings);

// The whole menu, left to right. Items that act on the focused field or the active window find
// them when chosen, the way the responder chain would.
std::vector<MenuSpec> mainMenu(const StandardMenus::Config& config, const StandardMenus::Handlers& handlers,
                               const MainMenuActions& actions, UndoManager* undo);

// The Window menu's title key carries a context word: "ウインドウ" as the menu shows it.
inline constexpr const char* windowMenuKey = "ウインドウ|ctx:メニュー";

} // namespace varnok
