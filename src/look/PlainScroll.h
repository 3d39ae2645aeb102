#pragma once
// A scroll area without a frame or a ground of its own, so that the screen's ground shows through;
// its content takes the area's width and it scrolls sideways only when asked to.

#include <QScrollArea>

namespace varnok {

QScrollArea* plainScrollArea(QWidget* parent, Qt::ScrollBarPolicy vertical = Qt::ScrollBarAsNeeded,
                             Qt::ScrollBarPolicy horizontal = Qt::ScrollBarAlwaysOff);

} // namespace varnok
