#pragma once
// One window of the cursor highlight: the pointer's shape, one screen's spotlight or a click's
// ripple. Frameless, above everything, never taking the focus or the mouse; a hidden highlight is a
// panel at alpha 0 that stays ordered in. What it shows is drawn by its painter, at paint time.

#include "present/views/DrawPanel.h"

#include <QWidget>

#include <functional>

class QPainter;

namespace varnok {

class CursorOverlayPanel : public QWidget {
public:
    static constexpr const char* kind = "CursorOverlayPanel";
    static constexpr bool canBecomeKey = false;
    static constexpr bool canBecomeMain = false;

    // frame: global top-left points.
    // fullScreen: the panel covers its screen (the spotlight).
    CursorOverlayPanel(platform::Rect frame, int level, platform::OwnWindows* windows, bool fullScreen = false);
    ~CursorOverlayPanel() override;

    // Draws the content into the panel's own rectangle (top-left origin).
    std::function<void(QPainter&, double width, double height)> painter;

    platform::Rect frame() const { return entry_.window().frame; }
    void setFrame(platform::Rect frame);
    void moveOrigin(platform::Point origin);
    int level() const { return entry_.window().level; }
    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    void orderFront();
    void orderOut();
    bool isShown() const { return entry_.window().visible; }
    // What the panel shows now, at scale, alpha applied.
    QImage image(double scale = 1) const;
    // Asks for a new picture.
    void redraw() { update(); }
    // What the panel draws on, in its own coordinates: where the desktop does not compose, the
    // window is cut to it, since a translucent window would paint over what lies below.
    void setShape(const QRegion& region);
    bool shaped() const { return shaped_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OwnWindowEntry entry_;
    double alpha_ = 0;
    bool fullScreen_;
    bool shaped_;
};

} // namespace varnok
