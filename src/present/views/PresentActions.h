#pragma once
// The one way from keys and settings into the presentation tools: a key's down and up, checked
// against the feature switch and each tool's own setting, and the live settings the model hands
// down after every change, which bring the running tools in line. The tools read the copy kept
// here. While the highlight runs, a 0.2 s watch keeps it hidden as long as the drawing takes the
// screen. Main thread only.

#include "present/PresentAction.h"
#include "present/PresentSettings.h"
#include "present/views/PresentCursor.h"
#include "present/views/PresentDraw.h"
#include "present/views/PresentTimer.h"

#include <functional>

namespace varnok {

class PresentActions {
public:
    static constexpr double watchSeconds = 0.2;

    struct Services {
        DrawServices draw;                     // its settings are replaced by the live copy kept here
        platform::Screens* screens = nullptr;  // the same displays, observed by the highlight
        platform::EventTaps* taps = nullptr;   // the highlight's monitors
        platform::StatusBar* statusBar = nullptr;
        platform::EventPost* post = nullptr;   // where the checks and the shots post their events
        std::int64_t marker = 0;               // the key tap's mark on them
        std::function<bool()> reduceMotion;
        // False while the presentation feature is switched off or paused; empty counts as on.
        std::function<bool()> featureActive;
    };

    explicit PresentActions(Services services);
    ~PresentActions();
    PresentActions(const PresentActions&) = delete;
    PresentActions& operator=(const PresentActions&) = delete;

    void down(PresentAction action);
    void up(PresentAction action);
    void applySettings(const PresentSettings& live);
    bool drawActive() const { return draw_.active(); }
    // The window drag starts nothing while the drawing takes the pointer.
    bool suppressWindowDrag() const { return draw_.suppressWindowDrag(); }

    const PresentSettings& settings() const { return live_; }
    // Puts settings back as they were, re-applying no tool (the self-test's copy after its checks).
    void putBackSettings(const PresentSettings& live) { live_ = live; }
    PresentDraw& draw() { return draw_; }
    PresentCursor& cursor() { return cursor_; }
    PresentTimer& timer() { return timer_; }
    bool watching() const { return watch_.active(); }

    // The live checks that write test settings into the live copy.
    Task<SelfTest::Results> cursorLiveTests() { return cursor_.liveTests(&live_, post_); }
    Task<SelfTest::Results> drawLiveTests() { return draw_.liveTests(&live_, post_, marker_); }
    platform::EventPost* post() const { return post_; }
    std::int64_t marker() const { return marker_; }

private:
    static DrawServices withLive(DrawServices services, const PresentSettings* live);
    static CursorServices cursorServices(const Services& s, const PresentSettings* live);
    static TimerServices timerServices(const Services& s, const PresentSettings* live);
    void syncCursorWatch();
    void followDrawing();

    PresentSettings live_;
    Scheduler* scheduler_;
    platform::EventPost* post_;
    std::int64_t marker_;
    std::function<bool()> featureActive_;
    PresentDraw draw_;
    PresentCursor cursor_;
    PresentTimer timer_;
    Timer watch_;
    WeakGuard guard_;
};

} // namespace varnok
