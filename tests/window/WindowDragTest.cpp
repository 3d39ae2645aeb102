/*
 * Drives the window drag, the window actions and the memory of frames before a snap, all on a
 * simulated desktop with a simulated clock. The fixture's helpers send keys and mouse input
 * through the desktop and then run the clock's pending work, after which the tests compare window
 * frames, panels and the clicks that reached the editor. A drag needs a successful configure
 * first. A second fixture adds the action runner, which shares the snap memory with the drag.
 * Window frames measure y downward from the top of the screen, while the preview and outline
 * panels measure it upward from the bottom.
 */
#include "base/L10n.h"
#include "base/VirtualClock.h"
#include "platform/KeyCodes.h"
#include "platform/virtual/VirtualDesktop.h"
#include "window/WindowActions.h"
#include "window/WindowDrag.h"

#include <gtest/gtest.h>

namespace varnok {
namespace {

using platform::AXElement;

using platform::Rect;
using platform::VirtualDesktop;
using platform::VirtualWindow;

// Handed to the drag as its mark; an event whose sourceUserData holds this value passes through
// even when the modifiers match.
constexpr std::int64_t kMark = 0x5641524E4F4B;

// Holds one editor window at {300, 300, 600, 400} and settings with moving on and hover off, so a
// drag needs a button press unless a test turns hover on. Nothing is configured yet; each test
// calls configure itself.
class WindowDragTest : public ::testing::Test {
protected:
    WindowDragTest()
        : desktop(clock), snaps(std::make_shared<SnapMemory>(desktop.axWindows)),
          drag(WindowDrag::Services{clock, desktop, desktop.permissions, desktop.axWindows, desktop.workspace,
                                    desktop.screens, desktop.ownWindows, snaps, preview, outline,
                                    [this] { ++clicksNoted; }, [this] { return drawing; }, "test.window", kMark}) {
        desktop.addEditor();
        win = add({300, 300, 600, 400});
        settings.move = true;
        settings.hover = false;
    }
    AXElement add(Rect frame, const std::string& title = "doc") {
        VirtualWindow w;
        w.bundleID = VirtualDesktop::kEditorBundleID;
        w.title = title;
        w.frame = frame;
        return desktop.axWindows.addWindow(w);
    }
    // An empty element stands for the fixture's own window. The lookup result is dereferenced
    // unchecked, so the element must name a window that exists.
    Rect frame(AXElement w = {}) { return desktop.axWindows.window(w ? w : win)->frame; }
    void hold(std::initializer_list<std::int64_t> keys) {
        for (auto k : keys) desktop.press(k);
        clock.runPending();
    }
    void letGo(std::initializer_list<std::int64_t> keys) {
        for (auto k : keys) desktop.release(k);
        clock.runPending();
    }
    // Running the clock here makes the drag handle every point separately. A test that wants
    // several points waiting together must call desktop.moveMouse directly.
    void move(platform::Point to) {
        desktop.moveMouse(to);
        clock.runPending();
    }
    void down() {
        desktop.mouseDown(platform::MouseButton::left);
        clock.runPending();
    }
    void up() {
        desktop.mouseUp(platform::MouseButton::left);
        clock.runPending();
    }
    // A press drag with ⌃⇧ from one point to another.
    void pressDrag(platform::Point from, platform::Point to, std::vector<std::int64_t> keys = {KeyCode::leftControl, KeyCode::leftShift}) {
        // The pointer arrives before the keys go down, so the approach itself can't count as part
        // of a drag.
        move(from);
        for (auto k : keys) desktop.press(k);
        down();
        move(to);
        up();
        for (auto k : keys) desktop.release(k);
        clock.runPending();
    }
    // Counts the left presses that were delivered to the editor. A press the drag swallows never
    // shows up here, which is how the tests tell a taken click from a passed one.
    std::size_t clicks() {
        std::size_t n = 0;
        for (const auto& r : desktop.workspace.app(VirtualDesktop::kEditorBundleID)->input)
            if (r.event.type == platform::EventType::leftMouseDown) ++n;
        return n;
    }
    std::string last() { return drag.lastResult ? drag.lastResult->text : ""; }

