#pragma once
// The snap preview and the resize outline as Qt tool windows: frameless, on top, transparent for
// input, taking no focus and no task-bar entry, translucent where the desktop composes. Each is made
// at its first show and kept; the preview fades in unless Reduce Motion is on.

#include "window/SnapPanel.h"

#include <QColor>

#include <functional>
#include <memory>

class QPainter;
class QRectF;
class QWidget;

namespace varnok {

class QtSnapPanel final : public SnapPanel {
public:
    enum class Style { preview, outline };
    static constexpr int fadeMilliseconds = 120;

    // primaryHeight turns the bottom-left rectangles back; reduceMotion may be empty.
    QtSnapPanel(Style style, std::function<double()> primaryHeight, std::function<bool()> reduceMotion);
    ~QtSnapPanel() override;
    QtSnapPanel(const QtSnapPanel&) = delete;
    QtSnapPanel& operator=(const QtSnapPanel&) = delete;

    void show(std::optional<platform::Rect> bottomLeft) override;
    std::optional<platform::Rect> shown() const override { return shown_; }

    // Null before the first show.
    QWidget* window() const;
    // The panel's face in r, for the window and for pictures of it.
    static void paint(QPainter& painter, const QRectF& r, Style style);

private:
    class Window;
    Style style_;
    std::function<double()> primaryHeight_;
    std::function<bool()> reduceMotion_;
    std::unique_ptr<Window> window_;
    std::optional<platform::Rect> shown_;
};

} // namespace varnok
