// The presentation slice of the model: the tools' live settings and the rules that start them.

#include "support/AppModelFixture.h"

namespace varnok::testing {
namespace {

using PresentModelTest = ModelFixture;

TEST_F(PresentModelTest, PresentCountsAndKeys) {
    AppModel& m = make();
    // The cursor is left out here, and the count of 0 shows that it is off by default.
    m.presentSettings.modify([](PresentSettings& p) { p.draw.enabled = p.whiteboard.enabled = p.timer.enabled = false; });
    EXPECT_EQ(m.presentOnCount(), 0);
    m.presentSettings.modify([](PresentSettings& p) { p.draw.enabled = p.whiteboard.enabled = p.timer.enabled = p.cursor.enabled = true; });
    EXPECT_EQ(m.presentOnCount(), 4);

    RemapRule timerKey = RemapRule::make(true, 0, 0, RemapTrigger::press, RemapTarget::make(RemapTargetKind::present));
    timerKey.target.present = PresentAction::timer;
    // This rule names the timer as its action, but its target is of another kind. presentKeys must
    // look at the kind as well as the action, so just timerKey comes back.
    RemapRule stored = keyRule(1, 11);
    stored.target.present = PresentAction::timer;   // not a presentation target
    m.rules.set({stored, timerKey});
    EXPECT_EQ(m.presentKeys(PresentAction::timer), std::vector<RemapRule>{timerKey});
}

TEST_F(PresentModelTest, ThePresentationToolsGetTheLiveSettingsTheModelHolds) {
    AppModel& m = loaded();
    // Loading alone has already handed the settings over, here still the defaults. The change
    // below must arrive by the time modify returns, with no separate apply step.
    EXPECT_EQ(present.live, PresentSettings{});
    m.presentSettings.modify([](PresentSettings& s) { s.timer.minutes = 3; });
    EXPECT_EQ(present.live.timer.minutes, 3);
    EXPECT_EQ(present.live, m.presentSettings.get());
}

} // namespace
} // namespace varnok::testing
