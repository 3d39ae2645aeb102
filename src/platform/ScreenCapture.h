#pragma once
// Pictures of a whole display for finding a template on the screen. Listing and capturing may block
// on the system; callers keep them off the main thread.

#include "platform/Images.h"
#include "platform/Screens.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnok::platform {

struct CaptureDisplay {
    std::uint32_t id = 0;
    Rect frame;   // in points
    bool operator==(const CaptureDisplay&) const = default;
};

class ScreenCapture {
public:
    virtual ~ScreenCapture() = default;
    // The Screen Recording permission, tested without asking the user.
    virtual bool permitted() const = 0;
    // The displays that can be captured, in the capture service's order; none with the system's
    // text when the listing fails.
    virtual std::optional<std::vector<CaptureDisplay>> displays(std::string& error) = 0;
    // The display at width × height pixels, without the windows of the process excluded and without
    // the cursor; none with the system's text when the capture fails.
    virtual std::optional<Picture> capture(std::uint32_t display, std::int32_t excludedPid, std::int64_t width,
                                           std::int64_t height, std::string& error) = 0;
};

} // namespace varnok::platform
