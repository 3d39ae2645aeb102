/*
 * Checks how a window's frame is remembered for each arrangement of screens. The screens are
 * turned into a layout key, and a dictionary in the user defaults holds one frame text under each
 * key. restore() has to come first: it picks the saved frame, an older single frame or a centred
 * one, and only after it does save() store anything. When the screens change, screensChanged()
 * must run before frames are saved under the new key. The tests use a real widget but virtual
 * screens, defaults and environment.
 */
#include "app/views/main/WindowPlacement.h"

#include "MainWindowTestFixture.h"
#include "base/Json.h"
#include "platform/virtual/VirtualBundleInfo.h"
#include "platform/virtual/VirtualEnvironment.h"
#include "platform/virtual/VirtualScreens.h"
#include "platform/virtual/VirtualUserDefaults.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace varnok {
namespace {

using platform::Display;
using platform::Rect;

Display display(std::uint32_t id, Rect frame) {
    Display d;
    d.id = id;
    d.frame = frame;
    // The top 25 points are taken off as the menu bar, so a 1440x900 screen at the origin leaves
    // 875 points of height from y = 25.
    d.visibleFrame = {frame.x, frame.y + 25, frame.width, frame.height - 25};
    return d;
}

// The base classes are constructed before the members, and a QWidget may only be created once the
// application object exists; hence ApplicationFirst is a base and not a member.
class WindowPlacementTest : public ::testing::Test, testing::ApplicationFirst {
protected:
    WindowPlacementTest() {
        // The expected frames below are worked out from this minimum of 927x520 and this size of
        // 1100x760.
        window.setMinimumSize(927, 520);
        window.resize(1100, 760);
    }
    // May be called again within a test: the new placement replaces the old one but works on the
    // same window and defaults.
    WindowPlacement& make() {
        placement = std::make_unique<WindowPlacement>(window, "VarnokMain", defaults, screens, &env);
        return *placement;
    }
    std::string stored(const std::string& layout) const {
        auto d = defaults.dictionary(WindowPlacement::defaultsKey);
        // An empty text means that nothing is stored for the layout. The check also keeps the
        // lookup below from adding a null entry, which could not be read as a string.
        if (!d || !d->contains(layout)) return {};
        return (*d)[layout].get<std::string>();
    }
    void storeFrames(Json frames) { defaults.setDictionary(WindowPlacement::defaultsKey, frames); }
    // The layout key of the single screen that the tests start with.
    static std::string laptop() { return "0,0,1440x900"; }

