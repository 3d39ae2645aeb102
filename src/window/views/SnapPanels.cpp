/*
 * Shows a translucent rectangle over the desktop, as a filled preview or a bordered outline. The
 * window is made at the first show with a frame and then reused: later calls move it, and a call
 * without a frame hides it. How it draws is settled at that creation, by painting with alpha where
 * the desktop composes and by cutting the window's shape where it does not.
 */
#include "window/views/SnapPanels.h"

#include "look/Overlays.h"
#include "platform/qt/QtHost.h"

#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QRegion>
#include <QWidget>

namespace varnok {

namespace {
constexpr double kRadius = 6;
const QColor kFill(0x2C, 0x4A, 0x6B);
const QColor kBorder(0x9D, 0xB8, 0xD3);

// Where the desktop does not compose, the translucent fill cannot show what is below it: the panel
// keeps its edge and a fill of thin lines, and the rest is cut away.
QRegion seeThrough(QSize size) {
    constexpr int edge = 3, line = 2, step = 10;
    const QRect all(QPoint(0, 0), size);
    QRegion r = QRegion(all).subtracted(QRegion(all.adjusted(edge, edge, -edge, -edge)));
    for (int y = edge + step / 2; y < size.height() - edge; y += step) r += QRect(0, y, size.width(), line);
    return r;
}
} // namespace

class QtSnapPanel::Window final : public QWidget {
public:
    explicit Window(Style style)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus),
          style_(style), shaped_(!Overlays::desktopComposites()) {
        // Together with the window flags, these keep the panel from taking focus or pointer
        // events, so a drag beneath it goes on undisturbed.
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setWindowTitle(style == Style::preview ? "SnapPreview" : "ResizeOutline");
        Overlays::onEveryWorkspace(*this);
        fade_.setTargetObject(this);
        fade_.setPropertyName("windowOpacity");
        fade_.setDuration(fadeMilliseconds);
        fade_.setStartValue(0.0);
        fade_.setEndValue(1.0);
    }
    QPropertyAnimation fade_;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The mask already cuts the shape, so an opaque fill is enough here.
        if (shaped_) p.fillRect(rect(), kBorder);
        else paint(p, QRectF(rect()), style_);
    }
    void resizeEvent(QResizeEvent*) override {
        // The mask is built for one size and has to be rebuilt whenever the size changes.
        if (shaped_) setMask(seeThrough(size()));
    }

private:
    Style style_;
    bool shaped_;
};

QtSnapPanel::QtSnapPanel(Style style, std::function<double()> primaryHeight, std::function<bool()> reduceMotion)
    : style_(style), primaryHeight_(std::move(primaryHeight)), reduceMotion_(std::move(reduceMotion)) {}

// Defined here because window_ can only delete a Window where that type is complete.
QtSnapPanel::~QtSnapPanel() = default;

QWidget* QtSnapPanel::window() const { return window_.get(); }

void QtSnapPanel::paint(QPainter& p, const QRectF& r, Style style) {
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = kFill;
    fill.setAlphaF(style == Style::preview ? 0.2f : 0.12f);
    if (style == Style::preview) {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(r, kRadius, kRadius);
        return;
    }
    p.setPen(QPen(kBorder, 2));
    p.setBrush(fill);
    // The 2-wide pen is centred on the path, so the rectangle is drawn 1 further in; otherwise the
    // outer half of the border would be clipped.
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), kRadius, kRadius);
}

void QtSnapPanel::show(std::optional<platform::Rect> r) {
    if (!r) {
        if (window_) {
            // An unfinished fade would go on changing the opacity of the hidden window.
            window_->fade_.stop();
            window_->hide();
        }
        shown_.reset();
        return;
    }
    if (!window_) window_ = std::make_unique<Window>(style_);
    const bool wasHidden = !window_->isVisible();
    const double h = primaryHeight_ ? primaryHeight_() : 0;
    // r counts y upwards from the bottom of the primary screen, Qt downwards from its top: with
    // height 1080, y 200 and height 400 give a top of 480.
    window_->setGeometry(QRect(int(std::lround(r->x)), int(std::lround(h - r->y - r->height)), int(std::lround(r->width)),
                               int(std::lround(r->height))));
    shown_ = r;
    // A visible panel is only moved; a fade under way continues instead of starting again at every
    // new frame.
    if (!wasHidden) return;
    const bool still = style_ == Style::outline || (reduceMotion_ && reduceMotion_());
    // The opacity is set before the window appears, as a fading panel would otherwise flash at its
    // previous opacity. The outline, and any panel under reduced motion, starts fully opaque.
    platform::QtHost::setOpacity(*window_, still ? 1.0 : 0.0);
    window_->show();
    platform::QtHost::raise(*window_);
    if (!still) window_->fade_.start();
}

} // namespace varnok
