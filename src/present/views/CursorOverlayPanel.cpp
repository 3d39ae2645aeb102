/*
 * Shows one piece of the cursor highlight in a transparent window that lets the mouse through. The
 * frame is kept exactly, fractions included, in entry_, while the Qt window gets whole numbers
 * made from it. Position, alpha and visibility are therefore set in both places and must change
 * together. paintEvent and image both draw through the painter callback, and without one they draw
 * nothing.
 */
#include "present/views/CursorOverlayPanel.h"

#include "look/Overlays.h"
#include "platform/qt/QtHost.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegion>

#include <cmath>

namespace varnok {

namespace {
// floor, unlike a plain cast, also rounds down left of or above the primary screen: -3.2 becomes
// -4. A width of 48.5 becomes 49.
QRect qtRect(const platform::Rect& r) {
    return QRect(static_cast<int>(std::floor(r.x)), static_cast<int>(std::floor(r.y)),
                 static_cast<int>(std::ceil(r.width)), static_cast<int>(std::ceil(r.height)));
}
} // namespace

CursorOverlayPanel::CursorOverlayPanel(platform::Rect frame, int level, platform::OwnWindows* windows, bool fullScreen)
    : QWidget(nullptr), entry_(windows, platform::OwnWindow{kind, frame, level, false, true}), fullScreen_(fullScreen),
      shaped_(!DrawPanel::desktopComposites()) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput |
                   Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint | Overlays::aboveEverything());
    setGeometry(qtRect(frame));
    // Matches alpha_, so a panel that is ordered in stays unseen until setAlpha.
    platform::QtHost::setOpacity(*this, 0);
    entry_.connect({}, {});
}

CursorOverlayPanel::~CursorOverlayPanel() = default;

void CursorOverlayPanel::setFrame(platform::Rect frame) {
    entry_.setFrame(frame);
    setGeometry(qtRect(frame));
}

void CursorOverlayPanel::moveOrigin(platform::Point origin) {
    platform::Rect f = frame();
    f.x = origin.x;
    f.y = origin.y;
    entry_.setFrame(f);
    // Rounds as qtRect does and leaves the size alone.
    move(static_cast<int>(std::floor(f.x)), static_cast<int>(std::floor(f.y)));
}

void CursorOverlayPanel::setAlpha(double alpha) {
    alpha_ = alpha;
    // The offscreen platform has no window opacity and says so on every change.
    platform::QtHost::setOpacity(*this, alpha);
}

void CursorOverlayPanel::setShape(const QRegion& region) {
    if (shaped_) setMask(region);
}

void CursorOverlayPanel::orderFront() {
    entry_.setVisible(true);
    if (fullScreen_)
        platform::QtHost::showFullScreenOn(*this, frame());
    else if (!isVisible())
        show();
    platform::QtHost::raise(*this);
}

void CursorOverlayPanel::orderOut() {
    entry_.setVisible(false);
    hide();
}

QImage CursorOverlayPanel::image(double scale) const {
    const platform::Rect f = frame();
    QImage out(static_cast<int>(std::ceil(f.width * scale)), static_cast<int>(std::ceil(f.height * scale)),
               QImage::Format_ARGB32_Premultiplied);
    // The painter keeps working in points: a 48 × 48 panel at scale 2 gives 96 × 96 pixels.
    out.setDevicePixelRatio(scale);
    out.fill(Qt::transparent);
    if (painter) {
        QPainter p(&out);
        p.setRenderHint(QPainter::Antialiasing);
        // The window's opacity isn't part of the drawing, so the picture has to apply alpha
        // itself; paintEvent leaves it to the window.
        p.setOpacity(alpha_);
        painter(p, f.width, f.height);
    }
    return out;
}

void CursorOverlayPanel::paintEvent(QPaintEvent*) {
    if (!painter) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawing transparent in the normal mode would change nothing; Source replaces the old pixels
    // and so clears them.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter(p, width(), height());
}

} // namespace varnok
