#pragma once
// What the remap pages' views reach: the pane services (the model's slices, the shared
// preferences, the platform) and the Caps Lock mapping, whose state the source-key capture reads.

#include "app/PaneServices.h"

#include <functional>
#include <string>
#include <vector>

namespace varnok {

class CapsMapping;
class Engines;
class MenuSelect;

struct RemapServices {
    PaneServices shared;
    Prefs& prefs = shared.prefs;
    const platform::Platform& platform = shared.platform;
    const CapsMapping* caps = nullptr;
    // Other applications' menus, for the menu path editor; none reads nothing.
    MenuSelect* menus = nullptr;
    TargetItems items = shared.targetItems();
    // The rules' slice of the model, which most remap views reach alone.
    RulesModel& rulesModel = shared.rulesModel();

    PaneServices pane() const { return shared; }
    // Everything from the production engines.
    static RemapServices of(AppModel& model, Engines& engines);
};

} // namespace varnok
