/*
 * Checks lazy coroutine tasks that wait on a VirtualClock: sleeping, cancelling, nesting,
 * dropping, scopes, background jobs and polling. A Task runs nothing until it is awaited,
 * detached, launched or started. It then runs at once up to its first wait, and goes on when a
 * test advances the clock or runs pending work. Its result or exception goes to the awaiting task
 * or to the done callback. Log records the order of steps, and FrameGuard shows when a coroutine
 * frame is destroyed.
 */
#include "base/Task.h"
#include "base/VirtualClock.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace varnok {
namespace {

struct Log {
    std::vector<std::string> lines;
    void add(std::string s) { lines.push_back(std::move(s)); }
};

class TaskTest : public ::testing::Test {
protected:
    double elapsed() const { return clock.now() - origin; }
    VirtualClock clock;
    // Has to follow clock: members are initialized in declaration order, and this initializer
    // reads it.
    TimePoint origin = clock.now();
    Log log;
};

// The token is taken by value, so the coroutine frame keeps its own copy, which shares its state
// with the caller's. clock and log are references and must outlive the frame.
Task<int> sleeper(VirtualClock& clock, Log& log, CancelToken cancel) {
    const TimePoint t0 = clock.now();
    // The pauses add up, giving wake-ups at 0.5, 1.5 and 3.5 seconds. substr keeps three
    // characters, which is enough for times below 10.
    for (double s : {0.5, 1.0, 2.0}) {
        co_await sleep(clock, s, cancel);
        log.add("woke at " + std::to_string(clock.now() - t0).substr(0, 3));
    }
    co_return 7;
}

TEST_F(TaskTest, SleepsFollowTheVirtualClock) {
    std::optional<int> result;
    sleeper(clock, log, {}).detach([&](std::optional<int> v, std::exception_ptr) { result = v; });
    EXPECT_TRUE(log.lines.empty());
    clock.advance(0.5);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"woke at 0.5"}));
    // 0.5 + 0.9 = 1.4 falls just short of the second wake-up at 1.5.
    clock.advance(0.9);
    EXPECT_EQ(log.lines.size(), 1u);
    clock.advance(0.1);
    EXPECT_EQ(log.lines.size(), 2u);
    clock.advance(2.0);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"woke at 0.5", "woke at 1.5", "woke at 3.5"}));
    EXPECT_EQ(result, 7);
    EXPECT_TRUE(clock.idle());
}

TEST_F(TaskTest, CancelEndsASleepEarly) {
    CancelToken cancel;
    std::exception_ptr error;
    bool finished = false;
    sleeper(clock, log, cancel).detach([&](std::optional<int> v, std::exception_ptr e) {
        finished = true;
        error = e;
        EXPECT_FALSE(v);
    });
    // The first sleep has ended at 0.5 and the second would last until 1.5, so one line is logged
    // before the cancel.
    clock.advance(0.7);
    cancel.cancel();
    EXPECT_FALSE(finished);     // woken on a later turn, never inside cancel()
    clock.runPending();
    EXPECT_TRUE(finished);
    EXPECT_NEAR(elapsed(), 0.7, 1e-5);
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), Cancelled);
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(clock.idle());  // the pending timer went with the sleep
}

TEST_F(TaskTest, AlreadyCancelledThrowsAtOnce) {
    CancelToken cancel;
    cancel.cancel();
    bool cancelled = false;
    // With a cancelled token the exception arrives during detach, before the clock takes a turn,
    // so the flag can be checked straight away.
    sleeper(clock, log, cancel).detach([&](std::optional<int>, std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const Cancelled&) {
            cancelled = true;
        }
    });
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(clock.idle());
}

Task<int> leaf(VirtualClock& clock, int v) {
    co_await sleep(clock, 1);
    if (v < 0) throw std::runtime_error("negative");
    co_return v * 2;
}

// Awaits both a temporary and a named task, and returns a move-only value. Input 3 gives 6 and
// then 12 after two seconds; input -1 makes the first leaf throw after one second, so the second
// is never created.
Task<std::unique_ptr<int>> middle(VirtualClock& clock, int v) {
    int a = co_await leaf(clock, v);
    Task<int> second = leaf(clock, a);
    int b = co_await second;
    co_return std::make_unique<int>(b);
}

Task<> outer(VirtualClock& clock, int v, Log& log) {
    try {
        auto p = co_await middle(clock, v);
        log.add("value " + std::to_string(*p));
    } catch (const std::runtime_error& e) {
        log.add(std::string("caught ") + e.what());
    }
}

TEST_F(TaskTest, NestedTasksPassValuesAndExceptions) {
    struct Case {
        int input;
        const char* expected;
        double seconds;
    };
    for (const Case c : {Case{3, "value 12", 2}, Case{-1, "caught negative", 1}}) {
        log.lines.clear();
        bool done = false;
        origin = clock.now();
        start(outer(clock, c.input, log), [&](std::exception_ptr e) {
            done = true;
            // outer catches the runtime_error itself, so done gets no exception even for input -1.
            EXPECT_FALSE(e);
        });
        clock.runUntilIdle();
        EXPECT_TRUE(done);
        EXPECT_EQ(log.lines, std::vector<std::string>{c.expected});
        EXPECT_NEAR(elapsed(), c.seconds, 1e-5);
    }
}

