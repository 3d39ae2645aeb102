/*
 * Checks how KeyInput writes down the events that reach the program and how it posts its own.
 * SetUp() opens two of the program's windows, tells KeyInput through isTestWindow which one is
 * under test, and installs the monitor; from then on what the desktop delivers lands in
 * input.seen. Posted events are read from desktop.posted instead. The last two tests check the
 * fixture's rules and its list of delayed keys.
 */
#include "platform/virtual/VirtualDesktop.h"
#include "selftest/Fixture.h"
#include "selftest/KeyInput.h"
#include "support/SimulatedDesktop.h"

#include <gtest/gtest.h>

namespace varnok::testing {
namespace {

using platform::Event;
using platform::EventType;

class SelfTestKeyInput : public ::testing::Test {
protected:
    SimulatedDesktop sim;
    platform::VirtualDesktop& desktop = sim.desktop;
    // The desktop is passed twice, as the desktop to listen on and as the post to send through.
    // input has to stay below sim, since it is built on sim's clock and desktop and must be
    // destroyed before them.
    SelfTest::KeyInput input{sim.clock, desktop, desktop};
    platform::OwnWindows::Id testWindow = 0;
    platform::OwnWindows::Id otherWindow = 0;
    int otherClicks = 0;

    void SetUp() override {
        desktop.workspace.bringToFront(desktop.workspace.ownBundleID);
        platform::OwnWindow w;
        w.kind = "SelfTestWindow";
        w.frame = {360, 170, 720, 560};
        w.visible = true;
        w.titled = true;
        testWindow = desktop.ownWindows.add(w, {}, {});
        desktop.ownWindows.update(testWindow, w);
        platform::OwnWindow other = w;
        other.kind = "PalettePanel";
        other.frame = {0, 0, 200, 100};
        // Counts the clicks that get through to this window, which shows that the monitor lets
        // them pass.
        otherWindow = desktop.ownWindows.add(other, [this](const Event& e) {
            if (e.type == EventType::leftMouseDown) ++otherClicks;
        }, {});
        desktop.ownWindows.update(otherWindow, other);
        input.isTestWindow = [this](std::uint64_t id) { return id == testWindow; };
        input.installMonitor();
    }
};

TEST_F(SelfTestKeyInput, KeysTypedAtTheProgramAreWrittenDownAndKeptFromIt) {
    desktop.press(0);
    desktop.release(0);
    desktop.press(58);     // a bare modifier leaves nothing
    desktop.release(58);
    EXPECT_EQ(input.seen, (std::vector<std::string>{"↓a#0"}));
    // The monitor consumed the key: nothing the program's widgets would see got past it.
    int reached = 0;
    const auto after = desktop.addLocalMonitor(platform::eventMaskBit(EventType::keyDown), [&](Event&) {
        ++reached;
        return true;
    });
    desktop.press(1);
    EXPECT_EQ(reached, 0);
    // The monitor writes to a local variable, so it must be gone before the test returns.
    desktop.removeLocalMonitor(after);
}

TEST_F(SelfTestKeyInput, ClicksInTheTestWindowAreWrittenDownAndOthersPassUnrecorded) {
    // 720,450 is the middle of the test window, and 50,50 lies in the other one. Moving there
    // leaves "move" strings, which are filtered out below.
    desktop.moveMouse({720, 450});
    desktop.mouseDown(platform::MouseButton::left);
    desktop.mouseUp(platform::MouseButton::left);
    desktop.moveMouse({50, 50});
    desktop.mouseDown(platform::MouseButton::left);
    desktop.mouseUp(platform::MouseButton::left);
    std::vector<std::string> noMoves;
    for (const std::string& x : input.seen)
        if (x != "move") noMoves.push_back(x);
    EXPECT_EQ(noMoves, (std::vector<std::string>{"click"}));
    EXPECT_EQ(otherClicks, 1);
}

// Where text arrives as a paste, what the paste would put in is written after the key, read as
// the key arrives; without the reader the key alone.
TEST_F(SelfTestKeyInput, APasteKeyIsFollowedByTheTextItBringsWhenAsked) {
    const auto pasteKey = [this] {
        Event e = desktop.keyEvent(platform::SourceState::hidSystem, 9, true);
        e.flags = platform::EventFlags::command;
        e.characters = "v";
        e.ownWindow = testWindow;
        // The event is built by hand and passed straight to onEvent(), so what is written depends
        // on the event and the reader alone.
        input.onEvent(e);
    };
    pasteKey();
    std::optional<std::string> board = "テスト";
    // The reader holds board by reference and is asked again at each paste key, so a change
    // between two keys shows. An empty answer is written as （空）.
    input.pastedText = [&board] { return board; };
    pasteKey();
    board = "別";
    pasteKey();
    board.reset();
    pasteKey();
    EXPECT_EQ(input.seen, (std::vector<std::string>{"↓⌘v#9", "↓⌘v#9", "貼り付け「テスト」", "↓⌘v#9", "貼り付け「別」",
                                                    "↓⌘v#9", "貼り付け「（空）」"}));
}

TEST_F(SelfTestKeyInput, AScrollIsWrittenWithItsSign) {
    desktop.moveMouse({720, 450});
    // Drops the "move" that placing the pointer has just left.
    input.seen.clear();
    desktop.scroll(-3);
    EXPECT_EQ(input.seen, (std::vector<std::string>{"scroll-3"}));
}

TEST_F(SelfTestKeyInput, ATapPostsBothHalvesAtTheHidLevelWithItsKeyboardType) {
    bool ended = false;
    SimulatedDesktop* s = &sim;
    auto run = [&]() -> Task<void> {
        co_await input.tap(71, platform::EventFlags::shift, 99);
        co_await input.tap(83);
        ended = true;
    };
    TaskScope scope;
    scope.start(run());
    // tap() needs simulated time to finish, so the clock is moved in small steps, up to 0.3 s.
    for (int i = 0; i < 10 && !ended; ++i) s->clock.advance(0.03);
    ASSERT_TRUE(ended);
    ASSERT_EQ(desktop.posted.size(), 4u);
    for (int i = 0; i < 2; ++i) {
        const auto& [e, where] = desktop.posted[std::size_t(i)];
        EXPECT_EQ(where, platform::PostLocation::hid);
        EXPECT_EQ(e.keyCode, 71);
        EXPECT_EQ(e.keyboardType, 99);
        EXPECT_EQ(e.flags, platform::EventFlags::shift);
        EXPECT_EQ(e.sourceUserData, 0);
    }
    EXPECT_EQ(desktop.posted[0].first.type, EventType::keyDown);
    EXPECT_EQ(desktop.posted[1].first.type, EventType::keyUp);
    // A tap without a keyboard type gets the desktop's own. Index 2 is the second tap's key down,
    // after the two halves of the first.
    EXPECT_EQ(desktop.posted[2].first.keyboardType, desktop.keyboardType);
    EXPECT_EQ(input.pressed, (std::set<std::int64_t>{71, 83}));
}

TEST(SelfTestFixture, RulesAreNewEveryTimeWithTheSameContents) {
    auto a = SelfTest::rules();
    auto b = SelfTest::rules();
    ASSERT_EQ(a.size(), 35u);
    ASSERT_EQ(b.size(), 35u);
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_NE(a[i].id, b[i].id);
        // The ids are made equal after they were found to differ, those of steps included, so that
        // the comparison below covers the remaining contents.
        b[i].id = a[i].id;
        if (a[i].target.kind == RemapTargetKind::steps)
            for (std::size_t s = 0; s < a[i].target.steps.size(); ++s) b[i].target.steps[s].id = a[i].target.steps[s].id;
        EXPECT_EQ(a[i], b[i]) << "rule " << i + 1;
        EXPECT_TRUE(a[i].isValid()) << "rule " << i + 1;
    }
    // Indexes count from 0, so these are rules 15 and 16 in the numbering of the messages above.
    EXPECT_EQ(a[14].apps, (std::vector<std::string>{std::string(platform::kOwnBundleID)}));
    EXPECT_EQ(a[15].appScope, AppScope::except);
}

TEST(SelfTestFixture, DelayedCodesAreTheTwelveLateKeys) {
    // A change to this set changes how long a case that taps such a key waits before it is judged.
    EXPECT_EQ(SelfTest::delayedCodes(), (std::set<std::int64_t>{85, 86, 87, 32, 34, 88, 62, 60, 61, 17, 16, 102}));
}

} // namespace
} // namespace varnok::testing
