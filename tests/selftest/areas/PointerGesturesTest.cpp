// The gestures as the simulated desktop receives them: types, points, flags and order, no marker,
// at the device level, and the window drag drained once at the end.

#include "AreaFixture.h"

#include "platform/virtual/VirtualDesktop.h"
#include "selftest/PointerGestures.h"

namespace varnok::testing {
namespace {

using platform::EventType;
using platform::Point;

// One posted event cut down to what the tests compare, so that a whole gesture can be checked as a
// list, order included.
struct Seen {
    EventType type;
    Point at;
    std::uint64_t flags;
    bool operator==(const Seen&) const = default;
};

class PointerGestures : public AreaFixture {
protected:
    int drained = 0;
    TimePoint drainedAt = 0;

    SelfTest::Gestures gestures() {
        // The callback notes the virtual time as well as the count, which lets the drag test
        // measure how long the gesture took.
        return {*runner, sim.desktop, [this] {
                    ++drained;
                    drainedAt = sim.clock.now();
                }};
    }
    // The parts that must be the same for every event are checked here, so each test compares just
    // type, point and flags. The desktop keeps all posted events until a test clears them.
    std::vector<Seen> seen() const {
        std::vector<Seen> out;
        for (const auto& [e, at] : sim.desktop.posted) {
            EXPECT_EQ(at, platform::PostLocation::hid);
            EXPECT_EQ(e.sourceUserData, 0);
            EXPECT_EQ(e.mouseButton, 0);
            out.push_back({e.type, e.location, e.flags});
        }
        return out;
    }
};

// The first move carries no flags, while press, drags and release all do. From 100,100 to 220,160
// in 12 steps, drag k lies at 100 + 10k, 100 + 5k, so the last one is already at the target.
std::vector<Seen> dragOf(Point from, Point to, std::uint64_t flags, int steps) {
    std::vector<Seen> out{{EventType::mouseMoved, from, 0}, {EventType::leftMouseDown, from, flags}};
    for (int k = 1; k <= steps; ++k)
        out.push_back({EventType::leftMouseDragged, {from.x + (to.x - from.x) * k / steps, from.y + (to.y - from.y) * k / steps}, flags});
    out.push_back({EventType::leftMouseUp, to, flags});
    return out;
}

TEST_F(PointerGestures, DragsWithAndWithoutHold) {
    for (double hold : {0.0, 1.0}) {
        sim.desktop.posted.clear();
        drained = 0;
        const TimePoint start = sim.clock.now();
        finish(SelfTest::drag(gestures(), {100, 100}, {220, 160}, 0x60000, 12, hold));
        EXPECT_EQ(seen(), dragOf({100, 100}, {220, 160}, 0x60000, 12)) << hold;
        EXPECT_EQ(drained, 1);
        // Press, drags and release take their waits; the release comes after the hold.
        EXPECT_GE(drainedAt - start, 0.08 + 0.05 + 12 * 0.012 + hold + 0.1 - 1e-9) << hold;
        EXPECT_LT(drainedAt - start, 0.08 + 0.05 + 12 * 0.012 + hold + 0.1 + 0.5) << hold;
    }
}

TEST_F(PointerGestures, ADragInPlaceSendsEveryStep) {
    finish(SelfTest::drag(gestures(), {50, 60}, {50, 60}, 0x140000, 12, 0));
    // Equal end points do not shorten the drag: the twelve drag events are still sent, all at
    // 50,60.
    EXPECT_EQ(seen(), dragOf({50, 60}, {50, 60}, 0x140000, 12));
}

TEST_F(PointerGestures, HoverMovesWithTheKeysAndLetsThemGoAtTheEnd) {
    finish(SelfTest::hover(gestures(), {0, 0}, {120, 60}, 0x60000));
    std::vector<Seen> expected{{EventType::mouseMoved, {0, 0}, 0}};
    // Counting from 0 sends the start a second time, now with the flags. The end comes twice as
    // well, the last time without them, which makes 15 events in all.
    for (int k = 0; k <= 12; ++k) expected.push_back({EventType::mouseMoved, {120.0 * k / 12, 60.0 * k / 12}, 0x60000});
    expected.push_back({EventType::mouseMoved, {120, 60}, 0});
    EXPECT_EQ(seen(), expected);
    EXPECT_EQ(drained, 1);
}

} // namespace
} // namespace varnok::testing
