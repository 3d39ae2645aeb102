#include "look/PopoverFrame.h"

#include "look/Theme.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>

#include <algorithm>

namespace varnok {

namespace {

struct Shown {
    QPointer<PopoverFrame> popover;
    ObserverList<> changed;
};

Shown& shown() {
    static Shown s;
    return s;
}

void tell() { shown().changed.snapshot()(); }

} // namespace

PopoverFrame::Placement PopoverFrame::place(QSize size, QRect anchor, QRect area, std::optional<QRect> window) {
    Placement p;
    // The window bounds it across where the popover fits in it; the screen bounds it always.
    QRect across = area.adjusted(edge, 0, -edge, 0);
    if (window) {
        const QRect inWindow = window->intersected(area).adjusted(edge, 0, -edge, 0);
        if (inWindow.width() >= size.width()) across = inWindow;
    }
    const int mid = anchor.x() + anchor.width() / 2;
    int x = mid - size.width() / 2;
    x = std::max(across.left(), std::min(x, across.right() + 1 - size.width()));
    // When it does not fit at all, the left edge wins, as a page's text starts there.
    x = std::max(x, area.left());
    const int roomBelow = area.bottom() + 1 - edge - (anchor.bottom() + 1);
    const int roomAbove = anchor.top() - (area.top() + edge);
    p.below = roomBelow >= size.height() || roomBelow >= roomAbove;
    int y = p.below ? anchor.bottom() + 1 : anchor.top() - size.height();
    y = std::max(area.top() + edge, std::min(y, area.bottom() + 1 - edge - size.height()));
    y = std::max(y, area.top());
    p.topLeft = QPoint(x, y);
    const int corner = int(Theme::radius) + arrowHalf;
    p.arrowX = std::clamp(mid - x, corner, std::max(corner, size.width() - corner));
    return p;
}

PopoverFrame::PopoverFrame(QWidget* parent) : QWidget(parent) { arrowSide(true); }

void PopoverFrame::arrowSide(bool below) {
    setContentsMargins(0, below ? arrowHeight : 0, 0, below ? 0 : arrowHeight);
}

void PopoverFrame::placeAt(const QWidget& anchor) {
    adjustSize();
    const QRect rect(anchor.mapToGlobal(QPoint(0, 0)), anchor.size());
    QScreen* screen = anchor.screen() ? anchor.screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(rect.topLeft() - QPoint(4000, 4000), QSize(8000, 8000));
    const QWidget* window = anchor.window();
    const std::optional<QRect> bounds =
        window && window != this ? std::optional(window->frameGeometry()) : std::nullopt;
    placement_ = place(size(), rect, area, bounds);
    arrowSide(placement_.below);
    // The client rectangle, not the frame: a popup has none, and a guessed one would shift it.
    setGeometry(QRect(placement_.topLeft, size()));
    setMask(QRegion(outline(0).toFillPolygon().toPolygon()));
    update();
}

QPainterPath PopoverFrame::outline(double inset) const {
    const bool below = placement_.below;
    const QRectF panel = QRectF(rect()).adjusted(inset, below ? arrowHeight + inset : inset, -inset,
                                                 below ? -inset : -arrowHeight - inset);
    QPainterPath path;
    path.addRoundedRect(panel, Theme::radius, Theme::radius);
    QPainterPath arrow;
    // Not placed yet (drawn alone): the arrow in the middle.
    const double x = placement_.arrowX > 0 ? placement_.arrowX : width() / 2.0;
    const double base = below ? panel.top() + 1 : panel.bottom() - 1;
    const double tip = below ? inset : height() - inset;
    arrow.moveTo(x - arrowHalf, base);
    arrow.lineTo(x, tip);
    arrow.lineTo(x + arrowHalf, base);
    arrow.closeSubpath();
    return path.united(arrow);
}

void PopoverFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Outside the outline, where no mask cuts the window (a grab), the page's own colour.
    p.fillRect(rect(), Theme::surface.now());
    // The hairline's middle half a pixel inside the window's edge, so that the mask keeps it whole.
    const QPainterPath path = outline(0.5);
    p.fillPath(path, Theme::ground.now());
    // A hairline that stands out on a page of the same ground, light or dark.
    p.setPen(QPen(Theme::look() == Look::dark ? QColor(255, 255, 255, 64) : QColor(0, 0, 0, 56), 1));
    p.drawPath(path);
}

void PopoverFrame::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (isWindow()) {
        shown().popover = this;
        tell();
    }
}

void PopoverFrame::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (shown().popover == this) {
        shown().popover = nullptr;
        tell();
    }
}

void PopoverFrame::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (shown().popover == this) tell();
}

void PopoverFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (isWindow() && !mask().isEmpty()) setMask(QRegion(outline(0).toFillPolygon().toPolygon()));
    if (shown().popover == this) tell();
}

std::optional<QRect> PopoverFrame::shownFrame() {
    if (PopoverFrame* p = shown().popover; p && p->isVisible()) return QRect(p->mapToGlobal(QPoint(0, 0)), p->size());
    return std::nullopt;
}

Subscription PopoverFrame::onShownChange(std::function<void()> fn) { return shown().changed.add(std::move(fn)); }

} // namespace varnok
