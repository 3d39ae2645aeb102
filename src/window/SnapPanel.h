#pragma once
// The two floating panels of a drag: the snap preview and the resize outline. The drag engine calls
// them on the main thread with bottom-left rectangles (primary screen's bottom as y 0), which
// shown() keeps; none hides. The Qt panels live in window/views; KeptPanel only keeps the value.

#include "platform/Screens.h"

#include <optional>

namespace varnok {

class SnapPanel {
public:
    virtual ~SnapPanel() = default;
    virtual void show(std::optional<platform::Rect> bottomLeft) = 0;
    virtual std::optional<platform::Rect> shown() const = 0;
};

class KeptPanel final : public SnapPanel {
public:
    void show(std::optional<platform::Rect> r) override {
        shown_ = r;
        ++shows;
    }
    std::optional<platform::Rect> shown() const override { return shown_; }
    int shows = 0;

private:
    std::optional<platform::Rect> shown_;
};

} // namespace varnok
