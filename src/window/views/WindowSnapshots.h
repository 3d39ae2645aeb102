#pragma once
// The snapshot modes of the window management: "snappanels" (the preview and the outline side by
// side) and "testwindow" (the helper's window as it opens)
// and "windowchoices" (the window action and window spot tiles).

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
QImage windowChoices();

} // namespace WindowSnapshots
} // namespace varnok