    platform::VirtualBundleInfo bundle;
    platform::VirtualUserDefaults defaults{bundle};
    platform::VirtualScreens screens;
    platform::VirtualEnvironment env;
    QWidget window;
    std::unique_ptr<WindowPlacement> placement;
};

TEST_F(WindowPlacementTest, LayoutKeyIsSortedAndIndependentOfOrder) {
    const Display a = display(1, {0, 0, 1440, 900});
    const Display b = display(2, {-1920.7, -200, 1920, 1080});
    // Coordinates are cut towards zero, so -1920.7 becomes -1920 and not -1921. The parts are
    // sorted before they are joined, so the order in which the system lists its screens does not
    // matter.
    EXPECT_EQ(WindowPlacement::layoutKey({a, b}), "-1920,-200,1920x1080|0,0,1440x900");
    EXPECT_EQ(WindowPlacement::layoutKey({b, a}), WindowPlacement::layoutKey({a, b}));
    EXPECT_EQ(WindowPlacement::layoutKey({}), "");
}

TEST_F(WindowPlacementTest, FrameTexts) {
    struct Case {
        const char* text;
        std::optional<Rect> frame;
    };
    // Empty and unreadable parts are skipped, after which exactly four numbers must remain:
    // "10,x,20,1000,700" is a frame, three or five numbers are not. Texts with nan, inf or a
    // number too large for a double give no frame either.
    const Case cases[] = {
        {"10,20,1000,700", Rect{10, 20, 1000, 700}},
        {",10,,20,1000,700,", Rect{10, 20, 1000, 700}},
        {"10,x,20,1000,700", Rect{10, 20, 1000, 700}},
        {"10,20,1000", std::nullopt},
        {"10,20,1000,700,5", std::nullopt},
        {"nan,20,1000,700", std::nullopt},
        {"10,inf,1000,700", std::nullopt},
        {"10,20,1e999,700", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(WindowPlacement::parseFrame(c.text), c.frame) << c.text;
    EXPECT_EQ(WindowPlacement::frameText({10.9, -20.9, 1000.5, 700}), "10,-20,1000,700");
}

TEST_F(WindowPlacementTest, FirstOpeningIsShrunkToTheScreenAndCentered) {
    window.resize(1600, 1000);
    make().restore();
    // The visible area is 1440x875 from y = 25. A window that is too large keeps 20 points free on
    // each side: 1440 - 40 = 1400 wide, 875 - 40 = 835 high, at x = 20 and y = 45.
    EXPECT_EQ(placement->frame(), (Rect{20, 45, 1400, 835}));
    EXPECT_EQ(placement->currentLayout(), laptop());
}

TEST_F(WindowPlacementTest, SavedFrameComesBackForItsLayout) {
    storeFrames({{laptop(), "100,80,1000,600"}, {"other", "1,2,3,4"}});
    make().restore();
    EXPECT_EQ(placement->frame(), (Rect{100, 80, 1000, 600}));
}

TEST_F(WindowPlacementTest, FrameBelowTheMinimumGrowsUpwardsFromItsBottomEdge) {
    // The saved frame ends at 300 + 400 = 700. Raised to the minimum height of 520 it has to start
    // at 700 - 520 = 180, while the left edge stays at 100.
    storeFrames({{laptop(), "100,300,500,400"}});
    make().restore();
    // Bottom edge 700 kept; keepOnScreen then keeps the top inside the visible frame.
    EXPECT_EQ(placement->frame(), (Rect{100, 180, 927, 520}));
}

TEST_F(WindowPlacementTest, UnusableSavedFramesFallBackToTheLegacyFrameOrTheCenter) {
    struct Case {
        const char* name;
        std::string savedFrame;
        std::optional<std::string> legacy;
        Rect expected;
    };
    // The centred frame is x = (1440 - 1100) / 2 = 170 and y = 25 + (875 - 760) / 2 = 82.5,
    // rounded to 83. A saved frame at x = 3000 lies wholly to the right of the only screen.
    const Case cases[] = {
        {"title bar off every screen", "3000,100,1000,600", "50,60,1000,600", {50, 60, 1000, 600}},
        {"not a number", "nan,100,1000,600", "50,60,1000,600", {50, 60, 1000, 600}},
        {"nothing usable", "3000,100,1000,600", std::nullopt, {170, 83, 1100, 760}},
        {"legacy off screen too", "x", "5000,60,1000,600", {170, 83, 1100, 760}},
    };
    for (const Case& c : cases) {
        defaults.clear();
        // The case before may have left the window at 1000x600, but the centred results expect
        // 1100x760.
        window.setGeometry(0, 0, 1100, 760);
        storeFrames({{laptop(), c.savedFrame}});
        if (c.legacy) defaults.set(WindowPlacement::legacyKey("VarnokMain"), *c.legacy);
        make().restore();
        EXPECT_EQ(placement->frame(), c.expected) << c.name;
    }
}

TEST_F(WindowPlacementTest, LegacyFrameIsCopiedIntoTheFrameMemory) {
    defaults.set(WindowPlacement::legacyKey("VarnokMain"), "50,60,1000,600");
    make().restore();
    // restore() does the copying itself; save() is not called here.
    EXPECT_EQ(stored(laptop()), "50,60,1000,600");
}

TEST_F(WindowPlacementTest, NothingIsSavedBeforeTheFirstRestore) {
    // Without this rule the window's first, unplaced frame would overwrite the one saved by an
    // earlier run.
    make().save();
    EXPECT_FALSE(defaults.has(WindowPlacement::defaultsKey));
    placement->restore();
    window.move(200, 100);
    placement->save();
    EXPECT_EQ(stored(laptop()), "200,100,1100,760");
}

TEST_F(WindowPlacementTest, SnapshotRunsStoreNoFrame) {
    // With the snapshot variable set, neither restore() nor an explicit save() may write a frame,
    // even after the window was moved.
    env.set("VARNOK_SNAPSHOT", "/tmp/shot.png");
    make().restore();
    window.move(200, 100);
    placement->save();
    EXPECT_FALSE(defaults.has(WindowPlacement::defaultsKey));
}

TEST_F(WindowPlacementTest, AStoredValueOfAnotherTypeIsReplacedByADictionary) {
    // A plain text sits where the dictionary belongs. It must not make restore() fail, and the
    // next save() puts a dictionary in its place.
    defaults.set(WindowPlacement::defaultsKey, "garbage");
    make().restore();
    window.move(200, 100);
    placement->save();
    EXPECT_EQ(stored(laptop()), "200,100,1100,760");
}

TEST_F(WindowPlacementTest, EachScreenArrangementKeepsItsOwnFrame) {
    make().restore();
    window.move(100, 100);
    placement->save();

    // An external display for the first time: the window stays where it is.
    screens.list.push_back(display(2, {1440, 0, 1920, 1080}));
    // The placement still has the laptop's key here while the screens already differ. Saving now
    // could put a frame under the wrong arrangement.
    placement->save();   // before the change is handled nothing is stored
    EXPECT_EQ(defaults.dictionary(WindowPlacement::defaultsKey)->size(), 1u);
    placement->screensChanged();
    const std::string both = WindowPlacement::layoutKey(screens.list);
    EXPECT_EQ(placement->frame(), (Rect{100, 100, 1100, 760}));
    // x = 1600 lies on the second screen, which starts at 1440, so this frame makes sense only for
    // the two screens together.
    window.move(1600, 200);
    placement->save();
    EXPECT_EQ(stored(both), "1600,200,1100,760");

    // Back to the laptop alone: its own frame again.
    screens.list.pop_back();
    placement->screensChanged();
    EXPECT_EQ(placement->frame(), (Rect{100, 100, 1100, 760}));
    // And the external display's frame when it comes back.
    screens.list.push_back(display(2, {1440, 0, 1920, 1080}));
    placement->screensChanged();
    EXPECT_EQ(placement->frame(), (Rect{1600, 200, 1100, 760}));
}

TEST_F(WindowPlacementTest, KeepOnScreenMovesAndShrinksIntoTheBestScreen) {
    make().restore();
    struct Case {
        const char* name;
        Rect from;
        Rect to;
    };
    // For example, 800 + 1000 = 1800 runs past 1440, so x moves back to 440. A height of 1200 does
    // not fit at all and is cut to the visible 875, starting at y = 25.
    const Case cases[] = {
        {"past the right edge", {800, 100, 1000, 600}, {440, 100, 1000, 600}},
        {"left of the screen", {-50, 100, 1000, 600}, {0, 100, 1000, 600}},
        {"under the menu bar", {100, 0, 1000, 600}, {100, 25, 1000, 600}},
        {"taller than the screen", {100, 100, 1000, 1200}, {100, 25, 1000, 875}},
        {"already inside", {100, 100, 1000, 600}, {100, 100, 1000, 600}},
    };
    window.setMinimumSize(0, 0);
    for (const Case& c : cases) {
        window.setGeometry(int(c.from.x), int(c.from.y), int(c.from.width), int(c.from.height));
        placement->keepOnScreen();
        EXPECT_EQ(placement->frame(), c.to) << c.name;
    }
    // The last case needed no move and so stored nothing: what remains is the frame of the case
    // before it, the window taller than the screen.
    EXPECT_EQ(stored(laptop()), "100,25,1000,875");
}

} // namespace
} // namespace varnok