TEST_F(TaskTest, UnhandledExceptionReachesDone) {
    std::exception_ptr error;
    leaf(clock, -5).detach([&](std::optional<int> v, std::exception_ptr e) {
        EXPECT_FALSE(v);
        error = e;
    });
    clock.runUntilIdle();
    EXPECT_THROW(std::rethrow_exception(error), std::runtime_error);
}

Task<> turns(VirtualClock& clock, Log& log) {
    log.add("one");
    co_await nextTurn(clock);
    log.add("two");
}

// As a local in a coroutine it sets the flag when the frame goes away, whether the body finished
// or the task was dropped.
struct FrameGuard {
    bool* destroyed;
    ~FrameGuard() { *destroyed = true; }
};

// resumed is set after the sleep, so destroyed without resumed means the frame was dropped while
// waiting.
Task<> guarded(VirtualClock& clock, bool* destroyed, bool* resumed) {
    FrameGuard guard{destroyed};
    co_await sleep(clock, 5);
    *resumed = true;
}

TEST_F(TaskTest, TaskIsLazy) {
    Task<> t = turns(clock, log);
    EXPECT_TRUE(log.lines.empty());
    // Destroys a frame that never started, so no timer may be left on the clock.
    t = {};
    EXPECT_TRUE(clock.idle());
}

TEST_F(TaskTest, DroppingASleepingTaskNeverResumesIt) {
    bool destroyed = false, resumed = false;
    Task<> t = guarded(clock, &destroyed, &resumed);
    t.launch();
    clock.advance(1);
    EXPECT_FALSE(clock.idle());
    // Dropping the task must also remove its pending timer, or the timer would later resume a
    // destroyed frame.
    t = {};
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(clock.idle());
    clock.advance(10);
    EXPECT_FALSE(resumed);
}

TEST_F(TaskTest, DroppingAnOuterTaskAbandonsTheInnerWait) {
    bool destroyed = false, resumed = false;
    // Everything is passed as a parameter because parameters are copied into the coroutine frame,
    // while captures would stay in the lambda object.
    auto wrapper = [](VirtualClock& c, bool* d, bool* r) -> Task<> { co_await guarded(c, d, r); };
    Task<> t = wrapper(clock, &destroyed, &resumed);
    t.launch();
    clock.advance(1);
    t = {};
    EXPECT_TRUE(destroyed);
    clock.advance(10);
    EXPECT_FALSE(resumed);
}

TEST_F(TaskTest, DetachedFrameIsFreedWhenDone) {
    bool destroyed = false, resumed = false;
    guarded(clock, &destroyed, &resumed).detach();
    clock.advance(4);
    EXPECT_FALSE(destroyed);
    clock.advance(1);
    EXPECT_TRUE(resumed);
    EXPECT_TRUE(destroyed);
}

TEST_F(TaskTest, AScopeFreesWhatFinishedAndDestroysWhatStillWaits) {
    bool destroyed = false, resumed = false, innerDestroyed = false, innerResumed = false;
    int done = 0;
    auto wrapper = [](VirtualClock& c, bool* d, bool* r) -> Task<> { co_await guarded(c, d, r); };
    {
        TaskScope scope;
        scope.start(guarded(clock, &destroyed, &resumed), [&](std::exception_ptr) { ++done; });
        scope.start(wrapper(clock, &innerDestroyed, &innerResumed), [&](std::exception_ptr) { ++done; });
        EXPECT_EQ(scope.running(), 2u);
        clock.advance(5);
        EXPECT_TRUE(resumed && destroyed);
        EXPECT_EQ(done, 2);
        EXPECT_EQ(scope.running(), 0u);

        // Cleared for a second round, whose two tasks are still asleep after one second when the
        // closing brace destroys the scope.
        destroyed = resumed = innerDestroyed = innerResumed = false;
        scope.start(guarded(clock, &destroyed, &resumed), [&](std::exception_ptr) { ++done; });
        scope.start(wrapper(clock, &innerDestroyed, &innerResumed), [&](std::exception_ptr) { ++done; });
        clock.advance(1);
    }
    // Dropped mid-sleep: the frames and the inner task's frame are gone, and nothing finishes them.
    EXPECT_TRUE(destroyed && innerDestroyed);
    EXPECT_TRUE(clock.idle());
    clock.advance(10);
    EXPECT_FALSE(resumed || innerResumed);
    EXPECT_EQ(done, 2);
}

