/*
 * Plays drags and hovers as timed mouse events, waiting between them through the runner. Each
 * mouse event goes through postMouse, which first brings the held modifier keys into line with the
 * flags the event carries. Where events carry flags of their own the key handling does nothing;
 * elsewhere heldKeys remembers between calls which keys are down, so each gesture ends by asking
 * for flags 0 to let them go.
 */
#include "selftest/PointerGestures.h"

#include "platform/KeyCodes.h"
#include "selftest/Runner.h"

#include <algorithm>

namespace varnok::SelfTest {

namespace {

// The product is taken before the division: from x 100 to x 220 with n 12, k 3 gives 130.
platform::Point between(platform::Point from, platform::Point to, int k, int n) {
    return {from.x + (to.x - from.x) * k / n, from.y + (to.y - from.y) * k / n};
}

// The modifier keys the gestures hold down where posted events carry no flags of their own.
std::uint64_t heldKeys = 0;

} // namespace

bool holdModifiers(platform::EventPost& post, std::uint64_t flags) {
    if (post.postsWholeEvents()) return false;
    bool changed = false;
    namespace F = platform::EventFlags;
    // Each key with its family's flag and its side's, as the key's own press carries them.
    const struct {
        std::int64_t code;
        std::uint64_t bit;
        std::uint64_t side;
    } keys[] = {{KeyCode::leftControl, F::control, F::leftControl},
                {KeyCode::leftOption, F::option, F::leftOption},
                {KeyCode::leftShift, F::shift, F::leftShift},
                {KeyCode::leftCommand, F::command, F::leftCommand}};
    // heldKeys stores family bits alone, so the side bits of keys still held from earlier calls
    // are rebuilt here; otherwise the next event would lack them.
    std::uint64_t sides = 0;
    for (const auto& k : keys)
        if (heldKeys & k.bit) sides |= k.side;
    for (const auto& k : keys) {
        const bool want = (flags & k.bit) != 0;
        if (want == ((heldKeys & k.bit) != 0)) continue;
        // Updated before the event is built, so a press already carries its own bit and a release
        // no longer does. Going from nothing to control and shift posts control alone first, then
        // shift with both.
        heldKeys = want ? heldKeys | k.bit : heldKeys & ~k.bit;
        sides = want ? sides | k.side : sides & ~k.side;
        changed = true;
        platform::Event e = post.keyEvent(platform::SourceState::hidSystem, k.code, want);
        e.type = platform::EventType::flagsChanged;
        e.flags = heldKeys | sides;
        e.sourceUserData = 0;
        post.post(e, platform::PostLocation::hid);
    }
    return changed;
}

Task<void> holdKeys(Runner& runner, platform::EventPost& post, std::uint64_t flags) {
    // The keys reach the server on another connection than the pointer's and pass the program's
    // key tap first: the press after them waits until they are held.
    if (holdModifiers(post, flags)) co_await runner.wait(0.15);
}

void postMouse(platform::EventPost& post, platform::EventType type, platform::Point at, std::uint64_t flags) {
    // After holdKeys this finds nothing to change. Called without it, the keys are pressed here
    // and the mouse event follows with no pause.
    holdModifiers(post, flags);
    platform::Event e;
    e.type = type;
    e.location = at;
    e.flags = flags;
    e.mouseButton = static_cast<std::int64_t>(platform::MouseButton::left);
    e.sourceUserData = 0;
    post.post(e, platform::PostLocation::hid);
}

Task<void> drag(Gestures g, platform::Point from, platform::Point to, std::uint64_t flags, int steps, double hold) {
    using T = platform::EventType;
    // With 0 or fewer steps the loop would post no drag, and the button would go up at a point it
    // was never dragged to.
    steps = std::max(steps, 1);
    // Moving with flags 0 also lets go of keys still held from before, so the gesture starts from
    // a known state.
    postMouse(g.post, T::mouseMoved, from, 0);
    co_await g.runner.wait(0.08);
    co_await holdKeys(g.runner, g.post, flags);
    postMouse(g.post, T::leftMouseDown, from, flags);
    co_await g.runner.wait(0.05);
    for (int k = 1; k <= steps; ++k) {
        postMouse(g.post, T::leftMouseDragged, between(from, to, k, steps), flags);
        co_await g.runner.wait(0.012);
    }
    if (hold > 0) co_await g.runner.wait(hold);
    postMouse(g.post, T::leftMouseUp, to, flags);
    co_await g.runner.wait(0.1);
    // The modifiers go up only after the button has, so the release still counts as part of the
    // modified drag.
    co_await holdKeys(g.runner, g.post, 0);
    // Draining can cover only writes already queued, so it comes after the last event and a pause.
    if (g.drain) g.drain();
    co_await g.runner.wait(0.25);
}

Task<void> hover(Gestures g, platform::Point from, platform::Point to, std::uint64_t flags) {
    using T = platform::EventType;
    postMouse(g.post, T::mouseMoved, from, 0);
    co_await g.runner.wait(0.08);
    co_await holdKeys(g.runner, g.post, flags);
    // Counting from 0 repeats the starting point, now with the flags, before the pointer travels.
    for (int k = 0; k <= 12; ++k) {
        postMouse(g.post, T::mouseMoved, between(from, to, k, 12), flags);
        co_await g.runner.wait(0.012);
    }
    co_await g.runner.wait(0.05);
    co_await holdKeys(g.runner, g.post, 0);
    // Where events carry their own flags the call above posts nothing, so this move without flags
    // is what ends the modified hover.
    postMouse(g.post, T::mouseMoved, to, 0);
    co_await g.runner.wait(0.1);
    if (g.drain) g.drain();
    co_await g.runner.wait(0.25);
}

} // namespace varnok::SelfTest
