/*
 * Draws an outline around a text field from a sibling widget laid over it. An event filter on the
 * field leads each change of focus, geometry or visibility to follow(), which copies the field's
 * state, and paintEvent() strokes the ring only while shown_ is set.
 */
#include "look/FocusRing.h"

#include "look/Theme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace varnok {

// The field needs its parent before this runs, since the ring becomes a child of that same parent
// and shares its coordinates.
FocusRing::FocusRing(QWidget* field) : QWidget(field->parentWidget()), field_(field) {
    Q_ASSERT(field->parentWidget());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    field->installEventFilter(this);
    follow();
}

// A field at 10, 10 of 100 × 20 gets a ring widget at 7, 7 of 106 × 26. The 2-point stroke fills
// the outer part of the 3-point margin and leaves 1 point free beside the field.
void FocusRing::follow() {
    const int o = int(outset);
    setGeometry(field_->geometry().adjusted(-o, -o, o, o));
    shown_ = field_->hasFocus() && field_->isVisible();
    setVisible(field_->isVisible());
    raise();
    update();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_) {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide: follow(); break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FocusRing::paintEvent(QPaintEvent*) {
    if (!shown_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Stroked inside its own edge.
    const QRectF r = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    p.setPen(QPen(Theme::accent.now(), width));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, Theme::radius, Theme::radius);
}

FocusRing* inputFocusRing(QWidget* field) { return new FocusRing(field); }

} // namespace varnok
