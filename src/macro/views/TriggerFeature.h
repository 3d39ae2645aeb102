#pragma once
// The macro triggers as the core installs them: the trigger center joins the run gate (which hands
// it every macro list), answers the status menu's macro items and takes the model's pause.

#include "app/FeaturePlug.h"

namespace varnok {

// Comes after the macro feature, whose gate it joins.
FeatureMaker triggerFeature();

} // namespace varnok
