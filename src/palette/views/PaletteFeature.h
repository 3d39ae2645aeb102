#pragma once
// The key palettes as the core installs them: the center as the key engine's palette hand-off and
// the model's palette link, the runner over the step runner and the workspace, and the snapshot
// mode "palettedetail", and the palette page.

#include "app/FeaturePlug.h"

namespace varnok::PaletteFeature {

FeatureMaker maker();

} // namespace varnok::PaletteFeature
