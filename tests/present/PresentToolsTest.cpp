/*
 * Drives the pointer highlight and the break timer through the actions object, on a virtual
 * desktop with a clock that moves when a test advances it. A test edits the fixture's settings,
 * hands them over with apply(), then moves, clicks or presses keys and reads the panels, status
 * item, sounds and notices that result. Advancing the clock is what runs ticks and fades, so the
 * order of advances and input matters. The cursor tests also cover how drawing hides the
 * highlight, and the timer tests how a run folds into the status bar and comes back.
 */
#include "PresentActionsFixture.h"

#include "present/CursorGeometry.h"
#include "present/views/CursorOverlayPanel.h"
#include "present/views/TimerView.h"

namespace varnok {
namespace {

namespace G = CursorGeometry;
using P = platform::Point;

class CursorTest : public testing::PresentActionsFixture {
protected:
    // Edits the settings alone; nothing is shown until a test calls apply().
    CursorTest() { settings.cursor.enabled = true; }
    PresentCursor& cursor() { return actions().cursor(); }
    void move(P to) { desktop.moveMouse(to); }
    void clickHere() {
        desktop.mouseDown(platform::MouseButton::left);
        desktop.mouseUp(platform::MouseButton::left);
    }
    // Gives -1 without a pointer panel, so a missing panel can't pass for one that is fully faded
    // out.
    double alpha() { return cursor().pointerPanel() ? cursor().pointerPanel()->alpha() : -1; }
};

TEST_F(CursorTest, TheSettingsShowItOnceAndTheWatchFollowsTheDrawing) {
    apply();
    ASSERT_TRUE(cursor().running());
    ASSERT_NE(cursor().pointerPanel(), nullptr);
    // Kept to compare by address: applying the same settings again must reuse this panel and not
    // build another.
    CursorOverlayPanel* panel = cursor().pointerPanel();
    apply();
    EXPECT_EQ(cursor().pointerPanel(), panel) << "no second highlight";
    EXPECT_EQ(cursor().monitorCount(), 2u);
    EXPECT_TRUE(actions().watching());
    EXPECT_EQ(panel->level(), platform::WindowLevel::cursorPointer);

    // The cursor key while drawing: started, held hidden, shown within one tick of the end.
    settings.cursor.enabled = false;
    apply();
    EXPECT_FALSE(cursor().running());
    EXPECT_FALSE(actions().watching());
    settings.cursor.enabled = true;
    settings.cursor.show = CursorShowMode::always;
    actions().applySettings([&] { auto s = settings; s.cursor.enabled = true; return s; }());
    press(PresentAction::cursor);   // stops it
    EXPECT_FALSE(cursor().running());
    press(PresentAction::draw);
    press(PresentAction::cursor);
    EXPECT_TRUE(cursor().running());
    EXPECT_TRUE(cursor().hiddenByDrawing());
    EXPECT_FALSE(cursor().shown());
    // Since no key reports the end of the drawing, the watch has to notice it, which takes up to
    // one watchSeconds tick.
    draw().end();   // the toolbar's finish, not a key
    clock.advance(PresentActions::watchSeconds);
    EXPECT_FALSE(cursor().hiddenByDrawing());
    EXPECT_TRUE(cursor().shown());
}

TEST_F(CursorTest, TheRingFollowsMovesAndHidesAtRest) {
    settings.cursor.show = CursorShowMode::hideIdle;
    apply();
    move({300, 200});
    EXPECT_TRUE(G::isCentered(cursor().pointerPanel()->frame(), {300, 200}));
    EXPECT_EQ(cursor().pointerPanel()->frame().width, 48);
    clock.advance(PresentCursor::fadeSeconds);
    EXPECT_EQ(alpha(), 1);
    // With the fade this is still under 2 s since the move, so the ring must stay.
    clock.advance(1.6);
    EXPECT_TRUE(cursor().shown());
    clock.advance(0.4);   // past 2 s since the move, at the next tick
    EXPECT_FALSE(cursor().shown());
    EXPECT_EQ(alpha(), 0) << "hiding is immediate";
    EXPECT_TRUE(cursor().pointerPanel()->isShown()) << "stays ordered in";
    // Coming back differs from hiding: shown() is true at once, but the alpha climbs over
    // fadeSeconds.
    move({310, 200});
    EXPECT_TRUE(cursor().shown());
    EXPECT_LT(alpha(), 1) << "fading in";
    clock.advance(PresentCursor::fadeSeconds);
    EXPECT_EQ(alpha(), 1);
}

TEST_F(CursorTest, ClickOnlyAndRipples) {
    settings.cursor.show = CursorShowMode::clickOnly;
    apply();
    EXPECT_FALSE(cursor().shown());
    // In this mode a move alone doesn't reveal the highlight; it takes a click.
    move({400, 300});
    EXPECT_FALSE(cursor().shown());
    clickHere();
    EXPECT_TRUE(cursor().shown());
    EXPECT_EQ(cursor().rippleCount(), 1u);
    clock.advance(0.35);
    EXPECT_EQ(cursor().rippleCount(), 0u);
    // 0.35 + 0.8 = 1.15 s since the click, past the one second that clickOnly allows.
    clock.advance(0.8);
    EXPECT_FALSE(cursor().shown());

    // No ripple while the drawing hides it, nor with reduce motion.
    cursor().setHiddenByDrawing(true);
    clickHere();
    EXPECT_EQ(cursor().rippleCount(), 0u);
    EXPECT_FALSE(cursor().shown());
    // Set before the highlight is released, so the next click shows it at full alpha with no fade
    // and no ripple.
    desktop.reduceMotion.value = true;
    cursor().setHiddenByDrawing(false);
    clickHere();
    EXPECT_EQ(cursor().rippleCount(), 0u);
    EXPECT_EQ(alpha(), 1) << "shown at once";
}

TEST_F(CursorTest, TheSpotlightDarkensEveryScreenAndFollowsNewOnes) {
    twoScreens();
    settings.cursor.style = CursorStyle::spotlight;
    apply();
    // The pointer is on the second screen, at x = 2000 - 1440 = 560 in its own coordinates. The
    // hole is 3 × 48 = 144 wide, so it starts at 560 - 72 = 488 and 100 - 72 = 28.
    move({2000, 100});
    ASSERT_EQ(cursor().spotPanels().size(), 2u);
    EXPECT_EQ(cursor().pointerPanel(), nullptr);
    const auto& spots = cursor().spotPanels();
    EXPECT_EQ(spots[1].hole, (platform::Rect{488, 28, 144, 144}));
    // The images are read in screen-local pixels: zero alpha is see-through, anything above it is
    // darkened.
    const QImage left = spots[0].panel->image(), right = spots[1].panel->image();
    EXPECT_GT(qAlpha(left.pixel(700, 400)), 0) << "the other screen stays dark";
    EXPECT_EQ(qAlpha(right.pixel(560, 100)), 0) << "the hole";
    EXPECT_GT(qAlpha(right.pixel(100, 500)), 0);

    // A screen to the left of the main one, so its x is negative. The changed() call is what tells
    // the cursor to look at the list again.
    platform::Display third;
    third.id = 3;
    third.frame = {-1024, 0, 1024, 768};
    desktop.screens.list.push_back(third);
    desktop.screens.changed();
    EXPECT_EQ(cursor().spotPanels().size(), 3u);

    cursor().stop();
    EXPECT_TRUE(cursor().spotPanels().empty());
    EXPECT_EQ(cursor().monitorCount(), 0u);
    EXPECT_EQ(desktop.globalMonitorCount(), 0u);
    EXPECT_FALSE(cursor().timerRunning());
    // After stop() neither a move nor a screen change may bring anything back, which would happen
    // if a monitor or the screen observer outlived it.
    move({100, 100});
    EXPECT_FALSE(cursor().shown());
    desktop.screens.changed();
    EXPECT_TRUE(cursor().spotPanels().empty());
}

class TimerTest : public testing::PresentActionsFixture {
protected:
    PresentTimer& timer() {
        actions();
        return actions().timer();
    }
    // Null when the status bar is empty, which is how the tests see that the timer is not folded.
    // Ask again after each step, since unfolding removes the item.
    const platform::VirtualStatusBar::ItemState* item() {
        auto items = bar.items();
        return items.empty() ? nullptr : items.front();
    }
    // Needs a run that has a panel; the pointer is followed without a check.
    TimerView& view() { return *timer().panel()->view(); }
};

TEST_F(TimerTest, ARunOnThePointersScreenFoldsAndUnfolds) {
    twoScreens();
    // The screen is chosen by where the pointer is at the start, so the warp has to come first.
    desktop.warpPointer({2000, 500});
    timer().start(2.0, std::nullopt);
    ASSERT_NE(timer().panel(), nullptr);
    EXPECT_EQ(timer().panel()->frame(), (platform::Rect{1440, 0, 1920, 1080}));
    EXPECT_TRUE(timer().panel()->isShown());
    EXPECT_EQ(view().headline(), "2秒");
    EXPECT_EQ(view().buttons().size(), 2u);
    EXPECT_NEAR(view().hintOpacity(), 0.7, 0.01);

    // The backdrop folds it.
    click({1500, 50});
    EXPECT_TRUE(timer().collapsed());
    EXPECT_FALSE(timer().panel()->isShown());
    ASSERT_NE(item(), nullptr);
    EXPECT_EQ(item()->title, " 2秒");
    EXPECT_EQ(item()->toolTip, "休憩タイマー（押すと戻す）");
    // 0.95 s is left, and part seconds round up to 1秒.
    clock.advance(1.05);
    EXPECT_EQ(item()->title, " 1秒");
    EXPECT_EQ(item()->accessibilityLabel, "休憩タイマー、残り1秒。押すと戻す");
    EXPECT_TRUE(bar.click("休憩タイマー（押すと戻す）"));
    EXPECT_EQ(item(), nullptr);
    EXPECT_TRUE(timer().panel()->isShown());

    // Folded again, the end unfolds it by itself on the pointer's screen then.
    timer().collapse();
    desktop.warpPointer({100, 100});
    // 1.05 + 1.0 passes the two seconds, and the panel opens on the first screen, where the
    // pointer now is, not where the run began.
    clock.advance(1.0);
    EXPECT_EQ(timer().phase(), PresentTimer::Phase::finished);
    EXPECT_EQ(item(), nullptr);
    EXPECT_EQ(timer().panel()->frame(), (platform::Rect{0, 0, 1440, 900}));
    EXPECT_EQ(view().headline(), "再開の時刻です");
    EXPECT_EQ(view().messageOpacity(), 0);
    EXPECT_EQ(desktop.sound.played, std::vector<std::string>{"Glass"});
    EXPECT_FALSE(timer().ticking());

    // Toggle while finished goes idle and starts nothing.
    timer().toggle();
    EXPECT_EQ(timer().phase(), PresentTimer::Phase::idle);
    EXPECT_EQ(timer().panel(), nullptr);
    EXPECT_EQ(timer().remaining(), 0);
    // Folding and unfolding without a run must create neither a status item nor a panel.
    timer().collapse();
    timer().expand();
    EXPECT_EQ(item(), nullptr);
    EXPECT_EQ(timer().panel(), nullptr);
    settle();
}

TEST_F(TimerTest, EndSoundsAndTheWarning) {
    // An unknown sound name falls back to Glass. Once Glass is gone too, the end is silent but the
    // run still finishes.
    settings.timer.soundName = "Nowhere";
    apply();
    timer().start(1.0, std::nullopt);
    clock.advance(1.2);
    EXPECT_EQ(desktop.sound.played, std::vector<std::string>{"Glass"}) << "the chosen one is missing";
    desktop.sound.played.clear();
    desktop.sound.names.erase("Glass");
    timer().start(1.0, std::nullopt);
    clock.advance(1.2);
    EXPECT_TRUE(desktop.sound.played.empty());
    timer().start(0.0, false);
    EXPECT_EQ(timer().remaining(), 1) << "at least one second";

    settings.timer.warnOneMinute = true;
    // With the end sound off, whatever plays below can come only from the warning.
    settings.timer.sound = false;
    apply();
    timer().start(90.0, std::nullopt);
    clock.advance(91);
    EXPECT_TRUE(desktop.sound.played.empty()) << "a short run never warns";
    timer().start(150.0, std::nullopt);
    // 60.2 s is left, just before the warning. The 0.4 s after it crosses 60, and the further 30 s
    // show that it comes once and isn't repeated at later ticks.
    clock.advance(89.8);
    EXPECT_TRUE(notices.empty());
    clock.advance(0.4);
    clock.advance(30);
    EXPECT_EQ(desktop.sound.played, std::vector<std::string>{"Tink"});
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], (std::pair<std::string, std::string>{"あと1分です", "休憩タイマー"}));
    timer().stop();
    settle();
}

