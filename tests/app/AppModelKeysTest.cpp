/*
 * Checks when a change of the frontmost application makes the model register its hot keys again:
 * not while no entry excludes an application, but at the next switch once one does.
 */
#include "support/AppModelFixture.h"

namespace varnok::testing {
namespace {

using ModelKeysTest = ModelFixture;

TEST_F(ModelKeysTest, AnApplicationSwitchRegistersAgainOnlyWhenAnEntryExcludesApplications) {
    installApp("com.example.One", "One");
    installApp("com.example.Other", "Other");
    desktop.workspace.launchNow("com.example.Other", false);
    AppModel& m = loaded();
    LaunchEntry e = entry("One", KeyCombo{0, KeyCombo::hyper});
    m.setEntries({e}, "編集");
    const int before = clipboard.updates;
    desktop.workspace.bringToFront("com.example.Other");
    clock.runPending();
    EXPECT_EQ(clipboard.updates, before);

    // The application now excluded is already in front, so setEntries alone has to leave nothing
    // registered.
    e.excludedBundleIDs = {"com.example.Other"};
    m.setEntries({e}, "編集");
    EXPECT_TRUE(hotKeys->registered().empty());
    desktop.workspace.bringToFront("com.apple.finder");
    clock.runPending();
    EXPECT_EQ(hotKeys->registered().size(), 1u);
}

} // namespace
} // namespace varnok::testing
