#pragma once
// Other applications' windows as the system's accessibility interface shows them: elements (an
// application, one of its windows, a control inside a window) with named attributes and actions.
// Points and frames are global, top-left origin, like the displays'. Two handles are the same
// element exactly when they are equal.
//
// Frame reads and writes ("AXPosition", "AXSize"), pid() and runningProcesses() may be called from a
// background queue; everything else belongs to the main thread, or to a job handed to offMain(),
// which runs where the backend reads other applications without holding up the main thread.

#include "platform/Screens.h"

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace varnok::platform {

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct AXElement {
    std::uint64_t id = 0;   // 0 is no element
    explicit operator bool() const { return id != 0; }
    auto operator<=>(const AXElement&) const = default;
};

using AXValue = std::variant<bool, double, std::string, Point, Size, AXElement, std::vector<AXElement>>;

namespace AXName {
inline constexpr std::string_view role = "AXRole";
inline constexpr std::string_view subrole = "AXSubrole";
inline constexpr std::string_view title = "AXTitle";
inline constexpr std::string_view position = "AXPosition";
inline constexpr std::string_view size = "AXSize";
inline constexpr std::string_view window = "AXWindow";
inline constexpr std::string_view parent = "AXParent";
inline constexpr std::string_view windows = "AXWindows";
inline constexpr std::string_view focusedWindow = "AXFocusedWindow";
inline constexpr std::string_view fullScreen = "AXFullScreen";
inline constexpr std::string_view minimized = "AXMinimized";
inline constexpr std::string_view closeButton = "AXCloseButton";
inline constexpr std::string_view menuBar = "AXMenuBar";
inline constexpr std::string_view children = "AXChildren";
inline constexpr std::string_view enabled = "AXEnabled";
// Roles and subroles.
inline constexpr std::string_view windowRole = "AXWindow";
inline constexpr std::string_view applicationRole = "AXApplication";
inline constexpr std::string_view buttonRole = "AXButton";
inline constexpr std::string_view groupRole = "AXGroup";
inline constexpr std::string_view standardWindow = "AXStandardWindow";
inline constexpr std::string_view menuBarRole = "AXMenuBar";
inline constexpr std::string_view menuBarItemRole = "AXMenuBarItem";
inline constexpr std::string_view menuRole = "AXMenu";
inline constexpr std::string_view menuItemRole = "AXMenuItem";
// Actions.
inline constexpr std::string_view raise = "AXRaise";
inline constexpr std::string_view press = "AXPress";
} // namespace AXName

// The interface's result codes, as its callers report them.
namespace AXResult {
inline constexpr std::int32_t success = 0;
inline constexpr std::int32_t failure = -25200;
inline constexpr std::int32_t invalidElement = -25202;
inline constexpr std::int32_t cannotComplete = -25204;   // the application did not answer in time
inline constexpr std::int32_t actionUnsupported = -25206;
} // namespace AXResult

// One entry of the window server's list of on-screen windows.
struct ListedWindow {
    int layer = 0;                 // 0 for ordinary application windows
    std::int32_t ownerPid = 0;
    std::optional<Rect> bounds;    // none when it cannot be read
    bool operator==(const ListedWindow&) const = default;
};

class AXWindows {
public:
    virtual ~AXWindows() = default;

    // The element of an application's process; reads fail when no such process runs.
    virtual AXElement application(std::int32_t pid) = 0;
    // Asks the system-wide element for the element under a point, within the system-wide messaging
    // time-out; none when that fails.
    virtual std::optional<AXElement> elementAt(Point p) = 0;
    // How long messages to the element's application may wait; no element sets the system-wide one.
    // An application that does not answer in time fails the request.
    virtual void setMessagingTimeout(AXElement element, double seconds) = 0;

    // None when the read fails or the element has no such attribute.
    virtual std::optional<AXValue> attribute(AXElement element, std::string_view name) = 0;
    // False when the element refuses or the value is of the wrong kind. The element may take another
    // value than the one asked (a size the application rounds or keeps above its minimum).
    virtual bool setAttribute(AXElement element, std::string_view name, const AXValue& value) = 0;
    // None when the question fails.
    virtual std::optional<bool> isSettable(AXElement element, std::string_view name) = 0;
    virtual bool perform(AXElement element, std::string_view action) = 0;
    // As perform, with the interface's result code (AXResult).
    virtual std::int32_t performCode(AXElement element, std::string_view action) {
        return perform(element, action) ? AXResult::success : AXResult::failure;
    }
    // The process that owns the element; 0 when it cannot be read.
    virtual std::int32_t pid(AXElement element) = 0;
    // The process ids of the running applications.
    virtual std::vector<std::int32_t> runningProcesses() = 0;
    // The on-screen windows without the desktop's, front to back, the program's own included.
    virtual std::vector<ListedWindow> onScreenWindows() = 0;

    // Runs job on the backend's serial queue of that name, where it may make any request above and
    // block on a slow application, then done on the main thread. Jobs of one queue run in order.
    virtual void offMain(const std::string& queue, std::function<void()> job, std::function<void()> done) = 0;

    template <class T>
    std::optional<T> get(AXElement element, std::string_view name) {
        auto v = attribute(element, name);
        if (!v) return std::nullopt;
        if (auto* t = std::get_if<T>(&*v)) return *t;
        return std::nullopt;
    }
    // Both "AXPosition" and "AXSize", or none.
    std::optional<Rect> frame(AXElement window) {
        auto origin = get<Point>(window, AXName::position);
        if (!origin) return std::nullopt;
        auto size = get<Size>(window, AXName::size);
        if (!size) return std::nullopt;
        return Rect{origin->x, origin->y, size->width, size->height};
    }
    bool setPosition(AXElement window, Point origin) { return setAttribute(window, AXName::position, origin); }
    bool setSize(AXElement window, Size size) { return setAttribute(window, AXName::size, size); }
};

// The system's Reduce Motion display setting.
class ReduceMotion {
public:
    virtual ~ReduceMotion() = default;
    virtual bool on() const = 0;
};

} // namespace varnok::platform
