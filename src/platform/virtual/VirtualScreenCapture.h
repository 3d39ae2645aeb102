#pragma once
// The simulated desktop's screen picture: each display drawn at its scale from the windows of the
// running applications, back to front, each window one fill colour, then the picture patches that
// tests place. The program's own windows appear only when the capture does not leave them out, and
// the cursor never does. The Screen Recording permission is the desktop's; the listing order of
// the displays, and a listing or capture that fails, can be set.
//
// The region tool ("/usr/sbin/screencapture -i -x -r FILE") crops the picture of the first display
// at the rectangle the test chose, writes it as a PNG and ends; without a rectangle it is cancelled
// and leaves no file.

#include "platform/ScreenCapture.h"
#include "platform/virtual/VirtualAXWindows.h"
#include "platform/virtual/VirtualOwnWindows.h"
#include "platform/virtual/VirtualPermissions.h"
#include "platform/virtual/VirtualScreens.h"
#include "platform/SystemTools.h"

#include <functional>

namespace varnok::platform {

class VirtualScreenCapture final : public ScreenCapture {
public:
    VirtualScreenCapture(VirtualScreens& screens, VirtualAXWindows& windows, VirtualOwnWindows& own,
                         VirtualPermissions& permissions, std::int32_t ownPid);

    bool permitted() const override;
    std::optional<std::vector<CaptureDisplay>> displays(std::string& error) override;
    std::optional<Picture> capture(std::uint32_t display, std::int32_t excludedPid, std::int64_t width,
                                   std::int64_t height, std::string& error) override;

    // A picture shown at a global point, pixel for pixel at the display's scale.
    struct Patch {
        Point at;
        Picture picture;
    };
    std::vector<Patch> patches;
    // The displays' listing order by id; empty: the screens' order.
    std::vector<std::uint32_t> listingOrder;
    std::optional<std::string> listingError;
    std::optional<std::string> captureError;
    int captures = 0;
    // The region the user cuts, in points of the first display; none: cancelled.
    std::optional<Rect> region;

    static std::uint32_t desktopColour() { return 0x3a5f8aff; }
    // A window's fill: its own colour, else one made from its element.
    static std::uint32_t colourOf(AXElement window, const VirtualWindow& w);

    // The whole picture of a display at its scale (or the one given), as the capture would give it.
    std::optional<Picture> picture(std::uint32_t display, bool withOwnWindows, std::optional<double> scale = {}) const;
    // The region tool's answer for its arguments.
    ToolResult regionTool(const std::vector<std::string>& args) const;

private:
    VirtualScreens& screens_;
    VirtualAXWindows& windows_;
    VirtualOwnWindows& own_;
    VirtualPermissions& permissions_;
    std::int32_t ownPid_;
};

} // namespace varnok::platform
