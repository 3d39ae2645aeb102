/*
 * Checks how a window is found under a point or in front, how its frame is written, and where it
 * lands on the next screen. The lookups and writes run against a simulated desktop, while the move
 * between screens is a pure calculation on given rectangles.
 */
#include "base/VirtualClock.h"
#include "platform/virtual/VirtualDesktop.h"
#include "window/AXWin.h"
#include "window/MacroWindowOp.h"

#include <gtest/gtest.h>

namespace varnok {
namespace {

using platform::AXElement;
using platform::Rect;

class WindowOpsTest : public ::testing::Test {
protected:
    WindowOpsTest() : desktop(clock), ops(desktop.axWindows, desktop.workspace, desktop.screens), win(desktop.axWindows) {
        desktop.addEditor();
    }
    AXElement add(Rect frame) {
        platform::VirtualWindow w;
        w.bundleID = platform::VirtualDesktop::kEditorBundleID;
        w.frame = frame;
        return desktop.axWindows.addWindow(w);
    }

    VirtualClock clock;
    platform::VirtualDesktop desktop;
    MacroWindowOp ops;
    AXWin win;
};

TEST_F(WindowOpsTest, TheWindowUnderAPointIsFoundThroughItsControls) {
    const AXElement w = add({100, 100, 400, 300});
    desktop.axWindows.addControl(w, {110, 110, 50, 20}, true);
    desktop.axWindows.addControl(w, {300, 300, 50, 20}, false);
    // The first two points hit controls with different flags and the third hits the window's bare
    // area; all must lead to the same window.
    EXPECT_EQ(win.window({120, 115}), w);
    EXPECT_EQ(win.window({310, 305}), w);
    EXPECT_EQ(win.window({200, 200}), w);
    EXPECT_FALSE(win.window({1000, 800})) << "the bare desktop";
}

TEST_F(WindowOpsTest, TheFrontWindowTakesItsFrameInThreeWrites) {
    add({0, 0, 200, 200});
    const AXElement front = add({100, 100, 400, 300});
    ASSERT_EQ(ops.frontWindow(), front);
    ops.setFrame(front, {10, 20, 640, 480});
    EXPECT_EQ(ops.frame(front), (Rect{10, 20, 640, 480}));
    // A change in the number of writes shows up here even if the final frame stays right.
    EXPECT_EQ(desktop.axWindows.frameWrites().size(), 3u);

    desktop.workspace.bringToFront("com.apple.finder");
    EXPECT_FALSE(ops.frontWindow()) << "an application without windows";
}

TEST_F(WindowOpsTest, TheNextScreenKeepsTheRelativePlace) {
    const std::vector<Rect> two{{0, 25, 1440, 875}, {1440, 0, 800, 600}};
    struct Case {
        Rect window;
        std::optional<Rect> expected;
    } cases[] = {
        {{0, 25, 400, 300}, Rect{1440, 0, 400, 300}},
        {{1840, 300, 400, 300}, Rect{1040, 600, 400, 300}},       // from the second back to the first
        {{520, 312.5, 400, 300}, Rect{1640, 150, 400, 300}},      // centered stays centered
        {{100, 25, 1000, 875}, Rect{1440, 0, 800, 600}},          // cut to the smaller screen
        {{-3000, -3000, 100, 100}, Rect{1440, 0, 100, 100}},     // on no screen: from the first
    };
    // The place is the offset divided by the free space. In the second case 400 of 400 and 300 of
    // 300 are used, so the window lands at the far end again: x = 1440 − 400 = 1040 and y = 25 +
    // 575 = 600. Off every screen, the share is held at 0.
    for (const auto& c : cases) EXPECT_EQ(MacroWindowOp::nextScreenFrame(c.window, two), c.expected);
    // With a single screen there is no next one, so the result is empty instead of the same frame.
    EXPECT_FALSE(MacroWindowOp::nextScreenFrame({0, 0, 10, 10}, {two[0]}));
    EXPECT_EQ(ops.screens(), (std::vector<Rect>{{0, 25, 1440, 875}}));
}

} // namespace
} // namespace varnok
