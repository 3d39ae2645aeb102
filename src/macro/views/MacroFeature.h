#pragma once
// The macro feature as the core installs it: the run gate for keys, the model and the URLs, which
// reach the model through it, and the feature's other plugs.

#include "app/FeaturePlug.h"

#include <functional>
#include <vector>

namespace varnok {

namespace platform { class Alerts; }

// alerts: where a run's questions show; none, or a null answer: the platform's modal dialogs.
FeatureMaker macroFeature(std::function<platform::Alerts*(Core&)> alerts = {});

namespace MacroFeature {
// The floating notice that runs and other features show their messages in.
FeatureMaker toast();
// The rest of the feature in the order the core installs it: the engine with its gate and a run's
// questions as Qt boxes where a desktop answers them, the triggers (which join the gate), the trigger
// cards' links and the snapshot modes.
std::vector<FeatureMaker> makers();
} // namespace MacroFeature

} // namespace varnok
