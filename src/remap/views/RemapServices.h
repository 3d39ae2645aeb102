#pragma once
// What the remap pages' views reach: the pane services (the model, the shared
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
    AppModel& model;
    Prefs& prefs;
    const platform::Platform& platform;
    const CapsMapping* caps = nullptr;
    // Other applications' menus, for the menu path editor; none reads nothing.
    MenuSelect* menus = nullptr;
    TargetItems items = TargetItems::of(model);
    // The rules' slice of the model, which most remap views reach alone.
    RulesModel& rulesModel = PaneServices{model, prefs, platform}.rulesModel();

    PaneServices pane() const { return {model, prefs, platform}; }
    // Everything from the production engines.
    static RemapServices of(AppModel& model, Engines& engines);
};

} // namespace varnok
