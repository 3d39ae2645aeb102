#pragma once
// The program's own floating windows as the window server sees them: where they are, how high
// they stand, whether the mouse passes through them and which one takes the keys. Mouse events
// reach the highest visible window under the pointer that does not ignore the mouse (and, from a
// button press on, that window until the button comes up); key events reach the key window.
// Frames are global, top-left origin, like the displays'.

#include "platform/Events.h"
#include "platform/Screens.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace varnok::platform {

// The order in which the program raises its own windows: higher stands in front.
namespace WindowLevel {
inline constexpr int breakTimer = 998;
inline constexpr int drawing = 999;
inline constexpr int drawingToolbar = 1000;
inline constexpr int cursorSpotlight = 1000;
inline constexpr int cursorPointer = 1001;
} // namespace WindowLevel

struct OwnWindow {
    std::string kind;            // the window's class, for finding it ("DrawPanel")
    Rect frame;
    int level = 0;
    bool visible = false;
    bool ignoresMouse = false;
    bool titled = false;         // has a title bar (a document or settings window, not a panel)
    bool fullScreen = false;
    bool takesKeys = false;      // may become the key window
    bool operator==(const OwnWindow&) const = default;
};

class OwnWindows {
public:
    using Id = std::uint64_t;
    using Handler = std::function<void(const Event& event)>;

    virtual ~OwnWindows() = default;
    // mouse receives the window's mouse events, key its key events while it is the key window.
    virtual Id add(const OwnWindow& window, Handler mouse, Handler key) = 0;
    // Showing a window, or changing it while shown, orders it in front of its level.
    virtual void update(Id id, const OwnWindow& window) = 0;
    virtual void remove(Id id) = 0;
    virtual void makeKey(Id id) = 0;
    // Gives up key status when id has it.
    virtual void resignKey(Id id) = 0;
    virtual std::optional<Id> keyWindow() const = 0;
    // Called when the window loses key status to another window or to a click elsewhere. A window
    // that listens for it is a non-activating panel: a click that reaches none of the program's
    // windows (it goes to an application) takes its key status away.
    virtual void onResignKey(Id, std::function<void()>) {}

    // The highest visible window under p that takes the mouse.
    virtual std::optional<Id> topWindowAt(Point p) const = 0;
    virtual std::optional<OwnWindow> info(Id id) const = 0;
    // Someone else moves or resizes the window (a window drag): the owner hears it through its
    // frame handler, on the main thread, and keeps its own frame in step.
    virtual void setFrame(Id id, const Rect& frame) = 0;
    virtual void setFrameHandler(Id id, std::function<void(const Rect& frame)> moved) = 0;
    // Orders a visible window in front of its level, and makes it the key window when it takes keys.
    virtual void bringFront(Id id) = 0;

    // Someone else orders a window out or back in (a question that must stand alone): the owner
    // hears it through its shown handler and keeps its window in step.
    virtual void setShown(Id, bool) {}
    virtual void setShownHandler(Id, std::function<void(bool shown)>) {}
    // The visible windows that are not panels (titled ones), front to back.
    virtual std::vector<Id> visibleTitledWindows() const { return {}; }
};

} // namespace varnok::platform
