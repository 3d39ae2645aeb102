/*
 * Checks the demo data and the condition that turns it on. The condition is read from a virtual
 * environment and needs two variables to agree, while entries and rules are compared with literal
 * values, so a change to the sample has to be repeated here. The rules also go through
 * HyperKey::current, which ties the sample to the code that recognises a hyper rule.
 */
#include "keyboard/DemoSample.h"
#include "keyboard/HyperKey.h"

#include "platform/virtual/VirtualEnvironment.h"

#include <gtest/gtest.h>

namespace varnok {
namespace {

TEST(DemoSampleTest, ActiveOnlyForTheDemoSnapshot) {
    struct Case {
        bool snapshot;
        std::optional<std::string> sample;
        bool active;
    };
    const Case cases[] = {
        {true, "demo", true}, {false, "demo", false}, {true, "Demo", false}, {true, std::nullopt, false},
        {true, "", false},
    };
    for (const Case& c : cases) {
        // A new environment for each row keeps a variable set by one row from reaching the next.
        platform::VirtualEnvironment env;
        if (c.snapshot) env.set("VARNOK_SNAPSHOT", "/tmp/shot.png");
        if (c.sample) env.set("VARNOK_SAMPLE", *c.sample);
        EXPECT_EQ(DemoSample::active(env), c.active) << c.snapshot << " " << c.sample.value_or("(none)");
    }
}

TEST(DemoSampleTest, EntriesAreFreshEachRead) {
    auto first = DemoSample::entries();
    auto second = DemoSample::entries();
    ASSERT_EQ(first.size(), 7u);
    ASSERT_EQ(second.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_NE(first[i].id, second[i].id);
        // Ids differ from read to read, so the second one is overwritten before whole entries are
        // compared; otherwise the equality below would fail on the id alone.
        second[i].id = first[i].id;
        EXPECT_EQ(first[i], second[i]);
        EXPECT_TRUE(first[i].enabled);
        EXPECT_EQ(first[i].tap, TapKind::single);
        EXPECT_TRUE(first[i].afterSteps.empty());
        // Stops the test on a missing key, because the next line dereferences it.
        ASSERT_TRUE(first[i].key);
        EXPECT_EQ(first[i].key->modifiers, KeyCombo::hyper);
    }
    EXPECT_EQ(first[0].title, "Safari");
    EXPECT_EQ(first[0].bundleID, "com.apple.Safari");
    EXPECT_EQ(first[6].title, "システム設定");
    EXPECT_EQ(first[6].appPath, "/System/Applications/System Settings.app");
    EXPECT_EQ(first[6].key->keyCode, 43u);
}

TEST(DemoSampleTest, Rules) {
    auto rules = DemoSample::rules();
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_EQ(HyperKey::current(rules), HyperKey(HyperKey::caps));
    EXPECT_EQ(DemoSample::hyperFlags, 0x2Bu);

    EXPECT_EQ(rules[1].fromCode, 2u);
    EXPECT_EQ(rules[1].requiredMods, DemoSample::hyperFlags);
    EXPECT_EQ(rules[1].trigger, RemapTrigger::press);
    EXPECT_EQ(rules[1].target.kind, RemapTargetKind::text);
    EXPECT_EQ(rules[1].target.text, "{日時:yyyy-MM-dd}");

    EXPECT_EQ(rules[2].fromCode, 100u);
    EXPECT_EQ(rules[2].target.kind, RemapTargetKind::system);
    EXPECT_EQ(rules[2].target.system, SystemAction::playPause);
}

} // namespace
} // namespace varnok
