#pragma once
// Plugs the self-test into the core: it answers the self-test mode, opening the test window and
// running the rounds over the process's core, key tap and platform, and draws the window's
// snapshot modes.

#include "app/FeaturePlug.h"

namespace varnok {
class Core;
class AppModel;
} // namespace varnok

namespace varnok::SelfTestFeature {

FeatureMaker maker();

// Every feature pane of the core over the model, each laid out once within 900 × 700 and deleted
// at once; how many were made.
int buildAll(Core& core, AppModel& model);

} // namespace varnok::SelfTestFeature
