/*
 * Watches widget events through a filter on the application and copies the state of qualifying
 * top-level windows into the shared OwnWindows list. sync adds an entry at a window's first
 * relevant event and refreshes it afterwards, while ids_ links widget and entry until forget or
 * the destructor ends both. Frames and visibility set through the list travel back to the widget
 * by the handlers that sync registers.
 */
#include "platform/qt/OwnWindowMirror.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace varnok::platform {

// The list must outlive the mirror, whose destructor still removes entries from it.
OwnWindowMirror::OwnWindowMirror(OwnWindows& windows) : windows_(windows) {
    if (qApp) qApp->installEventFilter(this);
}

OwnWindowMirror::~OwnWindowMirror() {
    if (qApp) qApp->removeEventFilter(this);
    for (const auto& [widget, id] : ids_) windows_.remove(id);
}

bool OwnWindowMirror::mirrors(const QWidget* w) {
    if (!w || !w->isWindow()) return false;
    // The type is compared whole, so popups and tool windows fail here although isWindow() holds
    // for them.
    const Qt::WindowType type = w->windowType();
    return (type == Qt::Window || type == Qt::Dialog) && !(w->windowFlags() & Qt::FramelessWindowHint);
}

bool OwnWindowMirror::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
        if (mirrors(w)) sync(w);
        break;
    // Not tested with mirrors(): the entry has to go whatever the window's flags are by now, and
    // forget ignores widgets without one.
    case QEvent::Destroy: forget(w); break;
    default: break;
    }
    return false;
}

void OwnWindowMirror::sync(QWidget* w) {
    const QRect g = w->frameGeometry();
    OwnWindow info;
    info.kind = w->metaObject()->className();
    info.frame = {double(g.x()), double(g.y()), double(g.width()), double(g.height())};
    info.visible = w->isVisible();
    info.titled = true;
    info.fullScreen = w->isFullScreen();
    info.takesKeys = true;
    auto it = ids_.find(w);
    if (it == ids_.end()) {
        const OwnWindows::Id id = windows_.add(info, {}, {});
        ids_[w] = id;
        // The handlers can outlast the widget; the guarded pointer turns null when it is
        // destroyed.
        QPointer<QWidget> guarded(w);
        windows_.setFrameHandler(id, [guarded](const Rect& r) {
            if (!guarded) return;
            // The frame includes the window manager's decoration; resize() takes the inside.
            const QSize decoration = guarded->frameGeometry().size() - guarded->size();
            // move() takes the frame's corner. With decoration of 2 by 30, a frame of 800 by 600
            // leaves 798 by 570 for resize().
            guarded->move(int(r.x), int(r.y));
            guarded->resize(int(r.width) - decoration.width(), int(r.height) - decoration.height());
        });
        windows_.setShownHandler(id, [guarded](bool shown) {
            if (guarded) guarded->setVisible(shown);
        });
        windows_.update(id, info);
        return;
    }
    windows_.update(it->second, info);
}

std::optional<OwnWindows::Id> OwnWindowMirror::idOf(const QWidget* w) const {
    const auto it = ids_.find(const_cast<QWidget*>(w));
    if (it == ids_.end()) return std::nullopt;
    return it->second;
}

void OwnWindowMirror::forget(QWidget* w) {
    auto it = ids_.find(w);
    if (it == ids_.end()) return;
    windows_.remove(it->second);
    ids_.erase(it);
}

} // namespace varnok::platform
