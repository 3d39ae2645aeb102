#pragma once
// The snapshot modes of the window management: "snappanels" (the preview and the outline side by
// side) and "testwindow" (the helper's window as it opens).

#include "app/FeaturePlug.h"

#include <QImage>

#include <vector>

namespace varnok {

class Core;

namespace WindowSnapshots {

std::vector<SnapshotMode> modes(Core& core);
// The pictures themselves, in the current look.
QImage snapPanels();
QImage testWindow();

} // namespace WindowSnapshots
} // namespace varnok
