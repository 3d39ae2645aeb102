/*
 * Tests the pure calculations behind window placement, resizing and edge snapping, with plain
 * rectangles and no desktop. One group covers named actions, the choice of screen, the width
 * cycle, resize edges and modifier masks. The other covers the zones along the screen edges and
 * the frame a window gets when it leaves a snap. Missing screens or actions without a frame of
 * their own give an empty result. Many cases use odd sizes or points right at a limit to pin down
 * the rounding and the borders.
 */
#include "platform/Events.h"
#include "window/Snap.h"
#include "window/WindowGeometry.h"

#include <gtest/gtest.h>

namespace varnok {
namespace {

using platform::Rect;
namespace G = WindowGeometry;

TEST(WindowGeometryTest, FlipsAndPlacesOnTheVisibleFrame) {
    // The flip is its own inverse: 900 − 100 − 50 = 750, and 900 − 750 − 50 = 100.
    EXPECT_EQ(G::toAX({100, 100, 200, 50}, 900), (Rect{100, 750, 200, 50}));
    EXPECT_EQ(G::fromAX({100, 750, 200, 50}, 900), (Rect{100, 100, 200, 50}));

    const std::vector<Rect> one{{0, 25, 1440, 875}};
    const Rect w{200, 200, 600, 400};
    struct Case {
        WindowAction action;
        Rect expected;
    } cases[] = {
        {WindowAction::leftHalf, {0, 25, 720, 875}},
        {WindowAction::rightHalf, {720, 25, 720, 875}},
        {WindowAction::topHalf, {0, 25, 1440, 437}},
        {WindowAction::bottomHalf, {0, 463, 1440, 437}},   // a one-point row between the halves
        {WindowAction::bottomRightQuarter, {720, 463, 720, 437}},
        {WindowAction::centerThird, {480, 25, 480, 875}},
        {WindowAction::rightTwoThirds, {480, 25, 960, 875}},
        {WindowAction::maximize, {0, 25, 1440, 875}},
        {WindowAction::center, {420, 263, 600, 400}},
    };
    // Half of 875 is 437.5. The height is cut to 437, while the lower start 25 + 437.5 = 462.5
    // rounds up to 463, so the lower half still ends exactly at 900.
    for (const auto& c : cases) EXPECT_EQ(G::frame(c.action, w, one), c.expected) << caseName(c.action);
    // A window wider than the screen is cut to 1440 before centering; y is 25 + (875 − 500) / 2 =
    // 212.5, rounded to 213.
    EXPECT_EQ(G::frame(WindowAction::center, {0, 0, 2000, 500}, one), (Rect{0, 213, 1440, 500}));
    // 1441 doesn't divide by three. The last column starts after two columns of 480 and takes the
    // remaining 481, so it reaches the screen's right edge.
    EXPECT_EQ(G::frame(WindowAction::rightThird, w, {{0, 0, 1441, 900}}), (Rect{960, 0, 481, 900}));
    EXPECT_FALSE(G::frame(WindowAction::restore, w, one));
    EXPECT_FALSE(G::frame(WindowAction::nextScreen, w, one));
    EXPECT_FALSE(G::frame(WindowAction::leftHalf, w, {}));
}

TEST(WindowGeometryTest, ScreenOfAWindow) {
    const std::vector<Rect> two{{0, 0, 1000, 800}, {1100, 0, 1000, 800}};
    // The window spans 950 to 1210 and its center at 1080 is on neither screen. It covers 50
    // points of the first and 110 of the second, so the larger share decides. A window touching no
    // screen falls back to the first.
    EXPECT_EQ(G::screenIndex({950, 100, 260, 100}, two), 1u) << "center in the gap, more on the second";
    EXPECT_EQ(G::screenIndex({5000, 5000, 10, 10}, two), 0u);
    EXPECT_EQ(G::screenIndex({1500, 100, 10, 10}, two), 1u);
}

TEST(WindowGeometryTest, TheHalfCycleRecognisesItsOwnWidths) {
    const std::vector<Rect> one{{0, 25, 1440, 875}};
    // Dereferences the result unchecked, so it is only for actions that have a frame on this
    // screen.
    auto cycled = [&](WindowAction a, Rect w) { return *G::cycled(a, w, one); };
    auto c = cycled(WindowAction::leftHalf, {0, 25, 720, 875});
    EXPECT_EQ(c.frame, (Rect{0, 25, 480, 875}));
    EXPECT_TRUE(c.advanced);
    EXPECT_EQ(cycled(WindowAction::leftHalf, {0, 25, 960, 875}).frame.width, 720);
    c = cycled(WindowAction::leftHalf, {3, 25, 720, 875});
    EXPECT_EQ(c.frame.width, 720) << "left edge 3 points off";
    EXPECT_FALSE(c.advanced);
    // The right edge is at 710 + 720 = 1430. A gap of 10 is accepted here, although 3 points were
    // too many at the left edge above.
    c = cycled(WindowAction::rightHalf, {710, 25, 720, 875});
    EXPECT_TRUE(c.advanced) << "right edge 10 points short";
    EXPECT_EQ(c.frame, (Rect{960, 25, 480, 875}));
    EXPECT_FALSE(cycled(WindowAction::rightHalf, {697, 25, 720, 875}).advanced) << "13 points short";
    c = cycled(WindowAction::maximize, {0, 25, 1440, 875});
    EXPECT_FALSE(c.advanced);
    EXPECT_FALSE(G::cycled(WindowAction::restore, {0, 0, 10, 10}, one));
    EXPECT_FALSE(G::cycled(WindowAction::center, {0, 0, 10, 10}, {}));
}

TEST(WindowGeometryTest, ResizePieces) {
    const Rect w{100, 100, 400, 300};
    // {300, 250} is the exact center of the window, and a tie goes to the right and bottom edges.
    // The four flags stand for left, right, top and bottom.
    EXPECT_EQ(G::edges({300, 250}, w, ResizeCorner::nearest), (WindowEdges{false, true, false, true}));
    EXPECT_EQ(G::edges({110, 110}, w, ResizeCorner::nearest), (WindowEdges{true, false, true, false}));
    EXPECT_EQ(G::edges({110, 110}, w, ResizeCorner::bottomRight), (WindowEdges{false, true, false, true}));
    // Pulling the top left corner 1000 points inward stops at 120 by 80. The right edge stays at
    // 500 and the bottom at 400, which gives the origin {380, 320}.
    EXPECT_EQ(G::resized(w, {true, false, true, false}, 1000, 1000), (Rect{380, 320, 120, 80}));
    EXPECT_EQ(G::resized(w, {false, true, false, true}, -50, 20), (Rect{100, 100, 350, 320}));
    // The window took 200 by 150 instead of the 120 by 80 asked for. With the left and top edges
    // moving, the origin shifts to 500 − 200 = 300 and 400 − 150 = 250; with the other two moving
    // it stays.
    EXPECT_EQ(G::anchored({380, 320, 120, 80}, {200, 150}, {true, false, true, false}), (platform::Point{300, 250}));
    EXPECT_EQ(G::anchored({380, 320, 120, 80}, {200, 150}, {false, true, false, true}), (platform::Point{380, 320}));
}

TEST(WindowGeometryTest, ModeNeedsTheExactMask) {
    using namespace platform::EventFlags;
    WindowSettings s;
    s.move = true;
    // The function key is ignored in the comparison, but an extra command key spoils the match.
    EXPECT_EQ(G::mode(control | shift | function, s), WindowDragMode::move);
    EXPECT_FALSE(G::mode(control | shift | command, s));
    s.resize = true;
    // An empty mask must never match, or every plain mouse press would start a resize.
    s.resizeMods = 0;
    EXPECT_FALSE(G::mode(0, s));
    EXPECT_EQ(G::mods(command | shift | option | control | capsLock), 0x1B00u);
    EXPECT_EQ(G::eventFlags(0x1B00u), command | shift | option | control);
    EXPECT_EQ(G::eventFlags(0x1200u), control | shift);
    s.resizeMods = 0x1200;
    EXPECT_EQ(G::mode(control | shift, s), WindowDragMode::move) << "move wins over an equal mask";
}

TEST(SnapGeometryTest, ZonesAlongOuterEdges) {
    namespace S = SnapGeometry;
    const std::vector<Rect> one{{0, 0, 1440, 900}};
    struct Case {
        platform::Point cursor;
        bool wide;
        std::optional<SnapZone> zone;
    } cases[] = {
        {{6, 450}, false, SnapZone::leftHalf},   {{7, 450}, false, std::nullopt},
        {{12, 450}, true, SnapZone::leftHalf},   {{13, 450}, true, std::nullopt},
        {{1433, 450}, false, SnapZone::rightHalf}, {{1432, 450}, false, std::nullopt},
        {{3, 30}, false, SnapZone::topLeft},     {{60, 3}, false, SnapZone::maximize},
        {{30, 3}, false, SnapZone::topLeft},     {{3, 859}, false, SnapZone::bottomLeft},
        {{3, 858}, false, SnapZone::leftHalf},   {{1420, 3}, false, SnapZone::topRight},
        {{1436, 880}, false, SnapZone::bottomRight}, {{-0.5, 450}, false, SnapZone::leftHalf},
        {{-1, 450}, false, std::nullopt},        {{700, 897}, false, std::nullopt},
    };
    // The zone is 6 points deep, or 12 when wide. On the right it counts from the last column,
    // 1439, so 1433 is in and 1432 is out. Corners reach 40 points along the edge: 899 − 859 = 40
    // is still a corner and 858 is not. The middle of the bottom edge has no zone.
    for (const auto& c : cases) {
        auto hit = S::zone(c.cursor, one, c.wide);
        EXPECT_EQ(hit ? std::optional(hit->zone) : std::nullopt, c.zone) << c.cursor.x << "," << c.cursor.y;
    }
    // An edge with another screen behind it can't snap, since the pointer has to cross it freely.
    // The outer left edge of the second screen still does, and the hit carries that screen's
    // index, 1.
    const std::vector<Rect> leftAndAbove{{0, 0, 1440, 900}, {-1920, 0, 1920, 1080}, {0, -900, 1440, 900}};
    EXPECT_FALSE(S::zone({1, 450}, leftAndAbove, false)) << "the left edge is shared";
    EXPECT_FALSE(S::zone({700, 1}, leftAndAbove, false)) << "the top edge is shared";
    EXPECT_EQ(S::zone({-1918, 500}, leftAndAbove, false), (S::Hit{SnapZone::leftHalf, 1}));
    EXPECT_FALSE(S::zone({3, 3}, {}, false));

    // Half of 1441 is 720.5, so the right half starts at 721 and its 720 points end exactly at the
    // screen's edge.
    EXPECT_EQ(S::frame(SnapZone::rightHalf, {0, 25, 1441, 875}), (Rect{721, 25, 720, 875}));
    EXPECT_EQ(S::frame(SnapZone::bottomLeft, {0, 25, 1440, 875}), (Rect{0, 463, 720, 437}));
}

TEST(SnapGeometryTest, UnsnappingKeepsThePointerInPlace) {
    namespace S = SnapGeometry;
    // Only the size of the earlier frame matters, not its position. Across, the pointer keeps its
    // share of the width; down, it keeps its distance from the top.
    EXPECT_EQ(S::unsnapped({0, 25, 720, 875}, {300, 300, 600, 400}, {180, 35}), (Rect{30, 25, 600, 400}));
    // The pointer was 775 below the top, more than the old height of 400. The distance is limited
    // to 400 − 10 = 390, so y is 800 − 390 = 410. With a height of 10 the limit is 0 and the
    // window starts at the pointer.
    EXPECT_EQ(S::unsnapped({0, 25, 720, 875}, {0, 0, 600, 400}, {180, 800}), (Rect{30, 410, 600, 400}))
        << "10 points above the bottom at least";
    EXPECT_EQ(S::unsnapped({0, 25, 720, 875}, {0, 0, 600, 10}, {180, 300}), (Rect{30, 300, 600, 10}));
}

} // namespace
} // namespace varnok