    // Members are built in this order and destroyed in reverse. The drag gets the clock, desktop,
    // snap memory and panels, and its callbacks use clicksNoted and drawing, so all of these must
    // stay declared above it.
    VirtualClock clock;
    VirtualDesktop desktop;
    std::shared_ptr<SnapMemory> snaps;
    KeptPanel preview;
    KeptPanel outline;
    int clicksNoted = 0;
    bool drawing = false;
    WindowDrag drag;
    WindowSettings settings;
    AXElement win;
};

TEST_F(WindowDragTest, AMoveReleasedAtTheLeftEdgeSnapsAfterAPreview) {
    ASSERT_TRUE(drag.configure(settings));
    move({500, 400});
    hold({KeyCode::leftControl, KeyCode::leftShift});
    down();
    // x = 3 lies within the edge zone, so the left half is offered, but the window only takes that
    // frame at the release.
    move({3, 450});
    ASSERT_TRUE(preview.shown());
    EXPECT_EQ(*preview.shown(), (Rect{0, 0, 720, 875})) << "bottom-left: 900 − 25 − 875";
    up();
    EXPECT_EQ(frame(), (Rect{0, 25, 720, 875}));
    EXPECT_EQ(last(), "寄せる: 左半分");
    EXPECT_TRUE(drag.lastResult->ok);
    EXPECT_FALSE(preview.shown());
    EXPECT_EQ(clicks(), 0u);
    EXPECT_EQ(clicksNoted, 1);
    // Three mouse events came after the keys went down: the press, the move and the release. None
    // of them reached the editor as a click, yet the press was still reported once through the
    // callback.
    EXPECT_EQ(drag.swallowed, 3);
    letGo({KeyCode::leftControl, KeyCode::leftShift});

    // The next move gives the earlier size back under the pointer, also with snapping off.
    settings.snap = false;
    drag.configure(settings);
    // The pointer is 180 into a width of 720, a quarter of the way, and 10 below the top. A
    // quarter of the old width of 600 is 150, so x becomes 180 − 150 = 30, and y stays 35 − 10 =
    // 25.
    pressDrag({180, 35}, {180, 35});
    EXPECT_EQ(frame(), (Rect{30, 25, 600, 400}));
    EXPECT_EQ(last(), "動かす（押して）: Editor");
}

// A drag that can't start must not eat the press: the editor receives it, and lastSkip and
// lastResult say why nothing moved.
TEST_F(WindowDragTest, RefusalsPassTheClick) {
    ASSERT_TRUE(drag.configure(settings));
    const AXElement full = add({1000, 600, 300, 200}, "full");
    desktop.axWindows.edit(full, [](VirtualWindow& w) { w.fullScreen = true; });
    const AXElement fixed = add({1000, 100, 300, 200}, "fixed");
    desktop.axWindows.edit(fixed, [](VirtualWindow& w) { w.positionSettable = false; });
    struct Case {
        platform::Point at;
        const char* reason;
    } cases[] = {
        {{1400, 880}, "ウインドウが見つからない"},
        {{1100, 700}, "フルスクリーン"},
        {{1100, 150}, "位置を変えられない"},
    };
    std::size_t expectedClicks = 0;
    // The first point is over no window at all, and even that press is counted at the editor, so
    // the expected number rises by one in each round.
    for (const auto& c : cases) {
        pressDrag(c.at, {c.at.x + 50, c.at.y});
        EXPECT_EQ(last(), L("%@つもりで%@が、つかめなかった（%@）", "動かす", "押して", c.reason));
        EXPECT_EQ(drag.lastSkip, c.reason);
        EXPECT_EQ(clicks(), ++expectedClicks);
    }
    // Exclusion goes by bundle identifier. The window under the pointer could be moved otherwise,
    // as its unchanged frame is checked below.
    settings.excluded[VirtualDesktop::kEditorBundleID] = "Editor";
    drag.configure(settings);
    pressDrag({500, 400}, {600, 400});
    EXPECT_EQ(drag.lastSkip, "効かせないアプリ");
    EXPECT_EQ(frame(), (Rect{300, 300, 600, 400}));
    settings.excluded.clear();
    drag.configure(settings);

    // An application that needs a second to answer is treated like a spot without a window, so the
    // click isn't held up for it.
    desktop.axWindows.setAnswerSeconds(VirtualDesktop::kEditorBundleID, 1);
    pressDrag({500, 400}, {600, 400});
    EXPECT_EQ(drag.lastSkip, "ウインドウが見つからない") << "it answers too late";
    desktop.axWindows.setAnswerSeconds(VirtualDesktop::kEditorBundleID, 0);
    desktop.axWindows.edit(win, [](VirtualWindow& w) { w.frameReadable = false; });
    pressDrag({500, 400}, {600, 400});
    EXPECT_EQ(drag.lastSkip, "位置を読めない");
    // Three more refusals since the table: the excluded application, the slow answer and the
    // unreadable frame.
    EXPECT_EQ(clicks(), expectedClicks + 3);

    // Resetting clears the count and the last reason but leaves the last result. clicksNoted is
    // still 0 here because refused presses are not reported through the callback.
    drag.resetCount();
    EXPECT_EQ(drag.swallowed, 0);
    EXPECT_FALSE(drag.lastSkip);
    EXPECT_TRUE(drag.lastResult) << "kept";
    EXPECT_EQ(clicksNoted, 0);
}

// The program's own windows are moved through their frame handler instead of the accessibility
// windows. The pointer goes 100 right and 20 down, so the handler hears {200, 120} for a window
// that stood at {100, 100}. The second window, added with fewer flags, is refused with a reason of
// its own.
TEST_F(WindowDragTest, TheProgramsOwnWindows) {
    ASSERT_TRUE(drag.configure(settings));
    platform::OwnWindow titled{"Settings", {100, 100, 400, 300}, 0, true, false, true, false, true};
    const auto id = desktop.ownWindows.add(titled, {}, {});
    Rect heard;
    desktop.ownWindows.setFrameHandler(id, [&](const Rect& r) { heard = r; });
    pressDrag({150, 150}, {250, 170});
    EXPECT_EQ(last(), "動かす（押して）: Varnokのウインドウ");
    EXPECT_EQ(heard, (Rect{200, 120, 400, 300}));

    platform::OwnWindow panel{"Panel", {700, 600, 200, 100}, 0, true, false};
    desktop.ownWindows.add(panel, {}, {});
    pressDrag({750, 650}, {800, 650});
    EXPECT_EQ(drag.lastSkip, "自分のウインドウ");
}

TEST_F(WindowDragTest, ResizesKeepTheirLimitsAndOutlines) {
    settings.move = false;
    settings.resize = true;
    settings.corner = ResizeCorner::nearest;
    ASSERT_TRUE(drag.configure(settings));
    const std::vector<std::int64_t> resizeKeys{KeyCode::leftControl, KeyCode::leftCommand};
    // The press is right of and below the window's center, so the bottom right corner follows. The
    // pointer goes far past the top left corner, and the size stops at 120 by 80 with the origin
    // unmoved.
    pressDrag({890, 690}, {-500, -500}, resizeKeys);
    EXPECT_EQ(frame(), (Rect{300, 300, 120, 80})) << "bottom right, held at the smallest size";

    desktop.axWindows.edit(win, [](VirtualWindow& w) {
        w.frame = {300, 300, 600, 400};
        w.minSize = {400, 300};
    });
    // Now the top left corner is held, and the window itself refuses to go below 400 by 300. The
    // right edge at 900 and the bottom edge at 700 must not move, so the origin ends at 900 − 400
    // = 500 and 700 − 300 = 400.
    pressDrag({310, 310}, {800, 800}, resizeKeys);
    EXPECT_EQ(frame(), (Rect{500, 400, 400, 300})) << "the right and bottom edges stay against the minimum";
    EXPECT_EQ(last(), "大きさを変える（押して）: Editor");

    settings.resizeLive = false;
    drag.configure(settings);
    move({890, 690});
    hold({KeyCode::leftControl, KeyCode::leftCommand});
    down();
    move({990, 790});
    EXPECT_EQ(frame(), (Rect{500, 400, 400, 300})) << "the outline moves, the window waits";
    // The outline is measured from the bottom: the new frame starts at y = 400 and is 400 high, so
    // 900 − 400 − 400 = 100.
    EXPECT_EQ(outline.shown(), (Rect{500, 100, 500, 400}));
    up();
    EXPECT_EQ(frame(), (Rect{500, 400, 500, 400}));
    EXPECT_FALSE(outline.shown());
}

// With hover on, the modifiers alone carry the window, and letting one of them go ends the drag.
TEST_F(WindowDragTest, HoverDrags) {
    settings.hover = true;
    ASSERT_TRUE(drag.configure(settings));
    move({500, 400});
    hold({KeyCode::leftControl, KeyCode::leftShift});
    // This first move with the keys held only grabs the window. The distance counts from here, not
    // from {500, 400}: 20 right and 10 down take the window from {300, 300} to {320, 310}.
    move({520, 410});
    move({540, 420});
    EXPECT_EQ(frame(), (Rect{320, 310, 600, 400}));
    EXPECT_EQ(last(), "動かす（なぞって）: Editor");
    move({3, 450});
    letGo({KeyCode::leftShift});
    EXPECT_EQ(frame(), (Rect{0, 25, 720, 875})) << "modifiers let go over a zone snap";
    letGo({KeyCode::leftControl});
    EXPECT_EQ(clicks(), 0u);

    // A refusal is reported once.
    move({1400, 880});
    hold({KeyCode::leftControl, KeyCode::leftShift});
    move({1401, 880});
    // The result of the first refused move is kept for comparison. The clock then advances, and a
    // further move under the same held keys must leave it equal.
    const auto first = drag.lastResult;
    clock.advance(1);
    move({1402, 880});
    EXPECT_EQ(drag.lastResult, first);

    // A press during a hover drag finishes it first, with its snap.
    letGo({KeyCode::leftControl, KeyCode::leftShift});
    move({400, 400});
    hold({KeyCode::leftControl, KeyCode::leftShift});
    move({401, 400});
    move({3, 400});
    // The snap has to be done at the press already, which is why the result is read before the
    // button is released.
    down();
    EXPECT_EQ(last(), "寄せる: 左半分");
    up();
    letGo({KeyCode::leftControl, KeyCode::leftShift});
}

TEST_F(WindowDragTest, QueuedPointsCollapseToOneWrite) {
    ASSERT_TRUE(drag.configure(settings));
    move({500, 400});
    hold({KeyCode::leftControl, KeyCode::leftShift});
    down();
    // Clears what was written up to the press, so that only writes caused by the two moves are
    // counted.
    desktop.axWindows.clearFrameWrites();
    // Both moves go straight to the desktop without running the clock between them. The single
    // write uses the last point: 30 right and 20 down of the press give {330, 320}.
    desktop.moveMouse({510, 400});
    desktop.moveMouse({530, 420});
    clock.runPending();
    const auto writes = desktop.axWindows.frameWrites();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].after, (Rect{330, 320, 600, 400}));
    up();
}

