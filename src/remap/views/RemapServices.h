#pragma once
// What the remap pages' views reach: the launcher page's services (the model, the shared
// preferences, the platform) and the Caps Lock mapping, whose state the source-key capture reads.

#include "base/Uuid.h"
#include "launcher/views/LauncherServices.h"

#include <functional>
#include <string>
#include <vector>

namespace varnok {

class CapsMapping;
class Engines;
class MenuSelect;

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

struct RemapServices {
    AppModel& model;
    Prefs& prefs;
    const platform::Platform& platform;
    const CapsMapping* caps = nullptr;
    // Other applications' menus, for the menu path editor; none reads nothing.
    MenuSelect* menus = nullptr;
    TargetItems items = TargetItems::of(model);

    LauncherServices launcher() const { return {model, prefs, platform}; }
    // Everything from the production engines.
    static RemapServices of(AppModel& model, Engines& engines);
};

} // namespace varnok
