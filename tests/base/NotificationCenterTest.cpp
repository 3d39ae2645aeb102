/*
 * Checks that post queues deliveries on the clock instead of calling observers itself, and which
 * observers a delivery reaches. The delivery tests post to a center built on a VirtualClock and
 * then call runPending to let the queued calls happen. addObserver returns a handle that keeps the
 * observer registered, so it is held in a variable even where nothing uses it again.
 */
#include "base/NotificationCenter.h"
#include "base/VirtualClock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace varnok {
namespace {

TEST(NotificationCenter, DeliversOnTheNextTurn) {
    VirtualClock clock;
    NotificationCenter center(clock);
    std::vector<std::string> seen;
    auto a = center.addObserver(Notifications::togglePause, [&](const auto& info) {
        seen.push_back("pause " + (info.count("by") ? info.at("by") : std::string("-")));
    });
    auto b = center.addObserver(Notifications::featureSwitchChanged, [&](const auto&) { seen.push_back("switch"); });
    center.post(Notifications::togglePause, {{"by", "menu"}});
    center.post(Notifications::featureSwitchChanged);
    center.post("nobody listens");
    EXPECT_TRUE(seen.empty());
    clock.runPending();
    EXPECT_EQ(seen, (std::vector<std::string>{"pause menu", "switch"}));
}

TEST(NotificationCenter, OnlyObserversRegisteredAtPostAndStillThere) {
    VirtualClock clock;
    NotificationCenter center(clock);
    int early = 0, late = 0, gone = 0;
    auto e = center.addObserver("n", [&](const auto&) { ++early; });
    auto g = center.addObserver("n", [&](const auto&) { ++gone; });
    center.post("n");
    // Registered after the post but before the delivery, so it must miss this one: the recipients
    // are fixed when post is called.
    auto l = center.addObserver("n", [&](const auto&) { ++late; });
    // Being registered at post time is not enough; dropping the handle before the turn prevents
    // the call.
    g.reset();
    clock.runPending();
    EXPECT_EQ(early, 1);
    EXPECT_EQ(late, 0);
    EXPECT_EQ(gone, 0);
}

TEST(NotificationCenter, PendingDeliveryAfterTheCenterIsGone) {
    VirtualClock clock;
    int calls = 0;
    Subscription s;
    {
        NotificationCenter center(clock);
        s = center.addObserver("n", [&](const auto&) { ++calls; });
        center.post("n");
    }
    // The clock outlives the center, so a delivery still queued here must not reach into the
    // destroyed center.
    clock.runPending();
    EXPECT_EQ(calls, 0);
}

TEST(NotificationCenter, NamesAreTheSystemOnes) {
    EXPECT_STREQ(Notifications::togglePause, "VarnokTogglePause");
    EXPECT_STREQ(Notifications::featureSwitchChanged, "VarnokFeatureSwitchChanged");
    EXPECT_STREQ(Notifications::launcherFailed, "launcherFailed");
}

} // namespace
} // namespace varnok
