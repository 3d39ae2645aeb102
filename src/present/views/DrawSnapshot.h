#pragma once
// The documentation pictures of the drawing, built from sample strokes as data: the overlay on
// grey with its toolbar at the top, the white board with the grid and its toolbar at the left, and
// the dark board with lines and its toolbar at the right. Drawn in the look currently shown.

#include "present/PresentSettings.h"

#include <QImage>

#include <optional>
#include <string>

namespace varnok::DrawSnapshot {

enum class Picture { drawing, whiteboard, whiteboardDark };

// "drawing", "whiteboard", "whiteboard:dark"; none for any other mode.
std::optional<Picture> pictureFor(const std::string& mode);
// A screen of width × height points at scale.
QImage draw(Picture picture, double width = 1440, double height = 900, double scale = 2);
// The picture's toolbar alone, on transparent ground.
QImage toolbar(Picture picture, double scale = 2);

} // namespace varnok::DrawSnapshot
