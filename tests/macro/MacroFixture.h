#pragma once
// What a macro run needs of the machine beside the simulated desktop: the store, the feature
// switches, this Mac's run log, real processes and the dialogs, and the center's services drawn
// from them. A test fixture derives from it after SimulatedDesktop.

#include "keyboard/FeatureSwitch.h"
#include "macro/MacroCenter.h"
#include "platform/posix/PosixProcesses.h"
#include "platform/ScriptHost.h"
#include "platform/virtual/VirtualAlerts.h"
#include "store/Store.h"
#include "support/SimulatedDesktop.h"

#include <functional>

namespace varnok::testing {

// A step of one kind, changed by f.
inline MacroStep step(MacroStep::Kind kind, const std::function<void(MacroStep&)>& f = {}) {
    MacroStep s = MacroStep::make(kind);
    if (f) f(s);
    return s;
}

struct MacroMachine {
    explicit MacroMachine(SimulatedDesktop& d)
        : desk_(d),
          store(d.platform),
          switches(&d.services.defaults, nullptr, nullptr),
          log(store, d.clock, "TEST-MAC", [] { return 30; }, "UTC"),
          processes(d.clock) {}

    MacroServices machineServices(platform::ScriptHost& scripts) {
        MacroServices s = MacroServices::over(desk_.platform);
        s.switches = &switches;
        s.processes = &processes;
        s.scripts = &scripts;
        s.alerts = &alerts;
        s.log = &log;
        s.machine = "TEST-MAC";
        s.home = desk_.root.string();
        s.timeZone = "UTC";
        return s;
    }

private:
    SimulatedDesktop& desk_;

public:
    Store store;
    FeatureSwitch switches;
    MacroRunLog log;
    platform::PosixProcesses processes;
    platform::VirtualAlerts alerts;
};

} // namespace varnok::testing
