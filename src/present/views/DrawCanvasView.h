#pragma once
// What one drawing panel shows: the board's ground and ruling, the finished strokes and the stroke
// being drawn. The finished strokes are kept as a picture at the screen's scale, rebuilt when they
// change, so a drag repaints only the live stroke over it. The canvas hands its mouse and tablet
// input, as points in its own y-up coordinates, to the session it belongs to.

#include "present/views/DrawRender.h"

#include <QByteArray>
#include <QImage>
#include <QRegion>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace varnok {

class DrawSession;

// One point of a gesture as the session sees it.
struct CanvasInput {
    DrawPoint point;                 // the canvas's own coordinates, y upwards
    bool shift = false;
    std::optional<float> pressure;   // tablet pens only
};

class DrawCanvasView : public QWidget {
public:
    DrawCanvasView(QSize size, DrawPoint origin, double scale, QWidget* parent = nullptr);

    std::weak_ptr<DrawSession> session;

    DrawPoint origin() const { return frame_.origin; }
    double scale() const { return scale_; }
    DrawFrame frame() const { return frame_; }
    DrawPoint toDoc(DrawPoint view) const { return {view.x + frame_.origin.x, view.y + frame_.origin.y}; }
    // Qt's y-down widget point into the canvas's y-up one, and back.
    DrawPoint fromWidget(QPointF p) const { return {p.x(), frame_.height - p.y()}; }
    QPointF toWidget(DrawPoint p) const { return {p.x, frame_.height - p.y}; }

    // The board's ground and ruling; none on an overlay.
    void setGround(std::optional<DrawGround> ground);
    void setPattern(BoardPattern pattern, bool dark);
    const std::optional<DrawGround>& ground() const { return ground_; }

    void render(const std::vector<DrawStroke>& strokes);
    // Returns the part of the canvas that needs painting again.
    QRect renderLive(const std::optional<DrawStroke>& stroke);
    const std::vector<DrawStroke>& shownStrokes() const { return strokes_; }
    const std::optional<DrawStroke>& liveStroke() const { return live_; }

    // The canvas as a PNG at its scale (8-bit sRGB, 72 × scale dpi); transparent where an overlay
    // has nothing. The bitmap is freed before this returns.
    std::optional<QByteArray> pngData() const;
    // The whole canvas, as pngData draws it.
    QImage image() const;

    // How many times the finished strokes' picture was rebuilt (for the benchmarks and tests).
    int cacheBuilds() const { return cacheBuilds_; }
    // Paints what the screen shows into p at the canvas's size (the cached picture and the live stroke).
    void paintShown(QPainter& p);

    // On a desktop that does not compose, a translucent window paints over what is below it: the
    // window is then cut to what the canvas draws.
    void setShaped(bool shaped);
    bool shaped() const { return shaped_; }
    QRegion shape() const;

    // Input from the simulated desktop: a point in the canvas's y-up coordinates.
    void mouse(int phase, const CanvasInput& input);   // 0 down, 1 dragged, 2 up

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;

private:
    void rebuildCache();
    void paintAll(QPainter& p) const;
    QRect liveArea() const;
    void reshape();

    DrawFrame frame_;
    double scale_;
    std::optional<DrawGround> ground_;
    std::vector<DrawStroke> strokes_;
    std::optional<DrawStroke> live_;
    QImage cache_;
    int cacheBuilds_ = 0;
    QRect lastLive_;
    bool shaped_ = false;
    QRegion strokesShape_;
};

} // namespace varnok
