#pragma once
// Plugs self-update into the core: it answers the update hooks of the shell (the check ten seconds
// after a start, the menu's check, the launch's bookkeeping and the quit), opens the update window
// and draws its snapshot modes ("update:<phase>").

#include "app/FeaturePlug.h"

namespace varnok::UpdateFeature {

FeatureMaker maker();

} // namespace varnok::UpdateFeature
