#pragma once
// Plugs the self-test into the core: it answers the self-test mode, opening the test window and
// running the rounds over the process's core, key tap and platform, and draws the window's
// snapshot modes.

#include "app/FeaturePlug.h"
#include "base/Task.h"

namespace varnok {
class Core;
class AppModel;
struct MacroRun;
} // namespace varnok

namespace varnok::SelfTestFeature {

FeatureMaker maker();

// Every feature pane of the core over the model, each laid out once within 900 × 700 and deleted
// at once; how many were made.
int buildAll(Core& core, AppModel& model);

// One run of the usage check: the step that sets "試し" to "{試し}a", straight through the core's step
// interpreter with run's missing list, its variables empty before and after. Nothing without the
// macro feature.
Task<void> usageRun(Core& core, MacroRun& run);

} // namespace varnok::SelfTestFeature
