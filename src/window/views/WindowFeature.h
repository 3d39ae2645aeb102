#pragma once
// Plugs the window management into the core: the key engine's window targets, the model's drag
// control, the arranger's window actions and the snapshot modes of the drag's panels.

#include "app/FeaturePlug.h"

namespace varnok::WindowFeature {

FeatureMaker feature();

} // namespace varnok::WindowFeature