TEST_F(WindowDragTest, MarkedEventsAndDrawingPass) {
    ASSERT_TRUE(drag.configure(settings));
    move({500, 400});
    hold({KeyCode::leftControl, KeyCode::leftShift});
    platform::Event e;
    e.type = platform::EventType::leftMouseDown;
    e.location = {500, 400};
    // The event carries the held modifiers as a real press would. Without them it would pass for
    // lack of a matching mask, and the mark would prove nothing.
    e.flags = desktop.flagsState(platform::SourceState::hidSystem);
    e.sourceUserData = kMark;
    desktop.post(e, platform::PostLocation::session);
    EXPECT_EQ(clicks(), 1u);
    e.type = platform::EventType::leftMouseUp;
    desktop.post(e, platform::PostLocation::session);

    // While the drawing callback answers true, an unmarked press with the right modifiers passes
    // too, and it leaves no result behind.
    drawing = true;
    down();
    up();
    EXPECT_EQ(clicks(), 2u);
    EXPECT_FALSE(drag.lastResult);
}

TEST_F(WindowDragTest, ConfigureMakesOneTapAndStopHidesThePreview) {
    // Settings with nothing switched on count as a success, but no tap is made for them.
    EXPECT_TRUE(drag.configure(WindowSettings()));
    EXPECT_FALSE(drag.hasTap());
    ASSERT_TRUE(drag.configure(settings));
    // Configuring again with the same settings must keep to one tap, or each event would be
    // handled twice.
    ASSERT_TRUE(drag.configure(settings));
    EXPECT_EQ(desktop.tapCount(), 1u);
    desktop.disableTap(0, true);
    EXPECT_TRUE(desktop.tapEnabled(0)) << "enabled again at once";

    WindowSettings same = settings;
    same.resize = true;
    // With equal modifiers a press could mean either a move or a resize, so configure refuses and
    // also takes down the tap that was running.
    same.resizeMods = same.moveMods;
    EXPECT_FALSE(drag.configure(same));
    EXPECT_EQ(desktop.tapCount(), 0u);
    desktop.permissions.set(platform::Permission::accessibility, false);
    EXPECT_FALSE(drag.configure(settings));
    desktop.permissions.set(platform::Permission::accessibility, true);

    ASSERT_TRUE(drag.configure(settings));
    move({500, 400});
    hold({KeyCode::leftControl, KeyCode::leftShift});
    down();
    move({3, 450});
    ASSERT_TRUE(preview.shown());
    drag.stop();
    EXPECT_FALSE(preview.shown());
    // Work still queued from the drag must not bring the preview back after stop.
    clock.runPending();
    EXPECT_FALSE(preview.shown());
    up();
    EXPECT_EQ(frame().width, 600) << "dropped unfinished";
}

