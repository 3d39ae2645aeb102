/*
 * Passes key presses and settings changes on to the three tools, then brings the highlight in line
 * with the drawing. The tools are built with a pointer to the one live_ object, so assigning it
 * changes the settings that all of them read. Once a key or a settings change has been acted on,
 * followDrawing() compares the drawing's state with the highlight's, and the watch timer repeats
 * that comparison in between.
 */
#include "present/views/PresentActions.h"

#include <utility>

namespace varnok {

DrawServices PresentActions::withLive(DrawServices services, const PresentSettings* live) {
    services.settings = live;
    return services;
}

CursorServices PresentActions::cursorServices(const Services& s, const PresentSettings* live) {
    CursorServices c;
    c.scheduler = s.draw.scheduler;
    c.settings = live;
    c.screens = s.screens;
    c.pointer = s.draw.pointer;
    c.taps = s.taps;
    c.windows = s.draw.windows;
    c.reduceMotion = s.reduceMotion;
    return c;
}

TimerServices PresentActions::timerServices(const Services& s, const PresentSettings* live) {
    TimerServices t;
    t.scheduler = s.draw.scheduler;
    t.settings = live;
    t.screens = s.draw.screens;
    t.pointer = s.draw.pointer;
    t.windows = s.draw.windows;
    t.sound = s.draw.sound;
    t.statusBar = s.statusBar;
    t.notice = s.draw.notice;
    return t;
}

// The tools receive the address of live_, which works because live_ is declared before them and so
// is built earlier and destroyed later.
PresentActions::PresentActions(Services services)
    : scheduler_(services.draw.scheduler),
      post_(services.post),
      marker_(services.marker),
      featureActive_(services.featureActive),
      draw_(withLive(services.draw, &live_)),
      cursor_(cursorServices(services, &live_)),
      timer_(timerServices(services, &live_)) {}

PresentActions::~PresentActions() {
    guard_.end();
    watch_.cancel();
}

void PresentActions::down(PresentAction action) {
    if (featureActive_ && !featureActive_()) return;
    switch (action) {
    case PresentAction::draw:
        if (!live_.draw.enabled) return;
        draw_.keyDown();
        break;
    case PresentAction::whiteboard:
        if (!live_.whiteboard.enabled) return;
        draw_.toggleWhiteboard();
        break;
    case PresentAction::cursor:
        if (!live_.cursor.enabled) return;
        cursor_.toggle();
        syncCursorWatch();
        break;
    case PresentAction::timer:
        if (!live_.timer.enabled) return;
        timer_.toggle();
        break;
    }
    followDrawing();
}

void PresentActions::up(PresentAction action) {
    // A hold drawing ends even when the feature went off while the key was down.
    if (action != PresentAction::draw) return;
    draw_.keyUp();
    followDrawing();
}

// The copy is replaced first, because the calls below read their settings through it.
void PresentActions::applySettings(const PresentSettings& live) {
    live_ = live;
    if (live_.draw.enabled) {
        // With a board open the toggle takes its closing branch, which does not ask whether the
        // whiteboard is enabled.
        if (!live_.whiteboard.enabled && draw_.whiteboardActive()) draw_.toggleWhiteboard();
    } else if (live_.whiteboard.enabled) {
        // Only an overlay that takes input is ended here; an open board stays.
        if (draw_.active() && !draw_.whiteboardActive()) draw_.end();
    } else if (draw_.active()) {
        draw_.closeAll();
    }
    // An enabled highlight is started here without a key press, so one that was toggled off by its
    // key comes back with the next settings change.
    if (live_.cursor.enabled) {
        if (cursor_.running())
            cursor_.apply();
        else
            cursor_.start();
    } else if (cursor_.running()) {
        cursor_.stop();
    }
    if (!live_.timer.enabled && (timer_.running() || timer_.collapsed())) timer_.stop();
    syncCursorWatch();
    followDrawing();
}

// Polled by the watch as well, since a session can close the drawing without any key passing
// through here.
void PresentActions::followDrawing() {
    if (cursor_.hiddenByDrawing() != draw_.active()) cursor_.setHiddenByDrawing(draw_.active());
}

void PresentActions::syncCursorWatch() {
    if (cursor_.running()) {
        // A watch that is already active is kept, so repeated calls do not stack timers.
        if (!watch_.active()) watch_ = scheduler_->every(watchSeconds, guard_.wrap([this] { followDrawing(); }));
        return;
    }
    watch_.cancel();
    watch_ = {};
}

} // namespace varnok
