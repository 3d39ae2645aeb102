#pragma once
// The interactive region tool ("screencapture -i … FILE") on an X11 desktop: the main monitor's
// real pixels are taken first, shown full screen in a window the window manager leaves alone, with
// the pointer and the keyboard held; a drag over it writes the region as a PNG to FILE, Escape
// ends with no file. Every other tool goes on to the tools it wraps.

#include "platform/ScreenCapture.h"
#include "platform/SystemTools.h"

#include <functional>
#include <memory>

namespace varnok::platform {

class X11RegionTool final : public SystemTools {
public:
    // rootOrigin: where the seam's origin is on the root window.
    X11RegionTool(ScreenCapture& capture, std::function<Point()> rootOrigin, SystemTools& rest);
    ~X11RegionTool() override;

    ToolResult run(const std::filesystem::path& tool, const std::vector<std::string>& args,
                   const std::string& input = {}) override;
    void start(const std::filesystem::path& tool, const std::vector<std::string>& args,
               std::function<void(const ToolResult&)> done = {}, const std::string& input = {}) override;

    // Whether the selection is up (for tests and for a second start, which is refused).
    bool selecting() const;

    class Selection;

private:
    void finish(ToolResult result);
    ScreenCapture& capture_;
    std::function<Point()> rootOrigin_;
    SystemTools& rest_;
    std::unique_ptr<Selection> selection_;
    std::function<void(const ToolResult&)> done_;
};

} // namespace varnok::platform
