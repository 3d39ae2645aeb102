/*
 * Drives the simulated desktop's window tree through its accessibility interface and checks what a
 * caller would read back. The fixture builds a desktop with one editor application, and the tests
 * add windows to it, hit-test points, write frames and send mouse input. Results are read from
 * three places: element attributes, the desktop's journal of actions, and the input each
 * application received. Stacking order matters throughout, since a window added later covers those
 * added before it.
 */
#include "base/VirtualClock.h"
#include "platform/virtual/VirtualDesktop.h"

#include <gtest/gtest.h>

namespace varnok::platform {
namespace {

class AXWindowsTest : public ::testing::Test {
protected:
    // The editor has to be added before its pid is read, because the lookup by bundle ID is
    // dereferenced without a check.
    AXWindowsTest() : desktop(clock), ax(desktop.axWindows) {
        desktop.addEditor();
        pid = desktop.workspace.app(VirtualDesktop::kEditorBundleID)->info.pid;
    }
    AXElement add(const std::string& title, Rect frame) {
        VirtualWindow w;
        w.bundleID = VirtualDesktop::kEditorBundleID;
        w.title = title;
        w.frame = frame;
        return ax.addWindow(w);
    }
    // Matches the whole text of an entry anywhere in the journal, so it tells that something
    // happened but not when or how often.
    bool noted(const std::string& text) const {
        for (const auto& h : desktop.journal)
            if (h.text == text) return true;
        return false;
    }

