/*
 * A one-shot timer and an application-wide event filter work against each other. Key presses,
 * mouse presses, input method and focus-in events restart the timer, and its expiry sets the
 * application's cursor flash time to zero. The rate read at construction comes back with the next
 * such event, or with destruction during a rest.
 */
#include "look/CaretRest.h"

#include <QApplication>
#include <QEvent>

namespace varnok {

CaretRest::CaretRest(QObject* parent) : QObject(parent), flashMs_(QApplication::cursorFlashTime()) {
    timer_.setSingleShot(true);
    timer_.setInterval(restMs);
    connect(&timer_, &QTimer::timeout, this, [this] { rest(); });
    qApp->installEventFilter(this);
    timer_.start();
}

CaretRest::~CaretRest() {
    if (resting_) QApplication::setCursorFlashTime(flashMs_);
}

void CaretRest::rest() {
    if (resting_) return;
    resting_ = true;
    // No flash time: a steady caret, and no timer behind it.
    QApplication::setCursorFlashTime(0);
}

void CaretRest::wake() {
    if (resting_) {
        resting_ = false;
        QApplication::setCursorFlashTime(flashMs_);
    }
    timer_.start();
}

bool CaretRest::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::InputMethod:
    case QEvent::FocusIn:
        wake();
        break;
    default: break;
    }
    // The filter only watches: false lets every event go on to its receiver.
    return false;
}

} // namespace varnok
