#pragma once
// A popover's own frame: a panel with a border and an arrow that points at the control that opened
// it. It opens below the control, or above it where the screen has no room below, and stays inside
// the screen's available area and, where that is wide enough, inside the control's window. Cards that
// float over a page keep clear of the popover on screen (shownFrame, onShownChange).

#include "base/Subscription.h"

#include <QRect>
#include <QWidget>

#include <functional>
#include <optional>

namespace varnok {

class PopoverFrame : public QWidget {
public:
    static constexpr int arrowHeight = 8, arrowHalf = 9, edge = 8;

    struct Placement {
        QPoint topLeft;
        int arrowX = 0;   // the arrow's tip, from the popover's left edge
        bool below = true;
        bool operator==(const Placement&) const = default;
    };
    // Where a popover of this size (the arrow included) goes against the anchor's rectangle: its
    // arrow on the anchor's middle, 8 points from the area's edges, inside the window where it fits.
    static Placement place(QSize size, QRect anchor, QRect area, std::optional<QRect> window);

    explicit PopoverFrame(QWidget* parent = nullptr);

    // Sizes the popover and places it against the anchor on the anchor's screen; before show().
    void placeAt(const QWidget& anchor);
    const Placement& placement() const { return placement_; }

    // The frame of the popover on screen, in global coordinates; none while none is shown.
    static std::optional<QRect> shownFrame();
    static Subscription onShownChange(std::function<void()> fn);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The panel's outline, the arrow included, in the popover's own coordinates, inset from the
    // window's edges by so much.
    QPainterPath outline(double inset) const;
    void arrowSide(bool below);

    Placement placement_;
};

} // namespace varnok