// Adds the action runner over the same snap memory the drag was given. The window is moved to
// {200, 200, 600, 400}, the frame a restore has to bring back.
class WindowActionsTest : public WindowDragTest {
protected:
    WindowActionsTest() : actions(MacroWindowOp(desktop.axWindows, desktop.workspace, desktop.screens), *snaps) {
        desktop.axWindows.edit(win, [](VirtualWindow& w) { w.frame = {200, 200, 600, 400}; });
    }
    WindowActions actions;
};

TEST_F(WindowActionsTest, HalvesCycleAndRestoreGoesBack) {
    // Repeating the action steps through a half, a third and two thirds of 1440, then starts
    // again. The whole run counts as one change, so a single restore leads back to the frame
    // before the first step.
    for (double width : {720.0, 480.0, 960.0, 720.0}) {
        actions.perform(WindowAction::leftHalf, std::nullopt, true);
        EXPECT_EQ(frame().width, width);
    }
    actions.perform(WindowAction::restore, std::nullopt, true);
    EXPECT_EQ(frame(), (Rect{200, 200, 600, 400}));
    actions.perform(WindowAction::restore, std::nullopt, true);
    EXPECT_EQ(frame(), (Rect{200, 200, 600, 400})) << "nothing left to restore";

    actions.perform(WindowAction::leftHalf, std::nullopt, true);
    // The window no longer stands where the last action put it, so the next action has to remember
    // this new frame instead of the older one.
    desktop.axWindows.edit(win, [](VirtualWindow& w) { w.frame = {50, 60, 720, 875}; });
    actions.perform(WindowAction::rightHalf, std::nullopt, true);
    actions.perform(WindowAction::restore, std::nullopt, true);
    EXPECT_EQ(frame(), (Rect{50, 60, 720, 875})) << "where the user dragged it";

    actions.perform(WindowAction::nextScreen, std::nullopt, true);
    EXPECT_EQ(actions.historySize(), 0u) << "one screen: nothing remembered";
}

