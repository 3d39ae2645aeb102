#pragma once
// The status item's picture: one glyph of the icon font, its ink centered in a square two points
// larger than the glyph's size.

#include "platform/StatusBar.h"

#include <QColor>
#include <QIcon>
#include <QImage>

#include <optional>
#include <string>

namespace varnok::StatusImage {

// None when the icon font is not available. Black on transparent, as the menu bar's template.
std::optional<QImage> symbolImage(const std::string& name, double size, const QColor& color = Qt::black,
                                  double devicePixelRatio = 1.0);

// The tray's icon for a state: the glyph in the given colour, drawn at reduced opacity when dimmed;
// a null icon when the font is missing (the tray then draws its own mark).
QIcon trayIcon(const platform::StatusIcon& icon, const QColor& color);

// The program's own icon, for its windows and its about panel: the status item's glyph in white on
// a rounded square of the accent colour, at the sizes desktops ask for. Without the icon font, the
// square alone.
QIcon programIcon();

} // namespace varnok::StatusImage
