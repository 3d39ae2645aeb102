/*
 * Checks which application is remembered as the last one in front and how the focus goes back to
 * it, over a virtual workspace and clock. The fixture launches an editor before tracking starts; a
 * test then starts the tracking, brings applications forward and runs the clock so the change is
 * noticed. Giving the focus back is an asynchronous task that waits on the same clock, so a helper
 * steps the clock until the task ends and reports the virtual seconds spent.
 */
#include "app/shell/FrontApp.h"

#include "base/Task.h"
#include "base/VirtualClock.h"
#include "platform/virtual/VirtualWorkspace.h"

#include <gtest/gtest.h>

namespace varnok {
namespace {

constexpr const char* kOwn = "jp.varnok.Varnok";
constexpr const char* kEditor = "jp.varnok.sim.Editor";

class FrontAppTest : public ::testing::Test {
protected:
    FrontAppTest() {
        workspace.install(kEditor, "Editor", "/Applications/Editor.app");
        workspace.launchNow(kEditor, true);
    }
    // Runs restore to its end; the virtual seconds it took.
    double restore() {
        const TimePoint start = clock.now();
        bool done = false;
        start_(front.restore(), done);
        while (!done) clock.advance(0.01);
        // The clock moves in 10 ms steps, so the result can exceed the true duration by up to one
        // step.
        return clock.now() - start;
    }
    static void start_(Task<void> task, bool& done) {
        // The exception is ignored: a task that ends by throwing also sets done, which keeps the
        // loop in restore from running forever.
        start(std::move(task), [&done](std::exception_ptr) { done = true; });
    }

    // Declaration order matters: the workspace is built from the clock and front from both, so
    // front is also destroyed first.
    VirtualClock clock;
    platform::VirtualWorkspace workspace{clock, kOwn};
    FrontApp front{workspace, clock, workspace.own().info.pid};
};

TEST_F(FrontAppTest, RemembersOtherApplicationsOnly) {
    front.start();
    // The editor was in front before start, so it is remembered without any front change.
    ASSERT_TRUE(front.last());
    EXPECT_EQ(front.last()->bundleID, kEditor);
    workspace.bringToFront(kOwn);
    clock.runPending();
    EXPECT_EQ(front.last()->bundleID, kEditor);
    workspace.bringToFront("com.apple.finder");
    clock.runPending();
    EXPECT_EQ(front.last()->bundleID, "com.apple.finder");
}

TEST_F(FrontAppTest, StartsOnce) {
    front.start();
    front.start();
    workspace.bringToFront("com.apple.finder");
    clock.runPending();
    EXPECT_EQ(front.last()->bundleID, "com.apple.finder");
}

struct RestoreCase {
    const char* name;
    bool ownInFront;
    bool quitLast;
    bool refuses;
    const char* frontAfter;
    double atMost;
};

class FrontAppRestoreTest : public FrontAppTest, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(FrontAppRestoreTest, GivesTheFocusBack) {
    const RestoreCase& c = GetParam();
    front.start();
    if (c.ownInFront) workspace.bringToFront(kOwn);
    else workspace.bringToFront("com.apple.finder");
    clock.runPending();
    // Quitting comes after the editor was remembered, so restore meets a last application that no
    // longer runs.
    if (c.quitLast) workspace.quit(kEditor);
    if (c.refuses) workspace.app(kEditor)->refusesActivation = true;

    const double took = restore();
    EXPECT_EQ(workspace.frontmostBundleID(), c.frontAfter);
    // The slack is one 10 ms step of restore plus 1 ms for rounding: a limit of 1.0 accepts up to
    // 1.011.
    EXPECT_LE(took, c.atMost + 0.011);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrontAppRestoreTest,
    ::testing::Values(RestoreCase{"activatesTheLastOne", true, false, false, kEditor, 1.0},
                      // The user is already elsewhere: last is not brought forward.
                      RestoreCase{"otherInFrontDoesNothing", false, false, false, "com.apple.finder", 0.0},
                      RestoreCase{"quitLastDoesNothing", true, true, false, kOwn, 0.0},
                      // Twenty waits of 50 ms, then it gives up.
                      RestoreCase{"refusedGivesUpAfterASecond", true, false, true, kOwn, 1.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrontAppTest, RefusedActivationWaitsTheWholeSecond) {
    front.start();
    workspace.bringToFront(kOwn);
    clock.runPending();
    workspace.app(kEditor)->refusesActivation = true;
    // The lower bound to the table's upper one: 20 polls of 0.05 s make 1.0 s, less 1 ms for the
    // rounding of summed steps.
    EXPECT_GE(restore(), FrontApp::maxPolls * FrontApp::pollInterval - 1e-3);
}

} // namespace
} // namespace varnok