TEST_F(WindowActionsTest, SnapMemoryComesFirstAndTheHistoryKeepsFifty) {
    // Plants a snap entry by hand. The first restore uses it up, and the second falls back to the
    // history, which holds the frame from before the maximize.
    snaps->remember(win, {10, 10, 300, 300}, {0, 25, 720, 875});
    actions.perform(WindowAction::maximize, win, false);
    actions.perform(WindowAction::restore, win, false);
    EXPECT_EQ(frame(), (Rect{10, 10, 300, 300}));
    actions.perform(WindowAction::restore, win, false);
    EXPECT_EQ(frame(), (Rect{200, 200, 600, 400}));

    std::vector<AXElement> many;
    // Sixty windows overflow the history of fifty, so numbers 0 to 9 are dropped. Restoring number
    // 5 therefore leaves it maximized, while number 59 goes back to x = 59.
    for (int i = 0; i < 60; ++i) many.push_back(add({double(i), 100, 300, 300}));
    for (AXElement w : many) actions.perform(WindowAction::maximize, w, false);
    EXPECT_EQ(actions.historySize(), 50u);
    actions.perform(WindowAction::restore, many[5], false);
    EXPECT_EQ(frame(many[5]), (Rect{0, 25, 1440, 875}));
    actions.perform(WindowAction::restore, many[59], false);
    EXPECT_EQ(frame(many[59]), (Rect{59, 100, 300, 300}));
}

TEST(SnapMemoryTest, KeepsTheFirstOriginalAndFifty) {
    VirtualClock clock;
    VirtualDesktop desktop(clock);
    desktop.addEditor();
    SnapMemory memory(desktop.axWindows);
    VirtualWindow v;
    v.bundleID = VirtualDesktop::kEditorBundleID;
    const AXElement w = desktop.axWindows.addWindow(v);
    memory.remember(w, {1, 1, 100, 100}, {0, 25, 720, 875});
    memory.remember(w, {2, 2, 200, 200}, {720, 25, 720, 875});
    // The left edge is at 723 instead of 720, which no longer counts as snapped. The failed take
    // also drops the entry, so the next remember starts afresh with its own original.
    EXPECT_FALSE(memory.takeIfSnapped(w, {723, 25, 720, 875})) << "3 points off";
    EXPECT_EQ(memory.count(), 0u);
    memory.remember(w, {2, 2, 200, 200}, {720, 25, 720, 875});
    EXPECT_EQ(memory.original(w), (Rect{2, 2, 200, 200}));

    std::vector<AXElement> all;
    // Fifty-one windows are one more than the memory holds, so the first of them must be gone.
    for (int i = 0; i < 51; ++i) {
        all.push_back(desktop.axWindows.addWindow(v));
        memory.remember(all.back(), {0, 0, 10, 10}, {0, 0, 20, 20});
    }
    EXPECT_EQ(memory.count(), 50u);
    EXPECT_FALSE(memory.original(all.front())) << "the oldest went";
}

} // namespace
} // namespace varnok
