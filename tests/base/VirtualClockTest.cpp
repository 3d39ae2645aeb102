/*
 * Drives the simulated clock, on which time moves when a test advances it and due jobs run inside
 * that call. Jobs record into logs or counters, so the order and the moment of each run can be
 * compared exactly. Timers are handles sharing state with their job, and several tests follow that
 * state through copying, cancelling, reuse and the end of the clock itself.
 */
#include "base/VirtualClock.h"

#include <gtest/gtest.h>

#include <string>

namespace varnok {
namespace {

TEST(VirtualClock, RunsInTimeThenPostingOrder) {
    VirtualClock clock;
    std::string log;
    // Scheduled first but due last; the two jobs due at 1 keep the order in which they were added.
    clock.after(2, [&] { log += "c"; });
    clock.after(1, [&] { log += "a"; });
    clock.after(1, [&] { log += "b"; });
    clock.post([&] { log += "0"; });
    clock.advance(0.5);
    EXPECT_EQ(log, "0");
    clock.advance(5);
    EXPECT_EQ(log, "0abc");
}

TEST(VirtualClock, WorkScheduledByWorkRunsInTheSameWindow) {
    VirtualClock clock;
    const TimePoint start = clock.now();
    std::vector<double> at;
    clock.after(1, [&] {
        at.push_back(clock.now() - start);
        clock.after(1, [&] { at.push_back(clock.now() - start); });
        clock.post([&] { at.push_back(clock.now() - start); });
    });
    clock.advance(2.5);
    // The posted job runs at 1, ahead of the nested timer, which counts from the running job's
    // time and so falls at 1 + 1 = 2.
    EXPECT_EQ(at, (std::vector<double>{1, 1, 2}));
    // The clock ends at the full 2.5, not at the last job.
    EXPECT_DOUBLE_EQ(clock.now() - start, 2.5);
}

TEST(VirtualClock, CancelledTimersNeverRun) {
    VirtualClock clock;
    int runs = 0;
    Timer t = clock.after(1, [&] { ++runs; });
    EXPECT_TRUE(t.active());
    Timer copy = t;
    // Copies share one state, so cancelling either cancels the job for both.
    copy.cancel();
    EXPECT_FALSE(t.active());
    clock.advance(2);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(clock.idle());
}

TEST(VirtualClock, ACancelledJobLeavesAtOnceAndItsRecycledStateNeverRevivesAnOldTimer) {
    VirtualClock clock;
    int runs = 0;
    Timer first = clock.after(5, [&] { ++runs; });
    for (int i = 0; i < 1000; ++i) clock.after(5, [&] { ++runs; }).cancel();
    // The thousand cancelled jobs are already gone from the queue without any advance; just the
    // first remains.
    EXPECT_EQ(clock.pendingCount(), 1u);
    first.cancel();
    EXPECT_TRUE(clock.idle());
    // The old timer's state may serve a new job only once nobody holds it: the copy kept here stays
    // cancelled while the new job runs.
    Timer next = clock.after(1, [&] { ++runs; });
    EXPECT_FALSE(first.active());
    EXPECT_TRUE(next.active());
    clock.advance(10);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(next.active());
}

TEST(VirtualClock, ATimerOutlivingItsClockCanStillBeCancelled) {
    // Declared outside the block so that the handle survives the clock.
    Timer kept;
    {
        VirtualClock clock;
        kept = clock.after(1, [] {});
    }
    kept.cancel();
    EXPECT_FALSE(kept.active());
}

TEST(VirtualClock, EveryRepeatsUntilCancelled) {
    VirtualClock clock;
    int ticks = 0;
    Timer t = clock.every(1, [&] { ++ticks; });
    clock.advance(3.5);
    // Ticks fall at 1, 2 and 3; the next, at 4, lies beyond 3.5.
    EXPECT_EQ(ticks, 3);
    EXPECT_TRUE(t.active());
    t.cancel();
    clock.advance(10);
    EXPECT_EQ(ticks, 3);
}

TEST(VirtualClock, TimerCanCancelItself) {
    VirtualClock clock;
    int ticks = 0;
    // Declared before the assignment because the callback captures it by reference; by the time
    // advance runs the callback, it holds the timer.
    Timer t;
    t = clock.every(1, [&] {
        if (++ticks == 2) t.cancel();
    });
    clock.advance(10);
    EXPECT_EQ(ticks, 2);
}

TEST(VirtualClock, RunUntilIdle) {
    VirtualClock clock;
    const TimePoint start = clock.now();
    bool ran = false;
    clock.after(30, [&] { ran = true; });
    EXPECT_TRUE(clock.runUntilIdle());
    EXPECT_TRUE(ran);
    // Time jumps straight to the due moment of the last job.
    EXPECT_DOUBLE_EQ(clock.now() - start, 30);
    clock.after(100, [] {});
    // The job is due in 100, past the limit of 10, so the clock is not idle and the call says so.
    EXPECT_FALSE(clock.runUntilIdle(10));
}

TEST(VirtualClock, BackgroundRunsJobThenDone) {
    VirtualClock clock;
    std::string log;
    clock.background("q", [&] { log += "job "; }, [&] { log += "done"; });
    // Nothing runs inside background itself; the job and then its completion wait for runPending,
    // with no time passing.
    EXPECT_EQ(log, "");
    clock.runPending();
    EXPECT_EQ(log, "job done");
}

} // namespace
} // namespace varnok
