#include "look/DiscardLater.h"

#include <QWidget>

namespace varnok {

void discardLater(QWidget* widget, QObject* owner) {
    if (!widget) return;
    widget->hide();
    widget->setParent(nullptr);
    // Without an event loop (a view built and dropped in one go) the deferred delete never comes
    // before the owner goes; the connection ends by itself when the widget goes first.
    if (owner) QObject::connect(owner, &QObject::destroyed, widget, [widget] { delete widget; });
    widget->deleteLater();
}

} // namespace varnok
