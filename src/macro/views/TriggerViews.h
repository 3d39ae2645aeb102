#pragma once
// The run-by-name panel as the core installs it (the key engine's finder target and the status
// menu's find-macro item), and the snapshot modes of the panel and of the trigger cards.

#include "app/FeaturePlug.h"
#include "macro/views/TriggerRow.h"

namespace varnok::TriggerViews {

// Comes after the macro feature, whose gate runs the chosen macro.
FeatureMaker feature();

// What the trigger cards of a macro editor use: this Mac and the known ones, the model's
// application chooser and the open panel for one folder.
TriggerListServices listServices(Core& core);

} // namespace varnok::TriggerViews
