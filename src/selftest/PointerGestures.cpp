#include "selftest/PointerGestures.h"

#include "selftest/Runner.h"

#include <algorithm>

namespace varnok::SelfTest {

namespace {

platform::Point between(platform::Point from, platform::Point to, int k, int n) {
    return {from.x + (to.x - from.x) * k / n, from.y + (to.y - from.y) * k / n};
}

} // namespace

void postMouse(platform::EventPost& post, platform::EventType type, platform::Point at, std::uint64_t flags) {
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
    steps = std::max(steps, 1);
    postMouse(g.post, T::mouseMoved, from, 0);
    co_await g.runner.wait(0.08);
    postMouse(g.post, T::leftMouseDown, from, flags);
    co_await g.runner.wait(0.05);
    for (int k = 1; k <= steps; ++k) {
        postMouse(g.post, T::leftMouseDragged, between(from, to, k, steps), flags);
        co_await g.runner.wait(0.012);
    }
    if (hold > 0) co_await g.runner.wait(hold);
    postMouse(g.post, T::leftMouseUp, to, flags);
    co_await g.runner.wait(0.1);
    if (g.drain) g.drain();
    co_await g.runner.wait(0.25);
}

Task<void> hover(Gestures g, platform::Point from, platform::Point to, std::uint64_t flags) {
    using T = platform::EventType;
    postMouse(g.post, T::mouseMoved, from, 0);
    co_await g.runner.wait(0.08);
    for (int k = 0; k <= 12; ++k) {
        postMouse(g.post, T::mouseMoved, between(from, to, k, 12), flags);
        co_await g.runner.wait(0.012);
    }
    co_await g.runner.wait(0.05);
    postMouse(g.post, T::mouseMoved, to, 0);
    co_await g.runner.wait(0.1);
    if (g.drain) g.drain();
    co_await g.runner.wait(0.25);
}

} // namespace varnok::SelfTest
