#pragma once
// The live window checks' pointer gestures, made as a hand makes them: mouse events without the
// program's marker, posted at the device level with the whole flags word, so that the window
// drag's tap takes them for the user's. Both end once the window drag has applied every frame it
// queued, so the caller may read a window's frame at once.

#include "base/Task.h"
#include "platform/Events.h"

#include <cstdint>
#include <functional>

namespace varnok::SelfTest {

class Runner;

struct Gestures {
    Runner& runner;
    platform::EventPost& post;
    // Blocks until the window drag's queued frame writes are applied; empty: nothing to wait for.
    std::function<void()> drain;
};

// One mouse event at the point with exactly these flags, the left button, no marker. Where posted
// events carry no flags (X11) the modifier keys are pressed and let go to match them first.
void postMouse(platform::EventPost& post, platform::EventType type, platform::Point at, std::uint64_t flags);

// The modifier keys held down to match flags, where posted events carry no flags; else nothing.
// Whether it changed any.
bool holdModifiers(platform::EventPost& post, std::uint64_t flags);
// The same, then a moment for the keys to be held before the pointer acts.
Task<void> holdKeys(Runner& runner, platform::EventPost& post, std::uint64_t flags);
// Press at from, steps equal drags to to, the button held hold seconds, release at to.
Task<void> drag(Gestures g, platform::Point from, platform::Point to, std::uint64_t flags, int steps, double hold);
// No button: 13 moves from from to to with the flags held, then the keys let go at to.
Task<void> hover(Gestures g, platform::Point from, platform::Point to, std::uint64_t flags);

} // namespace varnok::SelfTest
