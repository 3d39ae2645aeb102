#pragma once
// The clipboard history as the core installs it: the history as the model's watch, the picker's
// center as the key engine's hand-off, the pane and the snapshot modes.

#include "app/FeaturePlug.h"

namespace varnok::ClipboardFeature {

FeatureMaker maker();

} // namespace varnok::ClipboardFeature
