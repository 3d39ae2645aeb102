#pragma once
// The macro run's screens drawn to pictures: the two questions of a sample macro and the notice.

#include "app/FeaturePlug.h"

class QImage;

namespace varnok::MacroSnapshots {

FeatureMaker feature();

// Writes a drawn screen where the snapshot asks; the snapshot's exit status.
int save(Core& core, const QImage& image);

} // namespace varnok::MacroSnapshots
