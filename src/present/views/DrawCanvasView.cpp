/*
 * Draws one canvas from two layers: a cached picture of the ground and finished strokes, and the
 * live stroke painted over it. Whatever changes the lower layer goes through rebuildCache, while
 * renderLive only marks the area the live stroke touches. On a shaped canvas both also renew the
 * window's mask, which must cover all that is drawn. Export takes another path: image draws
 * everything afresh, and pngData encodes it. Mouse and tablet events are turned into canvas points
 * and passed to the session by mouse.
 */
#include "present/views/DrawCanvasView.h"

#include "base/L10n.h"
#include "present/views/DrawSession.h"

#include <QBitmap>
#include <QBuffer>
#include <QPainterPath>
#include <QMouseEvent>
#include <QPainter>
#include <QTabletEvent>

#include <algorithm>
#include <cmath>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace varnok {

DrawCanvasView::DrawCanvasView(QSize size, DrawPoint origin, double scale, QWidget* parent)
    : QWidget(parent), frame_{origin, static_cast<double>(size.width()), static_cast<double>(size.height())},
      scale_(scale) {
    resize(size);
    setAttribute(Qt::WA_TabletTracking, false);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
    setAccessibleName(QString::fromStdString(L("描く面")));
    rebuildCache();
}

void DrawCanvasView::setGround(std::optional<DrawGround> ground) {
    ground_ = std::move(ground);
    rebuildCache();
}

void DrawCanvasView::setPattern(BoardPattern pattern, bool dark) {
    DrawGround g = ground_.value_or(DrawGround{});
    // A plain board is stored as no pattern. The ground's other fields keep their values, and a
    // canvas without a ground gets a default one.
    g.pattern = pattern == BoardPattern::plain ? std::nullopt : std::optional(pattern);
    g.dark = dark;
    ground_ = g;
    rebuildCache();
}

void DrawCanvasView::render(const std::vector<DrawStroke>& strokes) {
    strokes_ = strokes;
    rebuildCache();
}

QRect DrawCanvasView::liveArea() const {
    if (!live_) return {};
    return DrawRender::bounds(*live_, frame_).toAlignedRect();
}

// Takes the whole stroke each time, not just the new points; nullopt removes it.
QRect DrawCanvasView::renderLive(const std::optional<DrawStroke>& stroke) {
    QRect dirty;
    // A freehand stroke that only grew repaints its new tail; anything else where it was and is.
    if (live_ && stroke && freehand(stroke->tool) && stroke->tool == live_->tool &&
        stroke->points.size() > live_->points.size() && !live_->points.empty() &&
        stroke->points.front() == live_->points.front()) {
        // The tail begins at the last point already drawn, so the joining segment is repainted
        // too. Going from 5 points to 8, it takes indices 4 to 7.
        DrawStroke tail = *stroke;
        tail.points.assign(stroke->points.begin() + static_cast<std::ptrdiff_t>(live_->points.size() - 1),
                           stroke->points.end());
        dirty = DrawRender::bounds(tail, frame_).toAlignedRect();
        live_ = stroke;
        lastLive_ = lastLive_.united(dirty);
    } else {
        live_ = stroke;
        const QRect now = liveArea();
        // The old area is included so that the previous stroke is wiped. With no new stroke, the
        // old area is all that is left to repaint.
        dirty = lastLive_.united(now);
        lastLive_ = now;
    }
    // The mask must grow with the stroke, or its new part would be cut off.
    if (shaped_) reshape();
    update(dirty);
    return dirty;
}

void DrawCanvasView::rebuildCache() {
    const int w = static_cast<int>(frame_.width * scale_), h = static_cast<int>(frame_.height * scale_);
    if (w <= 0 || h <= 0) {
        cache_ = QImage();
        return;
    }
    if (cache_.size() != QSize(w, h)) cache_ = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    cache_.fill(Qt::transparent);
    // Set before the painter starts, so drawing is in canvas points while the picture has scale_
    // times as many pixels each way.
    cache_.setDevicePixelRatio(scale_);
    {
        QPainter p(&cache_);
        if (ground_) DrawRender::ground(p, *ground_, frame_);
        DrawRender::strokes(p, strokes_, frame_);
    }
    ++cacheBuilds_;
    // Masks count in widget points, so the picture is brought down from screen pixels to the
    // widget's size first.
    if (shaped_) strokesShape_ = QRegion(QBitmap::fromImage(
                      cache_.scaled(width(), height()).createAlphaMask(Qt::MonoOnly | Qt::ThresholdDither)));
    reshape();
    update();
}

void DrawCanvasView::setShaped(bool shaped) {
    shaped_ = shaped;
    // strokesShape_ is only worked out while shaped, so turning this on needs a rebuild.
    rebuildCache();
    if (!shaped_ && window()) window()->clearMask();
}

