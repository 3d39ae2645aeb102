#pragma once
// Places the focused window of an application, named by its bundle identifier, after something was
// opened in it: read the title before opening, wait until the window changed (or carries the title
// it should), then place it. Spots that a window action covers go to window management; the browser
// placement, the top-left corner with offsets and the center are placed here, all within the first
// screen's visible area. Nothing is reported: a missing application or window, an unreadable size
// and a refused write end an operation quietly. Main thread.

#include "base/Task.h"
#include "platform/AXWindows.h"
#include "platform/Screens.h"
#include "platform/Workspace.h"
#include "window/WindowAction.h"
#include "window/WindowSpot.h"

#include <functional>
#include <optional>
#include <string>

namespace varnok {

class WindowArranger {
public:
    // Window management's placing of a window (none: the front one); cycle steps a repeated half
    // through its widths.
    using Perform = std::function<void(WindowAction action, std::optional<platform::AXElement> window, bool cycle)>;

    WindowArranger(platform::AXWindows& ax, platform::Workspace& workspace, platform::Screens& screens,
                   Scheduler& scheduler, Perform perform)
        : ax_(ax), workspace_(workspace), screens_(screens), scheduler_(scheduler), perform_(std::move(perform)) {}

    static constexpr int changePolls = 30;
    static constexpr int titlePolls = 25;
    static constexpr double pollSeconds = 0.1;
    static constexpr double settleSeconds = 0.4;

    std::optional<platform::AXElement> focusedWindow(const std::string& bundleID) const;
    // None without the application, its focused window or a title that is text.
    std::optional<std::string> focusedTitle(const std::string& bundleID) const;
    // With an earlier title: until the focused window's title is another; without one: until the
    // application has a focused window, and 0.4 s more. At most 30 polls 0.1 s apart.
    Task<void> waitForChange(std::string bundleID, std::optional<std::string> from) const;
    // Until the focused window has exactly that title; at most 25 polls 0.1 s apart.
    Task<void> waitForTitle(std::string bundleID, std::string title) const;

    void placeBrowser(const std::string& bundleID) const;
    void place(const std::string& bundleID, WindowSpot spot, int dx, int dy) const;

    // The placements over the visible area v, for a window of the given size.
    static platform::Rect browserFrame(const platform::Rect& v);
    static platform::Point topLeftOrigin(const platform::Rect& v, platform::Size window, int dx, int dy);
    static platform::Point centerOrigin(const platform::Rect& v, platform::Size window);

private:
    // The first screen's visible frame; a zero rectangle without a screen.
    platform::Rect visible() const;

    platform::AXWindows& ax_;
    platform::Workspace& workspace_;
    platform::Screens& screens_;
    Scheduler& scheduler_;
    Perform perform_;
};

} // namespace varnok
