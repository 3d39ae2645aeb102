/*
 * Checks how WindowArranger reads a browser window's title, waits for it by polling, and places
 * it. Placement has two outlets: some spots are written to the window's frame directly, and others
 * are passed as a WindowAction to a callback, which the fixture records in performed. Waits are
 * timed on the virtual clock, so a test can tell at which poll they ended. The browser starts out
 * installed but not running, and run() launches it and gives it a window.
 */
#include "base/VirtualClock.h"
#include "platform/virtual/VirtualDesktop.h"
#include "window/WindowArranger.h"

#include <gtest/gtest.h>

namespace varnok {
namespace {

using platform::AXElement;
using platform::Rect;

constexpr const char* kBrowser = "com.google.Chrome";

class WindowArrangerTest : public ::testing::Test {
protected:
    WindowArrangerTest()
        : desktop(clock),
          arranger(desktop.axWindows, desktop.workspace, desktop.screens, clock,
                   [this](WindowAction a, std::optional<AXElement> w, bool cycle) {
                       // An entry reads like "maximize:window". A wrong or missing window would
                       // show as ":other", and a request to cycle would add ":cycle".
                       performed.push_back(std::string(caseName(a)) + (w == window ? ":window" : ":other") +
                                           (cycle ? ":cycle" : ""));
                   }) {
        desktop.workspace.install(kBrowser, "Chrome", "/Applications/Google Chrome.app");
    }
    // Remembers the new window for the callback and the checks, but leaves earlier ones open.
    AXElement run(Rect frame, const std::string& title = "新しいタブ") {
        desktop.workspace.launchNow(kBrowser, true);
        platform::VirtualWindow w;
        w.bundleID = kBrowser;
        w.title = title;
        w.frame = frame;
        window = desktop.axWindows.addWindow(w);
        return window;
    }
    // Virtual seconds until the task ends.
    double timed(Task<void> task) {
        const double start = clock.now();
        std::optional<double> end;
        std::move(task).detach([&](std::exception_ptr) { end = clock.now(); });
        clock.runUntilIdle(60);
        EXPECT_TRUE(end);
        return end.value_or(start) - start;
    }

