#include "platform/qt/QtScheduler.h"

#include "PlatformApplication.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace varnok::platform {
namespace {

QCoreApplication& app() { return ensureApplication(); }

// Runs the event loop until quit() or a generous guard against a hang; true when quit() ended it.
bool runLoop() {
    bool guardFired = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        guardFired = true;
        QCoreApplication::quit();
    });
    guard.start(20000);
    app().exec();
    return !guardFired;
}

TEST(QtScheduler, PostAndTimersRunInOrderOnTheMainThread) {
    app();
    QtScheduler scheduler;
    std::vector<std::string> log;
    const auto main = std::this_thread::get_id();
    scheduler.after(0.02, [&] {
        log.push_back("after");
        QCoreApplication::quit();
    });
    Timer cancelled = scheduler.after(0.01, [&] { log.push_back("cancelled"); });
    cancelled.cancel();
    scheduler.post([&] {
        log.push_back(std::this_thread::get_id() == main ? "post" : "post elsewhere");
        scheduler.post([&] { log.push_back("nested post"); });
    });
    EXPECT_TRUE(log.empty());   // nothing runs inside post()
    ASSERT_TRUE(runLoop());
    EXPECT_EQ(log, (std::vector<std::string>{"post", "nested post", "after"}));
}

TEST(QtScheduler, ManyTimersShareOneAlarmAndCancelledOnesNeverRun) {
    app();
    QtScheduler scheduler;
    std::vector<int> ran;
    for (int i = 0; i < 200; ++i) {
        Timer t = scheduler.after(0.001 * (i % 7), [&ran, i] { ran.push_back(i); });
        if (i % 2) t.cancel();
    }
    // A job that adds itself again waits for the next turn instead of holding the loop.
    int again = 0;
    std::function<void()> more = [&] {
        if (++again < 50) scheduler.after(0, more);
        else scheduler.after(0.01, [] { QCoreApplication::quit(); });
    };
    scheduler.after(0, more);
    ASSERT_TRUE(runLoop());
    EXPECT_EQ(ran.size(), 100u);
    for (int i : ran) EXPECT_EQ(i % 2, 0);
    EXPECT_EQ(again, 50);
}

TEST(QtScheduler, EveryRepeatsUntilCancelled) {
    app();
    QtScheduler scheduler;
    int ticks = 0;
    Timer t;
    t = scheduler.every(0.001, [&] {
        if (++ticks == 3) {
            t.cancel();
            scheduler.after(0.01, [] { QCoreApplication::quit(); });
        }
    });
    ASSERT_TRUE(runLoop());
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(t.active());
}

// Repeating jobs of a quarter second or more fall on whole multiples of their period, half a
// period early or late at most for the first run, so that polls of different periods share wake-ups.
TEST(QtScheduler, RepeatingJobsFallOnMultiplesOfTheirPeriod) {
    struct Case {
        double now, period, first;
    };
    for (const Case& c : {Case{100.1, 0.5, 100.5}, Case{100.1, 3, 102}, Case{100.0, 3, 102}, Case{101.6, 3, 105},
                          Case{100.2, 2, 102}, Case{100.9, 30, 120}, Case{100.1, 0.25, 100.25},
                          Case{100.1, 0.02, 100.12}, Case{100.1, 0.001, 100.101}}) {
        const double first = QtScheduler::firstDeadline(c.now, c.period);
        EXPECT_NEAR(first, c.first, 1e-9) << c.now << " every " << c.period;
        if (c.period >= QtScheduler::kAlignedPeriod) {
            EXPECT_GE(first, c.now + c.period / 2);
            EXPECT_LT(first, c.now + c.period * 1.5);
        }
    }
    // A poll of 0.5 s and one of 3 s then come due at the same instants.
    const double a = QtScheduler::firstDeadline(1234.56, 0.5), b = QtScheduler::firstDeadline(1234.56, 3);
    EXPECT_NEAR(std::remainder(b - a, 0.5), 0.0, 1e-9);
}

TEST(QtScheduler, BackgroundQueuesAreSerialAndReportOnTheMainThread) {
    app();
    const auto main = std::this_thread::get_id();
    std::vector<int> order;       // written by the one worker of queue "a" only
    std::vector<std::string> done;
    {
        QtScheduler scheduler;
        std::thread::id worker;
        for (int i = 0; i < 5; ++i) {
            scheduler.background(
                "a",
                [&, i] {
                    worker = std::this_thread::get_id();
                    order.push_back(i);
                },
                [&, i] {
                    EXPECT_EQ(std::this_thread::get_id(), main);
                    done.push_back("a" + std::to_string(i));
                    if (i == 4) QCoreApplication::quit();
                });
        }
        ASSERT_TRUE(runLoop());
        EXPECT_NE(worker, main);
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(done, (std::vector<std::string>{"a0", "a1", "a2", "a3", "a4"}));
}

TEST(QtScheduler, DestroyingJoinsWorkersAndDropsLateCallbacks) {
    app();
    bool doneRan = false;
    {
        QtScheduler scheduler;
        scheduler.background("slow", [] {}, [&] { doneRan = true; });
        scheduler.after(3600, [&] { doneRan = true; });
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(doneRan);
}

} // namespace
} // namespace varnok::platform
