#pragma once
// What the settings window reads and changes: the preferences, the model's own cells, the store and
// the platform's services, plus the actions that lead to other windows. An action left empty
// disables its button.

#include "app/AppCells.h"

#include <filesystem>
#include <functional>
#include <optional>

namespace varnok {

namespace platform { class LoginItem; }
class Prefs;
class Store;
namespace platform { struct Platform; }

struct SettingsActions {
    std::function<void()> showOnboarding;
    std::function<void()> addPauseKey;
    std::function<void()> exportBackup;
    std::function<void()> importBackup;
    std::function<void()> revealSafetyFolder;
    // The folder chooser of the place choice, starting in a folder when one is given; none when the
    // user cancels. Empty: a standard folder dialog.
    std::function<std::optional<std::filesystem::path>(const std::optional<std::filesystem::path>& start)> chooseFolder;
};

struct SettingsServices {
    Prefs& prefs;
    AppCells model;
    Store& store;
    // Needs scheduler, defaults, files, permissions, workspace and keyboardLayout.
    const platform::Platform& platform;
    platform::LoginItem* loginItem = nullptr;   // none: the row shows the switch off and disabled
    SettingsActions actions;
};

} // namespace varnok
