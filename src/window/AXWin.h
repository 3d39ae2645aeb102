#pragma once
// Windows of other applications through the accessibility seam: frames, a few attributes, and the
// window under a point. Failures give none (or false, or 0 for a process id); writes report nothing.

#include "platform/AXWindows.h"

#include <optional>
#include <string>

namespace varnok {

class AXWin {
public:
    using Element = platform::AXElement;
    explicit AXWin(platform::AXWindows& ax) : ax_(ax) {}

    std::optional<platform::Rect> frame(Element window) const { return ax_.frame(window); }
    std::optional<platform::Size> size(Element window) const;
    std::optional<platform::AXValue> attr(Element element, std::string_view name) const {
        return ax_.attribute(element, name);
    }
    void set(Element window, platform::Point origin) const { ax_.setPosition(window, origin); }
    void set(Element window, platform::Size size) const { ax_.setSize(window, size); }
    std::optional<std::string> role(Element element) const { return ax_.get<std::string>(element, platform::AXName::role); }
    // The window element under p: the element there, or the window it names, or the nearest window
    // among its first 29 ancestors; none over the desktop.
    std::optional<Element> window(platform::Point at) const;
    std::int32_t pid(Element element) const { return ax_.pid(element); }
    bool settable(Element element, std::string_view name) const { return ax_.isSettable(element, name).value_or(false); }
    bool isFullScreen(Element window) const { return ax_.get<bool>(window, platform::AXName::fullScreen).value_or(false); }

    platform::AXWindows& seam() const { return ax_; }

    static constexpr double pointTimeout = 0.25;

private:
    platform::AXWindows& ax_;
};

} // namespace varnok
