// Key-engine behaviour as scenarios: rules, a script of the user's actions, the events that came out.

#include "tools/scenario/ScenarioRunner.h"

#include <gtest/gtest.h>

namespace varnok::scenario {
namespace {

struct Case {
    const char* name;
    const char* rules;
    const char* script;
    const char* expect;
};

const Case kTriggers[] = {
    {"tapGivesTheTapTarget", "caps: tapHold esc / hold mods ctrl", "d:caps t:100 u:caps", "dn:esc* up:esc*"},
    {"holdAddsTheModifier", "caps: tapHold esc / hold mods ctrl", "d:caps t:300 d:a u:a u:caps", "dn:a+ctrl up:a+ctrl"},
    {"otherKeyDecidesForHold", "caps: tapHold esc / hold lctrl", "d:caps t:50 d:a u:a u:caps",
     "dn:lctrl* dn:a up:a up:lctrl*"},
    {"holdAfterTheTime", "caps: tapHold esc / hold lctrl", "d:caps t:300 u:caps", "dn:lctrl* up:lctrl*"},
    {"capsWithoutRuleIsSwallowedWhileMapped", "caps+lcmd: press a", "p:caps", ""},
    {"pressRepeatsKeyTarget", "a: press b", "d:a r:a r:a u:a", "dn:b* up:b* dn:b* up:b* dn:b* up:b*"},
    {"holdKeyDoesNotRepeat", "a: hold lshift", "d:a r:a u:a", "dn:lshift* up:lshift*"},
    {"holdScrollRepeats", "a: hold scroll up 2", "d:a r:a u:a", "sc:2* sc:2*"},
    {"holdClickDrags", "a: hold click left", "d:a m:10,10 u:a", "cd:left* dr:10,10 cu:left*"},
    {"keyTargetSendsOnlyItsModifiers", "c+lopt: press c+cmd", "d:lopt p:c u:lopt", "dn:lopt dn:c+cmd* up:c+cmd* up:lopt"},
    {"simultaneousPartnerAloneIsReplayedToo", "j: simultaneous f / second k", "p:j t:100 p:k", "dn:j* up:j* dn:k* up:k*"},
    {"simultaneousOtherKeyReplaysFirst", "j: simultaneous f / second k", "d:j p:l u:j", "dn:j* dn:l up:l up:j"},
    {"longPressShortReplays", "a: longPress b / long 0.5", "d:a t:200 u:a", "dn:a* up:a*"},
    {"pressAndDoubleOnce", "a: press b\na: double c", "p:a", "dn:b* up:b*"},
    {"pressAndDoubleTwice", "a: press b\na: double c", "p:a t:100 p:a", "dn:c* up:c*"},
    {"aloneHeldTooLong", "lcmd: alone esc", "d:lcmd t:1000 u:lcmd", "dn:lcmd up:lcmd"},
    {"aloneSpoiltByClick", "lcmd: alone esc", "d:lcmd c:left u:lcmd", "dn:lcmd cd:left cu:left up:lcmd"},
    {"rightCommandDoubleOnly", "rcmd: double esc", "p:rcmd t:100 p:rcmd", "dn:rcmd up:rcmd dn:rcmd dn:esc* up:esc* up:rcmd"},
    {"mostSpecificRuleWins", "a: press b\na+lshift: press c", "d:lshift d:lcmd p:a u:lcmd u:lshift",
     "dn:lshift dn:lcmd+shift dn:c* up:c* up:lcmd+shift up:lshift"},
    {"equalScoresEarlierWins", "a+lshift: press b\na+lshift: press c", "d:lshift p:a u:lshift",
     "dn:lshift dn:b* up:b* up:lshift"},
    {"kanaLayerAlone", "j+kana: press left", "p:kana", "dn:kana* up:kana*"},
    {"kanaLayerWithKey", "j+kana: press left", "d:kana p:j u:kana", "dn:left* up:left*"},
    {"twoLinesOfText", "a: press text \"ab\\ncd\"", "p:a", "tx:ab* dn:return* up:return* tx:cd*"},
    {"longTextInRunsOf20", "a: press text \"123456789012345678901234567890123456789012345\"", "p:a",
     "tx:12345678901234567890* tx:12345678901234567890* tx:12345*"},
    {"unmarkedStepsSeenAgain", "a: press steps key:b", "p:a", "dn:b* up:b*"},
};

const Case kSystem[] = {
    {"volume", "f1: press system volumeUp", "p:f1", "media:soundUp"},
    {"mute", "f1: press system mute", "p:f1", "media:mute"},
    {"showDesktop", "f1: press system showDesktop", "p:f1", "dock:com.apple.showdesktop.awake"},
    {"displaySleep", "f1: press system displaySleep", "p:f1", "tool:pmset,displaysleepnow"},
    {"lockScreen", "f1: press system lockScreen", "p:f1", "dn:q+ctrl+cmd* up:q+ctrl+cmd*"},
    {"notificationCentre", "f1: press system notificationCenter", "p:f1", "dn:n+fn* up:n+fn*"},
    {"togglePause", "f1: press system togglePause", "p:f1", "note:VarnokTogglePause"},
    {"palette", "f1: press palette 9F5E3C4B-2D1A-4B6E-8F00-123456789ABC", "p:f1",
     "ho:palette:9F5E3C4B-2D1A-4B6E-8F00-123456789ABC"},
    {"macro", "f1: press macro 9F5E3C4B-2D1A-4B6E-8F00-123456789ABC", "p:f1",
     "ho:macro:9F5E3C4B-2D1A-4B6E-8F00-123456789ABC:キー"},
    {"finder", "f1: press macroFinder", "p:f1", "ho:finder"},
    {"clipboard", "f1: press clipboard", "p:f1", "ho:clipboard"},
    {"window", "f1: press window leftHalf", "p:f1", "ho:window:leftHalf"},
    {"presentPress", "f1: press present draw", "d:f1 t:50 u:f1", "ho:present.down:draw ho:present.up:draw"},
    {"menu", "f1: press menu \"File>Save\"", "p:f1", "ho:menu:File>Save"},
};

const Case kConfiguration[] = {
    {"removedRuleWhileHeldEndsIt", "a: hold lshift", "d:a rm:1 u:a", "dn:lshift* up:lshift*"},
    {"replacedRule", "a: press b", "p:a rule:1=[a: press c] p:a", "dn:b* up:b* dn:c* up:c*"},
    {"addedRule", "a: press b", "rule:+[c: press d] p:c", "dn:d* up:d*"},
    {"pausedAllPassesKeys", "a: press b", "pause:all p:a resume p:a", "dn:a up:a dn:b* up:b*"},
    {"pauseKeepsTheToggle", "f1: press system togglePause", "pause:all p:f1", "note:VarnokTogglePause"},
    {"recordingPassesKeys", "a: press b", "rec:on p:a rec:off p:a", "dn:a up:a dn:b* up:b*"},
    {"withdrawnPermission", "a: press b", "perm:off p:a", "dn:a up:a"},
    {"disabledTapEnablesItself", "a: press b", "tap:disable p:a", "tap:disabledByTimeout dn:b* up:b*"},
    {"frontChangesScope", "a: press b / only com.example.Other", "p:a front:com.example.Other p:a",
     "dn:a up:a front:com.example.Other @com.example.Other dn:b* up:b*"},
};

class Scenarios : public ::testing::TestWithParam<Case> {};

TEST_P(Scenarios, GiveTheExpectedEvents) {
    EXPECT_EQ(ScenarioRunner::play(GetParam().rules, GetParam().script), GetParam().expect);
}

auto caseName = [](const auto& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(Triggers, Scenarios, ::testing::ValuesIn(kTriggers), caseName);
INSTANTIATE_TEST_SUITE_P(System, Scenarios, ::testing::ValuesIn(kSystem), caseName);
INSTANTIATE_TEST_SUITE_P(Configuration, Scenarios, ::testing::ValuesIn(kConfiguration), caseName);

TEST(ScenarioRunner, TapThatCannotBeCreatedTriesAgainLater) {
    ScenarioRunner runner({});
    EXPECT_EQ(runner.run("tap:refuse rule:+[a: press b] p:a tap:allow p:a").text(),
              "tap:refused tap:notCreated dn:a up:a dn:b* up:b*");
}

const char* kEntries = R"([
  {"id":"11111111-1111-1111-1111-111111111111","title":"Finder","appPath":"/System/Library/CoreServices/Finder.app",
   "bundleID":"com.apple.finder","key":{"keyCode":3,"modifiers":131072}},
  {"id":"22222222-1111-1111-1111-111111111111","title":"Terminal","appPath":"/Applications/Terminal.app",
   "bundleID":"com.apple.Terminal","key":{"keyCode":40,"modifiers":768}},
  {"id":"33333333-1111-1111-1111-111111111111","title":"Taken","appPath":"/Applications/Terminal.app",
   "key":{"keyCode":49,"modifiers":256}}
])";

TEST(ScenarioRunner, LauncherKeysGoToTheTapOrTheSystemHotKeys) {
    ScenarioRunner runner(ScenarioRunner::compactRules("caps: press mods hyper"), ScenarioRunner::readEntries(kEntries));
    EXPECT_EQ(runner.run("d:fn d:f r:f u:f p:g u:fn").text(), "dn:fn launch:f+fn dn:g+fn up:g+fn up:fn");
    EXPECT_EQ(runner.run("d:lcmd d:lshift p:k u:lshift u:lcmd").text(),
              "dn:lcmd dn:lshift+cmd hotkey:k+shift+cmd up:lshift+cmd up:lcmd");
}

TEST(ScenarioRunner, SystemShortcutCannotBeRegistered) {
    ScenarioRunner runner({}, {});
    auto entries = ScenarioRunner::readEntries(kEntries);
    ScenarioRunner withEntries({}, entries);
    EXPECT_EQ(withEntries.run("d:lcmd p:space u:lcmd").text(), "dn:lcmd dn:space+cmd up:space+cmd up:lcmd");
}

TEST(ScenarioRunner, HeadingToggleEditsTheLineAndRestoresThePasteboard) {
    ScenarioRunner runner(ScenarioRunner::compactRules("f6: press heading 2"));
    auto& desktop = runner.desktop();
    desktop.editor()->setText("本文\n次の行", 3);
    desktop.pasteboard.clearContents();
    platform::PasteboardItem item;
    item.set(platform::PasteboardType::string, "mine");
    item.set(platform::PasteboardType::png, "\x89PNG");
    desktop.pasteboard.writeItems({item});
    runner.run("p:f6");
    EXPECT_EQ(desktop.editor()->text(), "## 本文\n次の行");
    EXPECT_EQ(desktop.pasteboard.items(), std::vector<platform::PasteboardItem>{item});
}

TEST(ScenarioRunner, ReportsBadScriptsAndRules) {
    ScenarioRunner runner({});
    EXPECT_THROW(runner.run("d:nosuchkey"), ScriptError);
    EXPECT_THROW(runner.run("rm:3"), ScriptError);
    EXPECT_THROW(ScenarioRunner::compactRules("a: press"), std::runtime_error);
    EXPECT_THROW(ScenarioRunner::readRules("[{\"fromCode\":\"a\"}]"), JsonError);
}

} // namespace
} // namespace varnok::scenario
