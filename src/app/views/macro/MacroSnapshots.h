#pragma once
// The macro run's screens drawn to pictures: the two questions of a sample macro and the notice.

#include "app/FeaturePlug.h"

namespace varnok::MacroSnapshots {

FeatureMaker feature();

} // namespace varnok::MacroSnapshots