TEST_F(TaskTest, ADoneMayDropItsOwnScope) {
    auto scope = std::make_unique<TaskScope>();
    bool destroyed = false, resumed = false;
    // The callback destroys the scope that started the task, so nothing may use the scope once the
    // callback returns.
    scope->start(guarded(clock, &destroyed, &resumed), [&](std::exception_ptr) { scope.reset(); });
    clock.advance(5);
    EXPECT_TRUE(resumed && destroyed);
    EXPECT_EQ(scope, nullptr);
}

Task<std::string> viaQueue(VirtualClock& clock, Log& log, bool fail, CancelToken cancel) {
    log.add("before");
    // An exception thrown by the job comes out of this co_await, so "after" is not logged on
    // failure.
    std::string s = co_await onQueue<std::string>(clock, "work", [&log, fail] {
        log.add("job");
        if (fail) throw std::runtime_error("disk full");
        return std::string("result");
    }, cancel);
    log.add("after " + s);
    co_return s;
}

TEST_F(TaskTest, BackgroundJobResumesAfterIt) {
    std::optional<std::string> result;
    viaQueue(clock, log, false, {}).detach([&](auto v, auto) { result = v; });
    EXPECT_EQ(log.lines, std::vector<std::string>{"before"});
    // One call covers both the job and the resumption that follows it.
    clock.runPending();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"before", "job", "after result"}));
    EXPECT_EQ(result, "result");
}

TEST_F(TaskTest, BackgroundExceptionIsCarriedBack) {
    std::exception_ptr error;
    viaQueue(clock, log, true, {}).detach([&](auto, auto e) { error = e; });
    clock.runPending();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"before", "job"}));
    EXPECT_THROW(std::rethrow_exception(error), std::runtime_error);
}

TEST_F(TaskTest, VoidBackgroundJob) {
    int ran = 0;
    bool done = false;
    onQueue<void>(clock, "q", [&] { ++ran; }).detach([&](std::exception_ptr e) { done = !e; });
    clock.runPending();
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(done);
}

struct WaitCase {
    const char* name;
    double holdsAfter;   // < 0: never
    double timeout;
    bool expected;
    double endsAfter;
};

const WaitCase kWaits[] = {
    {"holds at once", 0, 5, true, 0},
    {"holds later", 1.05, 5, true, 1.1},
    {"times out", -1, 2, false, 2},
    {"zero timeout checks once", -1, 0, false, 0},
};

TEST_F(TaskTest, WaitUntil) {
    for (const auto& c : kWaits) {
        origin = clock.now();
        std::optional<bool> result;
        const TimePoint holdsAt = origin + c.holdsAfter;
        const double holdsAfter = c.holdsAfter;
        // Polls every 0.1 seconds, so a condition that holds from 1.05 is noticed at 1.1. The 1e-9
        // slack absorbs rounding in the added times, and a negative holdsAfter keeps the condition
        // false.
        waitUntil(clock, [&] { return holdsAfter >= 0 && clock.now() >= holdsAt - 1e-9; }, c.timeout, 0.1)
            .detach([&](std::optional<bool> v, std::exception_ptr) { result = v; });
        clock.runUntilIdle();
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_NEAR(elapsed(), c.endsAfter, 1e-5) << c.name;
    }
}

TEST_F(TaskTest, WaitUntilEndsOnCancel) {
    CancelToken cancel;
    std::exception_ptr error;
    waitUntil(clock, [] { return false; }, 10, 1, cancel).detach([&](auto, auto e) { error = e; });
    // With a poll interval of 1 this stops between the polls at 2 and 3; the cancel must end the
    // wait without the clock moving on to 3.
    clock.advance(2.5);
    cancel.cancel();
    clock.runPending();
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), Cancelled);
    EXPECT_NEAR(elapsed(), 2.5, 1e-5);
}

TEST_F(TaskTest, NextTurnYieldsToQueuedWork) {
    // Posted before the task starts, so it must run between "one" and "two": nextTurn queues
    // behind work that is already waiting.
    clock.post([&] { log.add("queued"); });
    turns(clock, log).detach();
    EXPECT_EQ(log.lines, std::vector<std::string>{"one"});
    clock.runPending();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"one", "queued", "two"}));
}

TEST(CancelToken, CopiesShareAndCallbacksRunOnce) {
    CancelToken a;
    CancelToken b = a;
    int calls = 0;
    // The handle has to be held, since dropping it unregisters the callback, as the next one
    // shows. Its 100 would make an unwanted call stand out in the count.
    auto kept = a.onCancel([&] { ++calls; });
    auto dropped = a.onCancel([&] { calls += 100; });
    dropped.reset();
    // Cancelling through the copy reaches callbacks registered on a, and the second cancel must
    // not run them again.
    b.cancel();
    b.cancel();
    EXPECT_TRUE(a.cancelled());
    EXPECT_EQ(calls, 1);
    // Registering on a cancelled token runs the callback immediately, which takes calls from 1 to
    // 2.
    auto late = a.onCancel([&] { ++calls; });
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(CancelToken().cancelled());
}

} // namespace
} // namespace varnok
