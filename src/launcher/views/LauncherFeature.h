#pragma once
// What the launcher plugs into the core: its page of the main window.

#include "app/FeaturePlug.h"

namespace varnok::LauncherFeature {

FeatureMaker maker();

} // namespace varnok::LauncherFeature
