#pragma once
// The macro feature as the core installs it: the program's URLs reach the model through it.

#include "app/FeaturePlug.h"

namespace varnok {

FeatureMaker macroFeature();

} // namespace varnok