TEST_F(TimerTest, TheRunKeepsItsSettingsAndTheirBounds) {
    // Out-of-range values are bounded when a run starts: opacity to 0 to 1, size to 0.3 to 3.
    settings.timer.backdropOpacity = 1.5;
    settings.timer.size = 5;
    settings.timer.message = "{再開}まで";
    apply();
    timer().start(600.0, std::nullopt);
    EXPECT_EQ(view().backdropAlpha(), 1);
    EXPECT_EQ(view().scale(), 3);
    settings.timer.message = "別の文";
    settings.timer.size = 0.1;
    settings.timer.backdropOpacity = -0.2;
    apply();
    EXPECT_EQ(view().scale(), 3) << "the next start shows it";
    // Tests just the fixed tail, because the part before it is the resume time and depends on the
    // clock.
    EXPECT_NE(view().message().toStdString().find("まで"), std::string::npos);
    // Without arguments the length comes from the settings as well, and starting over a current
    // run replaces it along with its look.
    timer().start();
    EXPECT_EQ(view().scale(), 0.3);
    EXPECT_EQ(view().backdropAlpha(), 0);
    EXPECT_EQ(view().message(), "別の文");
    click({700, 100});
    EXPECT_TRUE(timer().collapsed()) << "a clear backdrop still takes the click";

    // An absurd length is capped at maxMinutes, and 0 below is raised to one minute.
    settings.timer.minutes = 1'000'000'000'000;
    apply();
    timer().stop();
    timer().start();
    EXPECT_EQ(timer().remaining(), PresentTimer::maxMinutes * 60.0);
    settings.timer.minutes = 0;
    apply();
    timer().start();
    EXPECT_EQ(timer().remaining(), 60);

    // The setting switched off stops a running or folded timer, not an idle one.
    timer().collapse();
    settings.timer.enabled = false;
    apply();
    EXPECT_EQ(timer().phase(), PresentTimer::Phase::idle);
    EXPECT_FALSE(timer().collapsed());
    // The key must not start a timer that is switched off.
    press(PresentAction::timer);
    EXPECT_EQ(timer().phase(), PresentTimer::Phase::idle);
    settle();
}

TEST_F(TimerTest, TheStopButtonEndsTheRun) {
    timer().start(30.0, std::nullopt);
    ASSERT_EQ(view().buttons().size(), 2u);
    const platform::Rect f = timer().panel()->frame();
    TimerButton* stop = view().buttons()[1];
    EXPECT_EQ(stop->title(), "止める");
    // The click goes through the desktop at the panel's origin plus the button's centre, not
    // straight to the button. If the backdrop took it, the timer would fold instead of going idle.
    const QPoint at = stop->mapTo(timer().panel(), stop->rect().center());
    click({f.x + at.x(), f.y + at.y()});
    EXPECT_EQ(timer().phase(), PresentTimer::Phase::idle);
    settle();
}

} // namespace
} // namespace varnok
