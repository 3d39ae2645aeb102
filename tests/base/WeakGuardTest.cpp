#include "base/WeakGuard.h"
#include "base/VirtualClock.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace varnok {
namespace {

// An owner as the program's objects are: it installs a delayed callback on itself and, when torn
// down, cancels its work after ending the guard.
struct Owner {
    explicit Owner(std::vector<std::string>& log) : log(log) {}
    ~Owner() {
        guard.end();
        if (onTeardown) onTeardown();
    }
    std::vector<std::string>& log;
    std::function<void()> onTeardown;
    WeakGuard guard;
};

TEST(WeakGuard, AWrappedCallbackRunsWithItsArgumentsOnlyWhileTheOwnerLives) {
    std::vector<std::string> log;
    auto owner = std::make_unique<Owner>(log);
    std::function<void(const std::string&, int)> call =
        owner->guard.wrap([&log](const std::string& what, int n) { log.push_back(what + std::to_string(n)); });
    call("a", 1);
    owner.reset();
    call("b", 2);
    EXPECT_EQ(log, std::vector<std::string>{"a1"});
}

TEST(WeakGuard, AnEndedGuardStopsCallbacksThatTheTeardownItselfSetsOff) {
    std::vector<std::string> log;
    auto owner = std::make_unique<Owner>(log);
    std::function<void()> late = owner->guard.wrap([&log] { log.push_back("late"); });
    owner->onTeardown = late;   // a cancel that runs its completion at once
    const WeakGuard::Token token = owner->guard.token();
    EXPECT_TRUE(token.alive());
    owner.reset();
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(token);
}

TEST(WeakGuard, ScheduledWorkOfAGoneOwnerDoesNothingAndResultsAreDropped) {
    VirtualClock clock;
    int ran = 0;
    {
        WeakGuard guard;
        clock.after(1.0, guard.wrap([&ran] { return ++ran; }));
        clock.after(3.0, guard.wrap([&ran] { ++ran; }));
        clock.advance(2.0);
    }
    clock.advance(2.0);
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(WeakGuard::Token{}.alive());
}

} // namespace
} // namespace varnok