    // Members are built in this order: the desktop takes the clock, and ax refers to a part of the
    // desktop, so neither may move above what it depends on.
    VirtualClock clock;
    VirtualDesktop desktop;
    VirtualAXWindows& ax;
    std::int32_t pid = 0;
};

TEST_F(AXWindowsTest, ElementsUnderAPointLeadToTheirWindow) {
    const AXElement back = add("back", {0, 0, 800, 600});
    const AXElement front = add("front", {100, 100, 400, 300});
    // The last argument decides whether the control reports its window directly. The button does,
    // while the group has no window attribute and is traced to its window through its parent.
    const AXElement button = ax.addControl(front, {120, 120, 60, 20}, true);
    const AXElement group = ax.addControl(front, {300, 300, 100, 50}, false);

    EXPECT_EQ(ax.elementAt({130, 125}), button);
    EXPECT_EQ(ax.get<AXElement>(button, AXName::window), front);
    EXPECT_EQ(ax.elementAt({350, 320}), group);
    EXPECT_FALSE(ax.attribute(group, AXName::window));
    EXPECT_EQ(ax.get<AXElement>(group, AXName::parent), front);
    EXPECT_EQ(ax.elementAt({50, 50}), back);
    // A point outside both windows yields the desktop element rather than an empty result. It has
    // no parent, so a climb up the tree ends there.
    EXPECT_EQ(ax.elementAt({1000, 800}), VirtualAXWindows::desktop);
    EXPECT_EQ(ax.get<std::string>(VirtualAXWindows::desktop, AXName::role), "AXScrollArea");
    EXPECT_FALSE(ax.attribute(VirtualAXWindows::desktop, AXName::parent));

    EXPECT_EQ(ax.pid(button), pid);
    EXPECT_EQ(ax.get<AXElement>(ax.application(pid), AXName::focusedWindow), front);
    // The list runs from front to back, the reverse of the order in which the windows were added.
    EXPECT_EQ(ax.get<std::vector<AXElement>>(ax.application(pid), AXName::windows),
              (std::vector<AXElement>{front, back}));

    // Raising reorders the stack, so the point that hit the button before now hits the back
    // window, which covers it.
    ASSERT_TRUE(ax.perform(back, AXName::raise));
    EXPECT_EQ(ax.elementAt({130, 125}), back);
    EXPECT_TRUE(noted("raise:back"));

    const AXElement close = *ax.get<AXElement>(front, AXName::closeButton);
    ASSERT_TRUE(ax.perform(close, AXName::press));
    EXPECT_FALSE(ax.window(front));
    EXPECT_TRUE(noted("close:front"));
}

TEST_F(AXWindowsTest, TheProgramsOwnWindowsStandInFront) {
    add("editor", {0, 0, 800, 600});
    const auto id = desktop.ownWindows.add(OwnWindow{"Settings", {50, 50, 300, 200}, 0, true, false, true}, {}, {});
    // Both windows contain (60, 60), so the answer shows that the program's own window wins over
    // the editor's.
    const AXElement own = *ax.elementAt({60, 60});
    EXPECT_EQ(ax.pid(own), desktop.workspace.own().info.pid);
    EXPECT_EQ(VirtualAXWindows::ownWindow(own), id);
    EXPECT_EQ(ax.frame(own), (Rect{50, 50, 300, 200}));

    Rect heard;
    desktop.ownWindows.setFrameHandler(id, [&](const Rect& r) { heard = r; });
    // The handler runs within this call: heard is checked straight afterwards, with no clock step
    // in between.
    desktop.ownWindows.setFrame(id, {70, 80, 300, 200});
    EXPECT_EQ(heard, (Rect{70, 80, 300, 200}));
    EXPECT_EQ(desktop.ownWindows.topWindowAt({75, 85}), id);
}

TEST_F(AXWindowsTest, WindowsKeepTheirOwnRulesOfPlaceAndSize) {
    const AXElement w = add("w", {100, 100, 400, 300});
    ax.edit(w, [](VirtualWindow& v) {
        v.minSize = {300, 200};
        v.sizeStep = 7;
    });
    // The minimum wins over the step: width 150 is raised to 300 and stays there although 300 is
    // no multiple of 7, while height 500 drops to 71 * 7 = 497.
    ASSERT_TRUE(ax.setSize(w, {150, 500}));
    EXPECT_EQ(ax.frame(w), (Rect{100, 100, 300, 497}));

    ax.edit(w, [](VirtualWindow& v) { v.positionSettable = false; });
    EXPECT_EQ(ax.isSettable(w, AXName::position), false);
    EXPECT_FALSE(ax.setPosition(w, {0, 0}));

    ax.edit(w, [](VirtualWindow& v) {
        v.positionSettable = true;
        v.fullScreen = true;
    });
    EXPECT_EQ(ax.get<bool>(w, AXName::fullScreen), true);
    EXPECT_FALSE(ax.setSize(w, {600, 600}));
    // Only the first setSize counts as a write; the refused setPosition and the refused
    // full-screen setSize leave no record.
    EXPECT_EQ(ax.frameWrites().size(), 1u);
}

TEST_F(AXWindowsTest, ASlowApplicationFailsAShortTimeOutAtOnce) {
    const AXElement w = add("slow", {100, 100, 400, 300});
    ax.setAnswerSeconds(VirtualDesktop::kEditorBundleID, 1.0);
    EXPECT_TRUE(ax.frame(w)) << "within the default time-out";
    // An answer takes 1.0 second, so with a limit of 0.25 reads, settable queries and writes on
    // this element all fail.
    ax.setMessagingTimeout(w, 0.25);
    EXPECT_FALSE(ax.frame(w));
    EXPECT_FALSE(ax.isSettable(w, AXName::position));
    EXPECT_FALSE(ax.setPosition(w, {0, 0}));
    // The limit set on w does not cover hit tests, which start from no particular element; the
    // empty element sets the limit for those.
    ax.setMessagingTimeout({}, 0.25);
    EXPECT_FALSE(ax.elementAt({150, 150}));
}

TEST_F(AXWindowsTest, ClicksGoToTheWindowUnderThePointerAndDragsFollowTheirDown) {
    desktop.workspace.install("com.example.Other", "Other", "/Applications/Other.app");
    // The editor must still be the front application after this launch, since the last check
    // expects it to receive the click that hits no window.
    desktop.workspace.launchNow("com.example.Other", false);
    VirtualWindow v;
    v.bundleID = "com.example.Other";
    v.frame = {0, 0, 300, 300};
    const AXElement other = ax.addWindow(v);

    desktop.moveMouse({100, 100});
    desktop.mouseDown(MouseButton::left);
    // This point lies outside the 300 by 300 window, yet the drag and the release still go to it
    // because the button went down there. Once released, the next press at the same point is
    // routed afresh.
    desktop.moveMouse({900, 700});
    desktop.mouseUp(MouseButton::left);
    desktop.mouseDown(MouseButton::left);

    const auto& input = desktop.workspace.app("com.example.Other")->input;
    ASSERT_EQ(input.size(), 4u) << "move, down, drag and up";
    for (const auto& r : input) EXPECT_EQ(r.window, other.id);
    EXPECT_EQ(desktop.workspace.app(VirtualDesktop::kEditorBundleID)->input.back().event.type,
              EventType::leftMouseDown)
        << "nothing under the pointer: the front application";
}

} // namespace
} // namespace varnok::platform