    VirtualClock clock;
    platform::VirtualDesktop desktop;
    std::vector<std::string> performed;
    // Declared before the arranger, as performed is, because the arranger's callback uses both.
    AXElement window;
    WindowArranger arranger;
};

// Goes through the two ways of having no title, an application not running and one without a
// window, before the case that has one.
TEST_F(WindowArrangerTest, TheFocusedTitleNeedsTheApplicationAndItsWindow) {
    EXPECT_FALSE(arranger.focusedTitle(kBrowser)) << "not running";
    desktop.workspace.launchNow(kBrowser, true);
    EXPECT_FALSE(arranger.focusedTitle(kBrowser)) << "no window";
    run({0, 25, 800, 600}, "Varnok");
    EXPECT_EQ(arranger.focusedTitle(kBrowser), "Varnok");
}

// Polls come every 0.1 s, the first after one interval, so even a title that is already right
// takes 0.1. Waiting for a change gives up after 30 polls, or 3.0 s, and waiting for a given title
// after 2.5. Without an old title to compare, one poll and a settle of 0.4 make 0.5.
TEST_F(WindowArrangerTest, WaitsEndWhenTheWindowIsReadyOrTheirPollsRunOut) {
    EXPECT_NEAR(timed(arranger.waitForChange(kBrowser, "前のページ")), 3.0, 1e-4) << "not running: 30 polls";
    run({0, 25, 800, 600}, "別のページ");
    EXPECT_NEAR(timed(arranger.waitForChange(kBrowser, "前のページ")), 0.1, 1e-4) << "already another title";
    EXPECT_NEAR(timed(arranger.waitForChange(kBrowser, std::nullopt)), 0.5, 1e-4) << "a poll and the settle";
    EXPECT_NEAR(timed(arranger.waitForChange(kBrowser, "別のページ")), 3.0, 1e-4) << "the title never changes";

    // The change at 0.25 falls between two polls, so the wait ends at the one at 0.3.
    clock.after(0.25, [&] { desktop.axWindows.edit(window, [](auto& w) { w.title = "書類"; }); });
    EXPECT_NEAR(timed(arranger.waitForTitle(kBrowser, "書類")), 0.3, 1e-4) << "the first poll after the change";
    EXPECT_NEAR(timed(arranger.waitForTitle(kBrowser, "書類")), 0.1, 1e-4);
    EXPECT_NEAR(timed(arranger.waitForTitle(kBrowser, "ショルイ")), 2.5, 1e-4);
    desktop.axWindows.edit(window, [](auto& w) { w.title = "Report"; });
    EXPECT_NEAR(timed(arranger.waitForTitle(kBrowser, "report")), 2.5, 1e-4) << "case counts";
}

TEST_F(WindowArrangerTest, OwnPlacementsStayInTheFirstScreensVisibleArea) {
    // A second screen to the left: placements use the first screen all the same.
    platform::Display left;
    left.id = 2;
    left.frame = left.visibleFrame = {-1280, 0, 1280, 800};
    desktop.screens.list.push_back(left);
    // The visible area is 1440 by 875 at (0, 25). The far corner is pulled back to 1440 - 600 =
    // 840 and 900 - 400 = 500. Centring gives 25 + (875 - 400) / 2 = 262.5, rounded to 263. A
    // window too large for the area keeps its near edge inside: the wide one starts at x 0 and the
    // tall one at y 25.
    struct Case {
        const char* name;
        WindowSpot spot;
        Rect window;
        int dx, dy;
        Rect expected;
    } cases[] = {
        {"browser", WindowSpot::browser, {10, 30, 600, 400}, 0, 0, {288, 25, 1152, 700}},
        {"top left", WindowSpot::topLeft, {10, 30, 600, 400}, 100, 100, {100, 125, 600, 400}},
        {"pulled back to the far edges", WindowSpot::topLeft, {10, 30, 600, 400}, 1000, 1000, {840, 500, 600, 400}},
        {"wider than the area", WindowSpot::topLeft, {10, 30, 1600, 400}, 100, 0, {0, 25, 1600, 400}},
        {"center, halves rounded away", WindowSpot::center, {10, 30, 600, 400}, 0, 0, {420, 263, 600, 400}},
        {"center of a tall window", WindowSpot::center, {10, 30, 600, 1000}, 0, 0, {420, 25, 600, 1000}},
    };
    for (const Case& c : cases) {
        // Closes the window of the row before, so that the arranger can find only the current one.
        if (window) desktop.axWindows.close(window);
        run(c.window);
        arranger.place(kBrowser, c.spot, c.dx, c.dy);
        EXPECT_EQ(desktop.axWindows.window(window)->frame, c.expected) << c.name;
    }
    // These spots are written by the arranger itself and must not also go to the callback.
    EXPECT_TRUE(performed.empty());
}

// The second leftHalf must not cycle to another size, so it is recorded just like the first. The
// callback here moves nothing, so an unchanged frame shows that the arranger wrote none of its
// own.
TEST_F(WindowArrangerTest, ActionSpotsGoToWindowManagementWithoutCycling) {
    run({10, 30, 600, 400});
    arranger.place(kBrowser, WindowSpot::full, 0, 0);
    arranger.place(kBrowser, WindowSpot::leftHalf, 0, 0);
    arranger.place(kBrowser, WindowSpot::leftHalf, 0, 0);
    EXPECT_EQ(performed, (std::vector<std::string>{"maximize:window", "leftHalf:window", "leftHalf:window"}));
    EXPECT_EQ(desktop.axWindows.window(window)->frame, (Rect{10, 30, 600, 400})) << "placed by the action alone";
}

TEST_F(WindowArrangerTest, WithoutItsWindowNothingIsPlaced) {
    arranger.place(kBrowser, WindowSpot::full, 0, 0);
    arranger.placeBrowser(kBrowser);
    // From here the application runs but has no window, which must be as harmless as not running.
    desktop.workspace.launchNow(kBrowser, true);
    arranger.place(kBrowser, WindowSpot::topLeft, 100, 100);
    EXPECT_TRUE(performed.empty());
    // Looks at the writes themselves, since no window exists whose frame could show a change.
    EXPECT_TRUE(desktop.axWindows.frameWrites().empty());

    run({10, 30, 600, 400});
    // An unreadable frame does not stop the placement: with no width to subtract, x stays at the
    // asked 100.
    desktop.axWindows.edit(window, [](auto& w) { w.frameReadable = false; });
    arranger.place(kBrowser, WindowSpot::topLeft, 100, 100);
    EXPECT_EQ(desktop.axWindows.window(window)->frame.x, 100) << "an unreadable size counts as zero";
}

} // namespace
} // namespace varnok
