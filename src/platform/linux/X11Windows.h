#pragma once
// Other applications' windows and the displays of a real X11 desktop, through the window manager
// (EWMH and ICCCM) and RandR, on a connection of their own that every call takes under one lock
// (frame reads and writes come from the window drag's queue as well as the main thread):
// - an element is a client window (its X id) or an application (its process id, marked); the
//   windows are _NET_CLIENT_LIST_STACKING's, their frames include the decorations
//   (_NET_FRAME_EXTENTS), in the seam's coordinates (origin at the primary monitor's top left);
// - moving and resizing go to the window manager as _NET_MOVERESIZE_WINDOW with the gravity that
//   places the frame; a read after a write waits until the window manager has answered a request
//   of its own sent behind it (at most the messaging time-out), so that it reports what it did;
// - raising is activation (_NET_ACTIVE_WINDOW), minimising WM_CHANGE_STATE, full screen
//   _NET_WM_STATE, the close button _NET_CLOSE_WINDOW; other applications' menus stay unknown.
// No xcb header here.

#include "base/Scheduler.h"
#include "platform/AXWindows.h"
#include "platform/OwnWindows.h"
#include "platform/Screens.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace varnok::platform {

class X11Windows final : public AXWindows {
public:
    // ownPid: this process, whose windows the seam lists as the program's own.
    static std::unique_ptr<X11Windows> open(const std::string& display, Scheduler& scheduler, std::int32_t ownPid);
    // Over a connection whose other end is a benchmark's stub (see X11Session::openStub): nothing is
    // asked at the start; the root is window 1.
    static std::unique_ptr<X11Windows> openStub(int fd, Scheduler& scheduler);
    ~X11Windows() override;
    X11Windows(const X11Windows&) = delete;
    X11Windows& operator=(const X11Windows&) = delete;

    AXElement application(std::int32_t pid) override;
    std::optional<AXElement> elementAt(Point p) override;
    void setMessagingTimeout(AXElement element, double seconds) override;
    std::optional<AXValue> attribute(AXElement element, std::string_view name) override;
    bool setAttribute(AXElement element, std::string_view name, const AXValue& value) override;
    std::optional<bool> isSettable(AXElement element, std::string_view name) override;
    bool perform(AXElement element, std::string_view action) override;
    std::int32_t pid(AXElement element) override;
    std::vector<std::int32_t> runningProcesses() override;
    std::vector<ListedWindow> onScreenWindows() override;
    // Nothing here blocks for long: the job runs on the main thread a turn later.
    void offMain(const std::string& queue, std::function<void()> job, std::function<void()> done) override;

    // The monitors (RandR), the primary first, each with what the panels' struts leave of it.
    std::vector<Display> displays();

    // One monitor on the root window, and one panel's _NET_WM_STRUT_PARTIAL (left, right, top,
    // bottom, then the start and end of each along its edge).
    struct Monitor {
        Rect frame;
        bool primary = false;
        std::uint32_t id = 0;
        std::string name;
    };
    using Strut = std::array<std::uint32_t, 12>;
    // The displays in the seam's coordinates: the primary first, its top left the origin, each
    // without the bands the struts keep where they reach into it.
    static std::vector<Display> layout(std::vector<Monitor> monitors, const std::vector<Strut>& struts, Size root);
    // The connection's descriptor and its events (screen and work area changes); the owner pumps.
    int fd() const;
    void pump();
    std::function<void()> onScreensChanged;

    // The process of the CLIPBOARD selection's owner: its window's _NET_WM_PID, else the process of
    // the client that made the window (X-Resource); 0 when there is no owner or no process is known.
    std::int32_t clipboardOwnerPid();

    // The window manager's active window; none when no window has the focus.
    std::optional<AXElement> activeWindow();

    // Where the primary monitor's top left is on the root window (the seam's origin).
    Point rootOrigin() const;

    // Benchmarks: a window whose frame the drag moves, as a read would have left it.
    void assumeWindow(std::uint32_t window, std::int32_t pid);

    struct Impl;

private:
    explicit X11Windows(std::unique_ptr<Impl> d);
    std::unique_ptr<Impl> d_;
};

// The program's own windows, the one at a point judged against the other applications': a titled
// window of the program is there only when the window manager's topmost window at the point is one
// of the program's (a window of another application in front of it hides it). Panels stand above
// every application and are taken as they are. A panel that takes the keys takes the focus from the
// application in front, which gets it back when the panel goes (unless the focus moved on meanwhile).
// Everything else is `own`'s.
class X11OwnWindows final : public OwnWindows {
public:
    X11OwnWindows(OwnWindows& own, X11Windows& windows, std::int32_t ownPid) : own_(own), windows_(windows), ownPid_(ownPid) {}
    Id add(const OwnWindow& window, Handler mouse, Handler key) override { return own_.add(window, std::move(mouse), std::move(key)); }
    void update(Id id, const OwnWindow& window) override;
    void remove(Id id) override;
    void makeKey(Id id) override;
    void resignKey(Id id) override;
    std::optional<Id> keyWindow() const override { return own_.keyWindow(); }
    void onResignKey(Id id, std::function<void()> fn) override { own_.onResignKey(id, std::move(fn)); }
    std::optional<Id> topWindowAt(Point p) const override;
    std::optional<OwnWindow> info(Id id) const override { return own_.info(id); }
    void setFrame(Id id, const Rect& frame) override { own_.setFrame(id, frame); }
    void setFrameHandler(Id id, std::function<void(const Rect&)> moved) override { own_.setFrameHandler(id, std::move(moved)); }
    void bringFront(Id id) override { own_.bringFront(id); }
    void setShown(Id id, bool shown) override { own_.setShown(id, shown); }
    void setShownHandler(Id id, std::function<void(bool)> fn) override { own_.setShownHandler(id, std::move(fn)); }
    std::vector<Id> visibleTitledWindows() const override { return own_.visibleTitledWindows(); }

private:
    void giveBack(Id id);

    OwnWindows& own_;
    X11Windows& windows_;
    std::int32_t ownPid_;
    // The panel that took the focus, and the other application's window that had it.
    std::optional<std::pair<Id, AXElement>> tookFocus_;
};

// The displays of X11Windows, told to the session too (its pointer events are in the same
// coordinates).
class X11Screens final : public Screens {
public:
    explicit X11Screens(X11Windows& windows, std::function<void(Point origin)> originChanged = {});
    ~X11Screens() override;
    std::vector<Display> displays() const override { return list_; }
    std::optional<Display> mainDisplay() const override;
    std::uint64_t observeChanges(std::function<void()> observer) override;
    void removeObserver(std::uint64_t id) override;
    // Reads the monitors again and tells the observers when they changed.
    void refresh();

private:
    X11Windows& windows_;
    std::function<void(Point)> originChanged_;
    std::vector<Display> list_;
    std::map<std::uint64_t, std::function<void()>> observers_;
    std::uint64_t next_ = 1;
};

} // namespace varnok::platform
