/*
 * Filters the popover's events from a child object: a show event queues two focus clears, and the
 * event itself still goes on to the popover.
 */
#include "look/QuietPopoverFocus.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace varnok {

QuietPopoverFocus* QuietPopoverFocus::install(QWidget* popover, bool keep) { return new QuietPopoverFocus(popover, keep); }

QuietPopoverFocus::QuietPopoverFocus(QWidget* popover, bool keep) : QObject(popover), popover_(popover), keep_(keep) {
    popover->installEventFilter(this);
}

bool QuietPopoverFocus::eventFilter(QObject* watched, QEvent* event) {
    if (watched == popover_ && event->type() == QEvent::Show && !keep_) {
        QPointer<QWidget> popover = popover_;
        auto clear = [popover] {
            if (!popover) return;
            if (QWidget* focused = popover->window()->focusWidget()) focused->clearFocus();
        };
        // The popover is the timer's context object, so a clear still pending is dropped when the
        // popover is destroyed.
        QTimer::singleShot(0, popover_, clear);
        QTimer::singleShot(100, popover_, clear);
    }
    return false;
}

} // namespace varnok
