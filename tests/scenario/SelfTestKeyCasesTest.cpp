// The live key cases of the self-test, their scripts and its fixture rules, played on the
// simulated desktop with the program itself in front.

#include "selftest/Fixture.h"
#include "selftest/keys/KeyCases.h"
#include "tools/scenario/ScenarioRunner.h"

#include <gtest/gtest.h>

namespace varnok::scenario {
namespace {

class SelfTestKeyCases : public ::testing::TestWithParam<SelfTest::KeyCase> {};

TEST_P(SelfTestKeyCases, GiveTheExpectedEvents) {
    ScenarioOptions options;
    options.front = std::string(platform::VirtualDesktop::kOwnBundleID);
    ScenarioRunner runner(SelfTest::rules(), {}, options);
    EXPECT_EQ(runner.run(GetParam().script).text(), GetParam().scenario);
}

INSTANTIATE_TEST_SUITE_P(All, SelfTestKeyCases, ::testing::ValuesIn(SelfTest::keyCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SelfTestKeyCasesExtra, PastedTextReachesTheEditorAndThePasteboardComesBack) {
    ScenarioRunner runner(SelfTest::rules());
    auto& desktop = runner.desktop();
    desktop.pasteboard.clearContents();
    desktop.pasteboard.setString("Varnok-selftest-clip");
    runner.run("p:kp.");
    EXPECT_EQ(desktop.editor()->text(), "h1あ");
    EXPECT_EQ(desktop.pasteboard.string(), "Varnok-selftest-clip");
}

} // namespace
} // namespace varnok::scenario
