#pragma once
// Moving and resizing any window by holding a modifier combination and dragging (or, in hover mode,
// only moving the pointer), with edge snapping at the end of a move. One mouse tap decides on the
// main thread which window is grabbed; the frames are written on the serial queue
// "<bundle id>.window", fed with the newest pointer position under a lock.

#include "base/Scheduler.h"
#include "base/WeakGuard.h"
#include "platform/AXWindows.h"
#include "platform/Events.h"
#include "platform/OwnWindows.h"
#include "platform/Permissions.h"
#include "platform/Workspace.h"
#include "window/Snap.h"
#include "window/SnapPanel.h"
#include "window/WindowGeometry.h"
#include "window/WindowSettings.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace varnok {

namespace platform {
struct Platform;
}

class WindowDrag {
public:
    using Mode = WindowDragMode;

    struct Services {
        Scheduler& scheduler;
        platform::EventTaps& taps;
        platform::Permissions& permissions;
        platform::AXWindows& ax;
        platform::Workspace& workspace;
        platform::Screens& screens;
        platform::OwnWindows& own;
        std::shared_ptr<SnapMemory> snaps;
        SnapPanel& preview;
        SnapPanel& outline;
        // The key tap hears of every grab: a swallowed click spoils its lone modifier taps.
        std::function<void()> noteClick;
        // True while the drawing takes the pointer.
        std::function<bool()> suppress;
        std::string queueName;
        // The source-user-data value of the program's own events, which pass untouched.
        std::int64_t marker = 0;
    };
    struct Result {
        std::string text;
        bool ok = false;
        TimePoint at = 0;
        bool operator==(const Result&) const = default;
    };

    explicit WindowDrag(Services services);
    ~WindowDrag();
    WindowDrag(const WindowDrag&) = delete;
    WindowDrag& operator=(const WindowDrag&) = delete;

    // False for settings with a problem, without the Accessibility permission, or when the tap cannot
    // be made; true otherwise, also with everything off (then without a tap).
    bool configure(const WindowSettings& settings);
    // Drops a drag in progress unfinished, hiding a preview and an outline at once.
    void stop();
    // Returns once everything queued before the call has run. Not from the queue itself.
    void drain();
    void resetCount() {
        swallowed = 0;
        lastSkip.reset();
    }

    // The one tap's callback: true passes the event.
    bool handle(platform::Event& event);

    bool hasTap() const { return bool(tap_); }
    const WindowSettings& settings() const { return settings_; }
    // Mouse events the tap swallowed, and hover drags that began.
    int swallowed = 0;
    std::optional<Result> lastResult;
    // The reason of the last refusal.
    std::optional<std::string> lastSkip;

    static double primaryHeight(const platform::Screens& screens);

    struct Grab;
    struct Queue;

private:
    std::optional<Grab> beginGrab(Mode mode, platform::Point at, const std::string& how);
    void handleHover(std::optional<Mode> mode, platform::Point at);
    void endHover();
    void enqueue(std::function<void(Queue&)> job);
    void refuse(Mode mode, const std::string& how, const std::string& reason);
    std::int32_t ownPid() const;

    Services s_;
    WindowSettings settings_;
    std::unique_ptr<platform::EventTap> tap_;
    std::optional<Mode> hoverMode_;
    std::shared_ptr<Queue> queue_;
    std::uint64_t epoch_ = 0;   // counts stops
    WeakGuard guard_;
};

} // namespace varnok
