/*
 * Checks a value cell that on a set runs one effect and then its observers, which may take the old
 * and the new value. The Notify mode decides whether setting an equal value counts. An observer
 * stays registered while the Subscription from observe is held, so the tests keep it in a
 * variable.
 */
#include "base/Published.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnok {
namespace {

struct Sets {
    Notify mode;
    std::vector<int> values;
    std::vector<std::string> expected;     // "old>now" per effect run
};

// From a start of 0, everyAssignment reports the repeated 1 as "1>1", while onChange skips it. The
// last row sets the starting value again, so nothing runs.
const Sets kSets[] = {
    {Notify::everyAssignment, {1, 1, 2}, {"0>1", "1>1", "1>2"}},
    {Notify::onChange, {1, 1, 2, 2, 0}, {"0>1", "1>2", "2>0"}},
    {Notify::onChange, {0}, {}},
};

TEST(Published, EffectThenObserversWithOldAndNew) {
    for (const auto& c : kSets) {
        std::vector<std::string> log;
        Published<int> p(0, c.mode, [&](const int& o, const int& n) { log.push_back(std::to_string(o) + ">" + std::to_string(n)); });
        std::vector<std::string> order;
        auto a = p.observe([&] { order.push_back("plain"); });
        auto b = p.observe([&](const int& o, const int& n) {
            order.push_back("full");
            EXPECT_EQ(n, p.get());
            EXPECT_EQ(log.back(), std::to_string(o) + ">" + std::to_string(n));   // effect ran first
        });
        for (int v : c.values) p.set(v);
        EXPECT_EQ(log, c.expected);
        // Two observers each add one entry per notification, hence the factor 2.
        EXPECT_EQ(order.size(), 2 * c.expected.size());
        EXPECT_EQ(p.get(), c.values.back());
    }
}

TEST(Published, ModifyCopiesChangesAndSets) {
    std::vector<std::vector<int>> seen;
    Published<std::vector<int>> p({1}, Notify::onChange);
    auto sub = p.observe([&](const auto& old, const auto& now) {
        seen.push_back(old);
        seen.push_back(now);
    });
    p.modify([](std::vector<int>& v) { v.push_back(2); });
    // The changed copy equals the current value, so onChange stays silent and seen holds a single
    // pair.
    p.modify([](std::vector<int>&) {});
    EXPECT_EQ(seen, (std::vector<std::vector<int>>{{1}, {1, 2}}));
}

TEST(Published, SubscriptionEndsObservation) {
    Published<int> p(0);
    int calls = 0;
    Subscription s = p.observe([&] { ++calls; });
    p.set(1);
    // Moving hands over the registration: the set to 2 is still counted, and moved is now the one
    // that can end it.
    Subscription moved = std::move(s);
    p.set(2);
    moved.reset();
    p.set(3);
    EXPECT_EQ(calls, 2);
}

TEST(Published, ObserverMayUnsubscribeItselfAndOthers) {
    Published<int> p(0);
    std::vector<std::string> log;
    Subscription first, second, third;
    first = p.observe([&] {
        log.push_back("first");
        // Ends its own subscription while its callback is running, then removes second before its
        // turn in the same round. The round must still reach third.
        first.reset();
        second.reset();
    });
    second = p.observe([&] { log.push_back("second"); });
    third = p.observe([&] { log.push_back("third"); });
    p.set(1);
    p.set(2);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "third", "third"}));
}

TEST(Published, SetInsideAnObserverKeepsValuesValid) {
    Published<std::string> p("a");
    std::vector<std::string> seen;
    auto s = p.observe([&](const std::string& old, const std::string& now) {
        seen.push_back(old + ">" + now);
        // The nested set must not disturb the references this call was given. The condition stops
        // the recursion, since the inner call sees "c".
        if (now == "b") p.set("c");
    });
    p.set("b");
    EXPECT_EQ(seen, (std::vector<std::string>{"a>b", "b>c"}));
    EXPECT_EQ(p.get(), "c");
}

TEST(Published, SubscriptionMayOutliveTheCell) {
    Subscription s;
    {
        Published<int> p(0);
        s = p.observe([] {});
    }
    // The cell is already destroyed, so the reset must not reach back into it.
    s.reset();
    SUCCEED();
}

TEST(Published, SetEffectReplacesTheEffect) {
    int effects = 0;
    Published<int> p(0);
    p.set(1);
    p.setEffect([&](const int&, const int&) { ++effects; });
    p.set(2);
    EXPECT_EQ(effects, 1);
}

} // namespace
} // namespace varnok
