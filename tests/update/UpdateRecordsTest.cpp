// The skipped version and the install-without-asking switch in the user defaults.

#include "update/UpdatePrompt.h"
#include "update/UpdateRecords.h"

#include "platform/virtual/VirtualBundleInfo.h"
#include "platform/virtual/VirtualUserDefaults.h"

#include <gtest/gtest.h>

namespace varnok::UpdatePrompt {
namespace {

// Exercises the skipped version and the install switch against a virtual defaults store that is
// fresh for each test. The functions share state only through that store, so the order of calls
// within a test matters.
class UpdateRecords : public ::testing::Test {
protected:
    platform::VirtualBundleInfo bundle;
    platform::VirtualUserDefaults defaults{bundle};
};

TEST_F(UpdateRecords, SkippingSilencesThatVersionAndOlder) {
    EXPECT_FALSE(isSkipped(defaults, "1.5"));
    skip(defaults, "1.5");
    EXPECT_TRUE(isSkipped(defaults, "1.5"));
    EXPECT_TRUE(isSkipped(defaults, "1.4"));
    // A missing piece counts as 0, so 1.5.0 equals 1.5 and is silenced with it.
    EXPECT_TRUE(isSkipped(defaults, "1.5.0"));
    EXPECT_FALSE(isSkipped(defaults, "1.6"));
    // Only one version is kept. With 1.3 stored, 1.4 is newer than the skip and is offered again.
    skip(defaults, "1.3");
    EXPECT_FALSE(isSkipped(defaults, "1.4")) << "the later skip replaces the earlier";
}

TEST_F(UpdateRecords, SwitchOffUntilSetAndClearedWithTheRest) {
    EXPECT_FALSE(autoInstall(defaults));
    setAutoInstall(defaults, true);
    EXPECT_TRUE(autoInstall(defaults));
    // Reads the store directly, so the setter is tied to the key and not just to its own getter.
    EXPECT_EQ(defaults.boolValue(autoInstallKey), true);
    skip(defaults, "1.5");
    defaults.set("updatePrompt.snoozedVersion", "1.5");
    defaults.set("updatePrompt.snoozedUntil", 12.0);
    defaults.set("updatePrompt.lastLaunchedVersion", "1.2");
    clearRecords(defaults);
    EXPECT_FALSE(autoInstall(defaults));
    EXPECT_FALSE(isSkipped(defaults, "1.0"));
    EXPECT_FALSE(defaults.has("updatePrompt.snoozedVersion"));
    EXPECT_FALSE(defaults.has("updatePrompt.snoozedUntil"));
    // Clearing removes the user's choices and the snooze, but not the record of which version ran
    // last.
    EXPECT_TRUE(defaults.has("updatePrompt.lastLaunchedVersion"));
}

} // namespace
} // namespace varnok::UpdatePrompt
