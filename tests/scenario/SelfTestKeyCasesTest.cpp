// The live key cases of the self-test, played on the simulated desktop with the self-test's
// fixture rules and the program itself in front.

#include "tools/scenario/ScenarioRunner.h"

#include <gtest/gtest.h>

namespace varnok::scenario {
namespace {

constexpr const char* kFixture = R"(
kp1: press a
kp2: hold mods ctrl,opt
/+lctrl+lopt: press w / anyside
kp3: tapHold b / hold mods ctrl,opt
kp4: tapHold c / hold d
kp5: double e
u: simultaneous f / second i
kp6: longPress g / long 0.5
kp7: press seq h i
kp8: press text "テスト\nok"
kp9: press none
kp0: press click left
kp+: press scroll down 3
kp-: press move right 20
kp*: press x / only com.apple.Safari
kp/: press x / only app.varnok.Varnok
kp=: press x / except app.varnok.Varnok
kpclear: press y / kb 99
kpenter+lshift: press o
ropt: alone n
ropt: double k
rctrl: double m
rshift: tapHold p / hold mods ctrl,opt
j+fn: press q
fn: alone z
down+fn: press x
t: press s
t: double w
t: longPress v / long 0.5
y: double e
y: longPress g / long 0.5
j+eisu: press l
eisu: double h
kp.: press steps key:h key:kp1 text:"あ"
g+lopt: press r / anyside
)";

struct KeyCase {
    const char* name;
    const char* script;
    const char* expect;
};

const KeyCase kCases[] = {
    {"press", "p:kp1", "dn:a* up:a*"},
    {"holdAddsModifiers", "d:kp2 t:50 p:l t:50 u:kp2", "dn:l+ctrl+opt up:l+ctrl+opt"},
    {"heldModifiersFireAnySideRule", "d:kp2 t:50 p:/ t:50 u:kp2", "dn:w* up:w*"},
    {"tapHoldTap", "p:kp3", "dn:b* up:b*"},
    {"tapHoldModifierHold", "d:kp3 t:50 p:l t:50 u:kp3", "dn:l+ctrl+opt up:l+ctrl+opt"},
    {"tapHoldKeyTap", "p:kp4", "dn:c* up:c*"},
    {"tapHoldKeyHold", "d:kp4 t:500 u:kp4", "dn:d* up:d*"},
    {"doubleTwice", "p:kp5 t:100 p:kp5", "dn:e* up:e*"},
    {"doubleOnceReplays", "p:kp5", "dn:kp5* up:kp5*"},
    {"simultaneousPair", "d:u t:10 d:i t:50 u:u u:i", "dn:f* up:f*"},
    {"simultaneousAlone", "p:u", "dn:u* up:u*"},
    {"longPressHeld", "d:kp6 t:700 u:kp6", "dn:g* up:g*"},
    {"longPressShort", "p:kp6", "dn:kp6* up:kp6*"},
    {"sequence", "p:kp7", "dn:h* up:h* dn:i* up:i*"},
    {"text", "p:kp8", "tx:テスト* dn:return* up:return* tx:ok*"},
    {"none", "p:kp9", ""},
    {"click", "p:kp0", "cd:left* cu:left*"},
    {"scroll", "p:kp+", "sc:-3*"},
    {"move", "m:100,200 p:kp-", "mv:100,200 mv:120,200*"},
    {"onlyOtherApp", "p:kp*", "dn:kp* up:kp*"},
    {"onlyThisApp", "p:kp/", "dn:x* up:x*"},
    {"exceptThisApp", "p:kp=", "dn:kp= up:kp="},
    {"keyboardTypeMatches", "k:99 p:kpclear", "dn:y* up:y*"},
    {"keyboardTypeDiffers", "k:40 p:kpclear", "dn:kpclear up:kpclear"},
    {"sideModifierDropped", "d:lshift p:kpenter u:lshift", "dn:lshift dn:o* up:o* up:lshift"},
    {"sideModifierMissing", "p:kpenter", "dn:kpenter up:kpenter"},
    {"aloneModifier", "d:ropt t:50 u:ropt", "dn:ropt dn:n* up:n* up:ropt"},
    {"aloneSpoiltByKey", "d:ropt t:20 p:l t:20 u:ropt", "dn:ropt dn:l+opt up:l+opt up:ropt"},
    {"doubleModifier", "d:rctrl t:40 u:rctrl t:120 d:rctrl t:40 u:rctrl",
     "dn:rctrl up:rctrl dn:rctrl dn:m* up:m* up:rctrl"},
    {"tapHoldModifierTap", "d:rshift t:50 u:rshift", "dn:rshift dn:p* up:p* up:rshift"},
    {"tapHoldModifierHeld", "d:rshift t:50 p:l t:50 u:rshift",
     "dn:rshift dn:l+ctrl+opt+shift up:l+ctrl+opt+shift up:rshift"},
    {"fnRule", "d:fn t:50 p:j t:50 u:fn", "dn:fn dn:q* up:q* up:fn"},
    {"withoutFn", "p:j", "dn:j up:j"},
    {"aloneFn", "d:fn t:50 u:fn", "dn:fn dn:z* up:z* up:fn"},
    {"implicitFnIgnored", "p:down", "dn:down up:down"},
    {"aloneThenDouble", "d:ropt t:40 u:ropt t:80 d:ropt t:40 u:ropt",
     "dn:ropt dn:n* up:n* up:ropt dn:ropt dn:k* up:k* up:ropt"},
    {"threeKindsOnce", "p:t", "dn:s* up:s*"},
    {"threeKindsTwice", "p:t t:100 p:t", "dn:w* up:w*"},
    {"threeKindsLong", "d:t t:700 u:t", "dn:v* up:v*"},
    {"doubleAndLongOnce", "p:y", "dn:y* up:y*"},
    {"layerKeyWithKey", "d:eisu t:50 p:j t:50 u:eisu", "dn:l* up:l*"},
    {"layerKeyTwice", "p:eisu t:100 p:eisu", "dn:h* up:h*"},
    {"layerKeyOnce", "p:eisu", "dn:eisu* up:eisu*"},
    {"stepsNotRemapped", "p:kp.", "dn:h* up:h* dn:kp1* up:kp1* dn:v+cmd* up:v+cmd*"},
    {"anySideOtherSide", "d:ropt p:g u:ropt", "dn:ropt dn:r* up:r* up:ropt"},
    {"anySideExtraShift", "d:lshift d:ropt p:g u:ropt u:lshift",
     "dn:lshift dn:ropt+shift dn:g+opt+shift up:g+opt+shift up:ropt+shift up:lshift"},
};

class SelfTestKeyCases : public ::testing::TestWithParam<KeyCase> {};

TEST_P(SelfTestKeyCases, GiveTheExpectedEvents) {
    ScenarioOptions options;
    options.front = std::string(platform::VirtualDesktop::kOwnBundleID);
    EXPECT_EQ(ScenarioRunner::play(kFixture, GetParam().script, options), GetParam().expect);
}

INSTANTIATE_TEST_SUITE_P(All, SelfTestKeyCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SelfTestKeyCasesExtra, PastedTextReachesTheEditorAndThePasteboardComesBack) {
    ScenarioRunner runner(ScenarioRunner::compactRules(kFixture));
    auto& desktop = runner.desktop();
    desktop.pasteboard.clearContents();
    desktop.pasteboard.setString("Varnok-selftest-clip");
    runner.run("p:kp.");
    EXPECT_EQ(desktop.editor()->text(), "h1あ");
    EXPECT_EQ(desktop.pasteboard.string(), "Varnok-selftest-clip");
}

} // namespace
} // namespace varnok::scenario
