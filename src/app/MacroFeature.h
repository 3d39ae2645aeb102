#pragma once
// The macro feature as the core installs it: the run gate for keys, the model and the URLs, which
// reach the model through it.

#include "app/FeaturePlug.h"

#include <functional>

namespace varnok {

namespace platform { class Alerts; }

// alerts: where a run's questions show; none, or a null answer: the platform's modal dialogs.
FeatureMaker macroFeature(std::function<platform::Alerts*(Core&)> alerts = {});

} // namespace varnok
