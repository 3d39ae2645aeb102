// The process host behind the seam as the delegate uses it: later starts hand their links over,
// the machine wakes, and a normal start claims the program's links. Over the simulated sides.

#include "ShellFixture.h"

#include <algorithm>

namespace varnok::testing {
namespace {

using Lines = std::vector<std::string>;

class ProcessHostTest : public ShellFixture {};

TEST_F(ProcessHostTest, ALaterStartsLinksWaitForTheLoadThenGoToTheURLActions) {
    // make builds the delegate without starting it, which leaves room to act between the two
    // launch steps.
    AppDelegate& d = make();
    d.applicationWillFinishLaunching(false);
    simulated.laterStarts.start({"varnok-app://show/A"});
    // Before the launch has finished, the link is held in the delegate and no URL action is called
    // for it.
    EXPECT_EQ(d.pendingURLs(), Lines{"varnok-app://show/A"});

    d.applicationDidFinishLaunching();
    clock.runPending();
    // Cleared so that the held link and the launch's own calls do not mix with those of the next
    // start.
    standIns.journal.clear();
    simulated.laterStarts.start({"varnok-app://drafts"});
    EXPECT_EQ(standIns.journal, (Lines{"urls.handle varnok-app://drafts", "windows.showMainWindow"}));

    standIns.journal.clear();
    // A later start without links still brings the main window up, but calls no URL action.
    simulated.laterStarts.start({});
    EXPECT_EQ(standIns.journal, Lines{"windows.showMainWindow"});
}

TEST_F(ProcessHostTest, AWakeReachesTheDelegateOnlyAfterANormalStart) {
    make();
    simulated.wake.wake();
    // The delegate exists but was not launched, so the wake runs no tool.
    EXPECT_TRUE(desktop.tools.invocations.empty());

    AppDelegate& d = launch();
    d.model().rules.set({RemapRule::make(true, 57, 0, RemapTrigger::press, RemapTarget::make(RemapTargetKind::key))});
    // Counted after the rule is set, because setting it may run tools too; the increase must come
    // from the wake alone.
    const auto calls = desktop.tools.invocations.size();
    simulated.wake.wake();
    EXPECT_GT(desktop.tools.invocations.size(), calls);
}

TEST_F(ProcessHostTest, OnlyANormalStartClaimsTheLinksAndAFailureIsLoggedNotFatal) {
    struct Case {
        const char* name;
        const char* mode;   // the special mode's variable, or none
        int registrations;
    } cases[] = {
        {"normal", nullptr, 1},
        {"snapshot", AppDelegate::snapshotKey, 0},
        {"selfTest", AppDelegate::selfTestKey, 0},
    };
    for (const Case& c : cases) {
        // The counter lives in the simulated side and outlasts the delegate, so it is zeroed for
        // each case.
        simulated.linkTypes.registrations = 0;
        if (c.mode) services.env.set(c.mode, "x");
        // launch reuses a delegate that exists; without the reset the second case would not begin
        // with a new one.
        delegate.reset();
        launch();
        EXPECT_EQ(simulated.linkTypes.registrations, c.registrations) << c.name;
        // The environment is shared by the whole test, so a mode left set would turn the next
        // start into a special one.
        if (c.mode) services.env.unset(c.mode);
    }

    // With claiming the links made to fail, the launch must still load, and the reason must reach
    // the log.
    simulated.linkTypes.failure = "read-only folder";
    delegate.reset();
    AppDelegate& d = launch();
    EXPECT_TRUE(d.loaded());
    const Lines log = services.log.lines();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                            [](const std::string& l) { return l.find("read-only folder") != std::string::npos; }));
}

TEST_F(ProcessHostTest, ADelegateGoneLeavesTheHostWithoutItsHandlers) {
    make();
    // The simulated host outlives the delegate, so handlers left behind would call into a
    // destroyed object.
    delegate.reset();
    EXPECT_FALSE(simulated.laterStarts.onURLs);
    EXPECT_FALSE(simulated.laterStarts.onReopen);
    EXPECT_FALSE(simulated.wake.onWake);
}

} // namespace
} // namespace varnok::testing
