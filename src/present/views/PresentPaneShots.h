#pragma once
// The snapshot modes of the presentation page: "presentfull" (the page in a frame of 840 × 2300 on
// the ground) and "presentcandidates" (the drawing section with the width editor's popup open over
// 2, 4, 7, 10, so that its reset shows). The page of the main window ("present") is the main window's.

#include "app/FeaturePlug.h"
#include "present/views/PresentPane.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

#include <vector>

namespace varnok {

class Core;

namespace PresentPaneShots {

inline constexpr int fullWidth = 840, fullHeight = 2300, candidatesHeight = 1000;

std::vector<SnapshotMode> modes(Core& core);
// The screens as they open, and their pictures in the current look at twice the points; a screen
// is drawn once its layout has settled (after the events that follow its showing).
struct Screen {
    std::unique_ptr<QWidget> frame;
    QWidget* popup = nullptr;
    // Runs before the picture is taken, once the frame has its final layout (opens the popup there).
    std::function<void()> settled;
    QImage picture() const;
};
Screen full(const PresentPane::Services& services);
Screen candidates(const PresentPane::Services& services);

} // namespace PresentPaneShots
} // namespace varnok
