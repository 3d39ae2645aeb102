#pragma once
// Plugs the presentation tools into the core: the key engine's hand-offs, the model's live
// settings, the window drag's question and the drawing's snapshot modes.

#include "app/FeaturePlug.h"

namespace varnok::PresentFeature {

FeatureMaker feature();

} // namespace varnok::PresentFeature
