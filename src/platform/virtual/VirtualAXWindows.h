#pragma once
// The simulated applications' windows behind the accessibility interface, and the program's own
// windows as it sees them. Windows stand in one front-to-back order below the program's own windows;
// each belongs to a running application, may hold controls (a button that names its window, or a
// group that knows only its parent), and may be full screen, minimised, fixed in place, held above a
// minimum size or sized in steps. An application can be slow: asked with a shorter time-out than
// it takes to answer, every request fails at once. Where nothing stands the desktop answers, with no
// window above it.
//
// Each application has a menu bar: the first menu every application shares, then its own menus,
// whose items may be disabled or hold submenus; presses are recorded. A request that an application
// leaves unanswered costs its time-out: jobs handed to offMain run on the main thread a turn later,
// one queue's in order, and each ends (done runs) after the time its unanswered requests cost.
//
// Frame reads and writes and pid() take a lock of their own, held only inside a call, so that a
// background queue may use them; everything else is main-thread.

#include "platform/AXWindows.h"
#include "platform/virtual/VirtualOwnWindows.h"
#include "platform/virtual/VirtualWorkspace.h"

#include "base/Scheduler.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace varnok::platform {

struct VirtualWindow {
    std::string bundleID;
    std::string title;
    Rect frame;
    Size minSize;                        // the application keeps the window at least this large
    double sizeStep = 0;                 // sizes the application rounds down to (a terminal's cells)
    bool positionSettable = true;
    bool fullScreen = false;
    bool minimized = false;
    std::string subrole = std::string(AXName::standardWindow);
    bool closeButton = true;
    bool frameReadable = true;           // false: position and size read as nothing
    std::optional<std::uint32_t> fill;   // RGBA in the screen picture; none: one made from its element
    // Above 0 (a floating window, 3) it stands in front of every window of a lower level, the
    // program's own included.
    int level = 0;
};

// One entry of a menu: an empty title is a separator.
struct VirtualMenuItem {
    std::string title;
    bool enabled = true;
    std::vector<VirtualMenuItem> items;   // its submenu
    bool operator==(const VirtualMenuItem&) const = default;
};

class VirtualAXWindows final : public AXWindows {
public:
    VirtualAXWindows(VirtualWorkspace& workspace, VirtualOwnWindows& own, Scheduler& scheduler);

    AXElement application(std::int32_t pid) override;
    std::optional<AXElement> elementAt(Point p) override;
    void setMessagingTimeout(AXElement element, double seconds) override;
    std::optional<AXValue> attribute(AXElement element, std::string_view name) override;
    bool setAttribute(AXElement element, std::string_view name, const AXValue& value) override;
    std::optional<bool> isSettable(AXElement element, std::string_view name) override;
    bool perform(AXElement element, std::string_view action) override;
    std::int32_t pid(AXElement element) override;
    std::vector<std::int32_t> runningProcesses() override;
    std::int32_t performCode(AXElement element, std::string_view action) override;
    std::vector<ListedWindow> onScreenWindows() override;
    void offMain(const std::string& queue, std::function<void()> job, std::function<void()> done) override;

    // A window of an installed application, in front of the others and its application's focused
    // window. The application should be running for the window to be seen.
    AXElement addWindow(const VirtualWindow& window);
    // The same for the application running in that process (one of several copies).
    AXElement addWindow(const VirtualWindow& window, std::int32_t pid);
    // Whether a window standing above that level covers p.
    bool coveredAbove(Point p, int level) const;
    // A control covering part of a window: a button that names its window, or a group that knows
    // only its parent (the window).
    AXElement addControl(AXElement window, const Rect& frame, bool namesWindow);
    void close(AXElement window);
    std::optional<VirtualWindow> window(AXElement window) const;
    // Changes a window as the user or its application would (moving it, switching full screen …).
    void edit(AXElement window, const std::function<void(VirtualWindow&)>& change);
    // Front to back.
    std::vector<AXElement> windows() const;
    // The application window under p that would take a click, with its application; none over the
    // desktop or over the program's own windows.
    std::optional<std::pair<AXElement, std::string>> windowAt(Point p) const;
    // The element of one of the program's own windows, and back.
    static AXElement ownElement(OwnWindows::Id id);
    static std::optional<OwnWindows::Id> ownWindow(AXElement element);
    static constexpr AXElement desktop{1};

    // How long the application takes to answer a request.
    void setAnswerSeconds(const std::string& bundleID, double seconds);

    // The application's menus after the shared first one; an application never given any has the
    // shared menu alone.
    void setMenus(const std::string& bundleID, const std::vector<VirtualMenuItem>& menus);
    static const VirtualMenuItem& sharedMenu();
    struct MenuPress {
        std::string bundleID;
        std::vector<std::string> path;   // menu-bar title first
    };
    std::vector<MenuPress> menuPresses() const;

    // Every frame write that a window took, in order.
    struct FrameWrite {
        AXElement window;
        std::string attribute;   // "AXPosition" or "AXSize"
        Rect after;
    };
    std::vector<FrameWrite> frameWrites() const;
    void clearFrameWrites();

    // Raises, presses, minimising (main thread), for the desktop's journal.
    std::function<void(const std::string&)> onNote;

private:
    struct Control {
        AXElement window;
        Rect frame;
        bool namesWindow = false;
        bool closeButton = false;
    };
    struct Entry {
        VirtualWindow w;
        std::int32_t pid = 0;
        AXElement closeButton;
    };
    struct MenuNode {
        std::string bundleID;
        std::string role;
        std::string title;
        bool enabled = true;
        std::vector<AXElement> children;
        std::vector<std::string> path;
    };
    struct Lane {
        std::deque<std::pair<std::function<void()>, std::function<void()>>> jobs;
        bool busy = false;
    };
    struct Lanes {
        std::map<std::string, Lane> byName;
    };
    bool answers(const std::string& bundleID, AXElement asked) const;   // under the lock
    AXElement menuBar(const std::string& bundleID);                    // under the lock
    void addMenuNodes(AXElement parent, const std::string& bundleID, const VirtualMenuItem& item,
                      std::vector<std::string> path, bool inBar);       // under the lock
    std::optional<AXValue> menuAttribute(const MenuNode& node, AXElement e, std::string_view name) const;
    void pump(const std::string& queue);
    bool runningPid(std::int32_t pid) const;
    std::vector<AXElement> byLevel() const;   // under the lock: front first, higher levels ahead
    void note(const std::string& s) {
        if (onNote) onNote(s);
    }

    VirtualWorkspace& workspace_;
    VirtualOwnWindows& own_;
    std::int32_t ownPid_ = 0;
    mutable std::mutex lock_;
    std::map<AXElement, Entry> windows_;
    std::map<AXElement, Control> controls_;
    std::vector<AXElement> order_;                 // front first
    std::map<AXElement, double> timeouts_;
    std::map<std::string, double> answerSeconds_;
    double systemTimeout_ = 6.0;
    std::uint64_t next_ = 1000;
    std::vector<FrameWrite> writes_;
    Scheduler& scheduler_;
    std::map<AXElement, MenuNode> menus_;
    std::map<std::string, AXElement> menuBars_;
    std::map<std::string, std::vector<VirtualMenuItem>> menuSpecs_;
    std::vector<MenuPress> menuPresses_;
    mutable double spent_ = 0;                    // what unanswered requests cost the running job
    std::shared_ptr<Lanes> lanes_ = std::make_shared<Lanes>();
};

class VirtualReduceMotion final : public ReduceMotion {
public:
    bool on() const override { return value; }
    bool value = false;
};

} // namespace varnok::platform
