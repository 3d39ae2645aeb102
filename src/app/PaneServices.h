#pragma once
// What a feature's page reaches of the program: the model, the shared preferences and the platform
// (its defaults, installed applications, file manager, open panels, keyboard layout and permissions),
// and the palettes and macros that a key or an item can open or run.

#include "base/Uuid.h"

#include <functional>
#include <string>
#include <vector>

namespace varnok {

class AppModel;
class DraftsModel;
class LauncherModel;
class MacroModel;
class PaletteModel;
class RulesModel;
class Prefs;
namespace platform { struct Platform; }

// The palettes and macros a target can open or run: ids and names in the model's order.
struct TargetItems {
    struct Item {
        Uuid id;
        std::string name;
        bool operator==(const Item&) const = default;
    };
    std::function<std::vector<Item>()> palettes;
    std::function<std::vector<Item>()> macros;

    static TargetItems of(const AppModel& model);
};

// A page reaches its own slice of the model through these, without the whole model's header.
struct PaneServices {
    AppModel& model;
    Prefs& prefs;
    const platform::Platform& platform;

    PaletteModel& paletteModel() const;
    LauncherModel& launcherModel() const;
    RulesModel& rulesModel() const;
    DraftsModel& draftsModel() const;
    MacroModel& macroModel() const;
};

} // namespace varnok
