/*
 * Drives a simulated desktop's pointer and keyboard and checks which of the program's own windows
 * gets each event, or whether the editor does. Windows added through the fixture write to one
 * shared log of window name and event type, with key events marked by a ":key" suffix. Clicks
 * carry no position, so a test moves the pointer first, and that move is logged too.
 */
#include "base/VirtualClock.h"
#include "platform/virtual/VirtualDesktop.h"

#include <gtest/gtest.h>

namespace varnok::platform {
namespace {

class OwnWindowsTest : public ::testing::Test {
protected:
    OwnWindowsTest() : desktop(clock) { desktop.addEditor(); }

    OwnWindows::Id add(const std::string& name, Rect frame, int level, bool ignores = false) {
        auto id = desktop.ownWindows.add(OwnWindow{name, frame, level, true, ignores},
                                         [this, name](const Event& e) { got.emplace_back(name, e.type); },
                                         [this, name](const Event& e) { got.emplace_back(name + ":key", e.type); });
        desktop.ownWindows.update(id, *desktop.ownWindows.window(id));
        return id;
    }
    std::size_t editorInput() { return desktop.workspace.app(VirtualDesktop::kEditorBundleID)->input.size(); }

    // Must stay above desktop: members are built in declaration order, and desktop is constructed
    // from clock.
    VirtualClock clock;
    VirtualDesktop desktop;
    std::vector<std::pair<std::string, EventType>> got;
};

TEST_F(OwnWindowsTest, TheHighestWindowUnderThePointerTakesTheMouse) {
    add("drawing", {0, 0, 1440, 900}, WindowLevel::drawing);
    add("toolbar", {100, 100, 200, 40}, WindowLevel::drawingToolbar);
    add("timer", {0, 0, 1440, 900}, WindowLevel::breakTimer);
    desktop.moveMouse({150, 120});
    desktop.mouseDown(MouseButton::left);
    desktop.mouseUp(MouseButton::left);
    desktop.moveMouse({600, 600});
    // Move, press and release at (150, 120) fall inside the toolbar; the move to (600, 600) falls
    // outside it. The timer covers both points and was added last, yet gets nothing, so level
    // decides, not order of adding.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[1], std::pair(std::string("toolbar"), EventType::leftMouseDown));
    EXPECT_EQ(got[3].first, "drawing");
    EXPECT_EQ(editorInput(), 0u);
}

TEST_F(OwnWindowsTest, AGestureStaysWithItsWindowAndClicksPassThroughIgnoringWindows) {
    add("left", {0, 0, 1440, 900}, WindowLevel::drawing);
    add("right", {1440, 0, 1920, 1080}, WindowLevel::drawing);
    desktop.moveMouse({1400, 300});
    desktop.mouseDown(MouseButton::left);
    desktop.moveMouse({1500, 300});
    desktop.mouseUp(MouseButton::left);
    // Entry 0 is the move before the press. The drag ends at x = 1500, inside the right window,
    // which starts at 1440, but the left one keeps the gesture.
    for (std::size_t i = 1; i < got.size(); ++i) EXPECT_EQ(got[i].first, "left");

    got.clear();
    add("lingering", {0, 0, 1440, 900}, WindowLevel::drawingToolbar, true);
    desktop.mouseDown(MouseButton::left);   // at 1500, 300: the right window
    desktop.mouseUp(MouseButton::left);
    desktop.moveMouse({100, 100});
    // Drops the move just made, so the first entry is the press.
    got.clear();
    desktop.mouseDown(MouseButton::left);
    EXPECT_EQ(got.front().first, "left") << "the ignoring window lets it through to the one below";
}

TEST_F(OwnWindowsTest, KeysGoToTheKeyWindow) {
    auto id = add("drawing", {0, 0, 1440, 900}, WindowLevel::drawing);
    desktop.press(0);
    desktop.release(0);
    EXPECT_TRUE(got.empty());
    // With no key window, press and release both reach the editor.
    EXPECT_EQ(editorInput(), 2u);
    desktop.ownWindows.makeKey(id);
    desktop.press(0);
    desktop.release(0);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], std::pair(std::string("drawing:key"), EventType::keyDown));
    desktop.ownWindows.resignKey(id);
    desktop.press(0);
    EXPECT_EQ(got.size(), 2u);
    desktop.ownWindows.remove(id);
    EXPECT_FALSE(desktop.ownWindows.keyWindow());
}

} // namespace
} // namespace varnok::platform
