#pragma once
// The step editors drawn to pictures: a macro with one card of every kind ("macrosteps") and the
// step shelf, usable and switched off ("stepshelf", "stepshelf:off").

#include "app/FeaturePlug.h"

namespace varnok::StepSnapshots {

FeatureMaker feature();

} // namespace varnok::StepSnapshots
