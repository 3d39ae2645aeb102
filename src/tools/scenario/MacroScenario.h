#pragma once
// One macro of a macros document run on the simulated desktop and the virtual clock, through the
// run gate with every step kind: shell steps run for real in a temporary home folder, the desktop
// steps act on the simulated desktop a desktop document describes. What varnok-sim --macros does.

#include "platform/Alerts.h"
#include "tools/scenario/DesktopFile.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace varnok::scenario {

struct MacroScenario {
    std::string macros;                          // the macros.json document
    std::string name;                            // the macro's id or whole name, case aside
    std::vector<platform::AlertReply> answers;   // the run's questions, in order
    std::optional<DesktopFile> desktop;
    std::string picture;                         // where the screen picture goes; empty: nowhere

    // Prints the outcome, its message, the run-log line and what the desktop steps did ("frame …",
    // "press …", "click …"); 0 for ok, else 1.
    int run(std::ostream& out) const;
};

} // namespace varnok::scenario
