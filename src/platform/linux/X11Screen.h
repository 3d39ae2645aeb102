#pragma once
// Pictures of the real screen of an X11 desktop: the root window's pixels of one monitor
// (GetImage), on a connection of their own. X11 asks for no permission. Without a compositing
// manager the pixels under the program's own windows are not kept anywhere, so those windows are
// in the picture (the excluded process is not left out).
// No xcb header here.

#include "platform/ScreenCapture.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace varnok::platform {

class X11ScreenCapture final : public ScreenCapture {
public:
    // displays: the monitors in the seam's coordinates (X11Windows::displays); rootOrigin: where
    // the seam's origin is on the root window.
    static std::unique_ptr<X11ScreenCapture> open(const std::string& display, std::function<std::vector<Display>()> displays,
                                                  std::function<Point()> rootOrigin);
    ~X11ScreenCapture() override;

    bool permitted() const override { return true; }
    std::optional<std::vector<CaptureDisplay>> displays(std::string& error) override;
    // Scaled to width × height (nearest pixel) when that is not the monitor's own size.
    std::optional<Picture> capture(std::uint32_t display, std::int32_t excludedPid, std::int64_t width, std::int64_t height,
                                   std::string& error) override;

    struct Impl;

private:
    explicit X11ScreenCapture(std::unique_ptr<Impl> d);
    std::unique_ptr<Impl> d_;
};

} // namespace varnok::platform
