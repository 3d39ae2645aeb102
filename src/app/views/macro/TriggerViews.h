#pragma once
// The run-by-name panel as the core installs it (the key engine's finder target and the status
// menu's find-macro item), and the snapshot modes of the panel and of the trigger cards.

#include "app/FeaturePlug.h"

namespace varnok::TriggerViews {

// Comes after the macro feature, whose gate runs the chosen macro.
FeatureMaker feature();

} // namespace varnok::TriggerViews
