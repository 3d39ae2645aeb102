#pragma once
// The cursor highlight: a ring, a disc or a laser dot that follows the pointer, or a spotlight
// that darkens every screen but a hole at the pointer; always shown, hidden after a rest or shown
// only after clicks, with a ripple at each click. Its settings are the owner's live value, read at
// the moment of use. Main thread only.

#include "base/Scheduler.h"
#include "base/WeakGuard.h"
#include "platform/Events.h"
#include "platform/OwnWindows.h"
#include "platform/Screens.h"
#include "present/PresentSettings.h"
#include "checks/SelfTest.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace varnok {

class CursorOverlayPanel;

struct CursorServices {
    Scheduler* scheduler = nullptr;
    const PresentSettings* settings = nullptr;    // the owner's live settings
    platform::Screens* screens = nullptr;
    // Where the pointer is, global top-left points.
    std::function<platform::Point()> pointer;
    platform::EventTaps* taps = nullptr;          // may be null: nothing is followed
    platform::OwnWindows* windows = nullptr;      // may be null
    // The system asks for no animation; empty counts as no.
    std::function<bool()> reduceMotion;
};

class PresentCursor {
public:
    // Moves, drags and presses of every button.
    static constexpr std::uint64_t eventMask = 0xA0000EA;
    static constexpr double fadeSeconds = 0.15;
    static constexpr double rippleSeconds = 0.3;
    static constexpr double rippleLifetime = 0.35;

    explicit PresentCursor(CursorServices services);
    ~PresentCursor();
    PresentCursor(const PresentCursor&) = delete;
    PresentCursor& operator=(const PresentCursor&) = delete;

    void start();
    void stop();
    void toggle();
    // Rebuilds the panels from the settings; only while running.
    void apply();

    bool running() const { return running_; }
    bool hiddenByDrawing() const { return hiddenByDrawing_; }
    void setHiddenByDrawing(bool hidden);

    // What is on screen, for the checks and the tests.
    bool shown() const { return shown_; }
    platform::Point location() const { return location_; }
    CursorOverlayPanel* pointerPanel() const { return panel_.get(); }
    struct Spot {
        std::unique_ptr<CursorOverlayPanel> panel;
        platform::Rect screen;
        platform::Rect hole;     // in the panel's own coordinates
    };
    const std::vector<Spot>& spotPanels() const { return spots_; }
    std::size_t rippleCount() const { return ripples_.size(); }
    std::size_t monitorCount() const { return globalMonitors_.size() + localMonitors_.size(); }
    bool timerRunning() const { return idleTimer_.active(); }

    // The built-in checks: the geometry, then the real highlight driven by posted moves with test
    // settings written into live, everything put back afterwards.
    static SelfTest::Results selfTests();
    Task<SelfTest::Results> liveTests(PresentSettings* live, platform::EventPost* post);

    // The monitors' entry: a monitored event of this type happened.
    void handle(platform::EventType type);
    void moveTo(platform::Point p);
    void refreshVisibility(bool animated);

private:
    struct Ripple;
    void installMonitors();
    void showRipple(platform::Point p);
    void fadeIn(CursorOverlayPanel& panel);
    bool reduceMotion() const { return services_.reduceMotion && services_.reduceMotion(); }
    const PresentSettings::Cursor& settings() const { return services_.settings->cursor; }
    std::vector<CursorOverlayPanel*> shownPanels() const;

    CursorServices services_;
    bool running_ = false;
    bool hiddenByDrawing_ = false;
    bool shown_ = false;
    platform::Point location_;
    TimePoint lastMove_ = 0;
    std::optional<TimePoint> lastClick_;
    std::unique_ptr<CursorOverlayPanel> panel_;
    std::vector<Spot> spots_;
    std::vector<std::unique_ptr<Ripple>> ripples_;
    std::vector<std::uint64_t> globalMonitors_;
    std::vector<std::uint64_t> localMonitors_;
    std::uint64_t screenObserver_ = 0;
    Timer idleTimer_;
    std::vector<Timer> fades_;
    WeakGuard guard_;
};

} // namespace varnok