QRegion DrawCanvasView::shape() const {
    QRegion r = strokesShape_;
    if (live_) {
        const QPainterPath path = DrawRender::painterPath(DrawGeometry::path(*live_), frame_);
        QPainterPathStroker stroker;
        // Leaves one point to spare on each side: a stroke 3 wide is masked 5 wide, and anything
        // thinner than 1 gets 3.
        stroker.setWidth(std::max(live_->width, 1.0) + 2);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        r += QRegion(stroker.createStroke(path).toFillPolygon().toPolygon(), Qt::WindingFill);
    }
    for (auto* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible()) r += child->geometry();
    return r;
}

void DrawCanvasView::reshape() {
    // A canvas that is its own window gets no mask from here.
    if (!shaped_ || !window() || window() == this) return;
    QRegion r = shape();
    // An empty mask would mean no mask at all: keep one point.
    if (r.isEmpty()) r = QRegion(0, 0, 1, 1);
    window()->setMask(r.translated(mapTo(window(), QPoint(0, 0))));
}

void DrawCanvasView::paintShown(QPainter& p) {
    p.drawImage(QPointF(0, 0), cache_);
    if (live_) DrawRender::stroke(p, *live_, frame_);
}

void DrawCanvasView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Source also copies the transparent pixels, which wipes the earlier live stroke; the normal
    // mode would leave it showing through.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPointF(0, 0), cache_);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (live_) DrawRender::stroke(p, *live_, frame_);
}

void DrawCanvasView::resizeEvent(QResizeEvent*) {
    // The first resize only confirms the size given to the constructor, which has already built
    // the picture.
    if (width() == static_cast<int>(frame_.width) && height() == static_cast<int>(frame_.height)) return;
    frame_.width = width();
    frame_.height = height();
    rebuildCache();
}

void DrawCanvasView::paintAll(QPainter& p) const {
    if (ground_) DrawRender::ground(p, *ground_, frame_);
    DrawRender::strokes(p, strokes_, frame_);
    if (live_) DrawRender::stroke(p, *live_, frame_);
}

QImage DrawCanvasView::image() const {
    const int w = static_cast<int>(frame_.width * scale_), h = static_cast<int>(frame_.height * scale_);
    if (w <= 0 || h <= 0) return {};
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    if (img.isNull()) return {};
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        // Scaled through the painter and not by a pixel ratio, so the picture is a plain bitmap at
        // full pixel size.
        p.scale(scale_, scale_);
        paintAll(p);
    }
    // PNG stores dots per metre, and an inch is 0.0254 m: scale 2 means 144 dpi, or 5669 dots per
    // metre.
    const int dpm = static_cast<int>(std::lround(72.0 * scale_ / 0.0254));
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    return img;
}

std::optional<QByteArray> DrawCanvasView::pngData() const {
    QByteArray out;
    {
        // The inner block frees the bitmap before the trim below, which could not give it back
        // while it was still held.
        QImage img = image();
        if (img.isNull()) return std::nullopt;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        if (!img.save(&buffer, "PNG")) return std::nullopt;
    }
#if defined(__GLIBC__)
    // The bitmap of a full board is tens of megabytes: give it back to the system now.
    malloc_trim(0);
#endif
    return out;
}

void DrawCanvasView::mouse(int phase, const CanvasInput& input) {
    // Holds the session alive for the whole call, even if its owner drops it while handling the
    // input. With the session gone, input is ignored.
    auto s = session.lock();
    if (!s) return;
    switch (phase) {
    case 0: s->mouseDown(input, *this); break;
    case 1: s->mouseDragged(input, *this); break;
    default: s->mouseUp(input, *this); break;
    }
}

namespace {
CanvasInput inputOf(const DrawCanvasView& c, QPointF pos, Qt::KeyboardModifiers mods) {
    // On a canvas 600 high, a widget y of 100 becomes 500. Pressure stays empty for a mouse.
    return {c.fromWidget(pos), mods.testFlag(Qt::ShiftModifier), std::nullopt};
}
} // namespace

void DrawCanvasView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    mouse(0, inputOf(*this, e->position(), e->modifiers()));
}

void DrawCanvasView::mouseMoveEvent(QMouseEvent* e) {
    // Qt reports no single button for a move, so the set of held buttons is tested.
    if (!(e->buttons() & Qt::LeftButton)) return;
    mouse(1, inputOf(*this, e->position(), e->modifiers()));
}

void DrawCanvasView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    mouse(2, inputOf(*this, e->position(), e->modifiers()));
}

void DrawCanvasView::tabletEvent(QTabletEvent* e) {
    CanvasInput in = inputOf(*this, e->position(), e->modifiers());
    in.pressure = static_cast<float>(e->pressure());
    switch (e->type()) {
    case QEvent::TabletPress: mouse(0, in); break;
    case QEvent::TabletMove:
        // A pen hovering without touching draws nothing.
        if (e->buttons() & Qt::LeftButton) mouse(1, in);
        break;
    case QEvent::TabletRelease: mouse(2, in); break;
    default: return;
    }
    e->accept();   // no mouse event is made from it then
}

} // namespace varnok
