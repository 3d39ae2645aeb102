#pragma once
// The objects that live for the whole process beneath the model: the settings store, the
// notification center, the feature switches, the preferences and the keyboard engine, built over one
// Platform and wired to each other. The core builds them; the production start-up installs them as
// the shared instances.

#include "app/Prefs.h"
#include "base/NotificationCenter.h"
#include "keyboard/CapsMapping.h"
#include "keyboard/FeatureSwitch.h"
#include "remap/heading/HeadingToggle.h"
#include "keyboard/HotKeyCenter.h"
#include "keyboard/KeyTap.h"
#include "launcher/Launcher.h"
#include "launcher/StepRunner.h"
#include "platform/Platform.h"
#include "platform/Processes.h"
#include "store/Store.h"
#include "window/MenuSelect.h"

#include <memory>

namespace varnok {

class Engines {
public:
    // platform needs every service; it must outlive this object.
    explicit Engines(const platform::Platform& platform);
    ~Engines();
    Engines(const Engines&) = delete;
    Engines& operator=(const Engines&) = delete;

    // Makes these the shared instances (KeyTap, FeatureSwitch, Prefs, the installed applications
    // the rules name); undone on destruction.
    void installShared();

    // Every production link of the key tap, with the features' hand-offs: the one place they are
    // made.
    KeyTapLinks tapLinks(const handoff::Handoffs& handoffs);

    const platform::Platform& platform;
    NotificationCenter notifications;
    Store store;
    FeatureSwitch switches;
    Prefs prefs;
    CapsMapping caps;
    HotKeyCenter hotKeys;
    StepRunner steps;
    HeadingToggle heading;
    Launcher launcher;
    // Other applications' menus: the rules' menu targets, the macro menu step, the menu-path editor.
    MenuSelect menus;
    KeyTap keyTap;
    // The platform's child processes: the macros' shell steps and Claude Code. The platform's end
    // kills what still runs, so quitting ends their groups.
    platform::Processes& processes;

private:
    bool installed_ = false;
};

} // namespace varnok
