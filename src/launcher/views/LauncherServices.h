#pragma once
// What the launcher page's views reach: the model, the shared preferences and the platform (its
// defaults, installed applications, file manager, open panels, keyboard layout and permissions).

namespace varnok {

class AppModel;
class Prefs;
namespace platform { struct Platform; }

struct LauncherServices {
    AppModel& model;
    Prefs& prefs;
    const platform::Platform& platform;
};

} // namespace varnok
