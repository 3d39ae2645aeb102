// Key-engine behaviour as scenarios: rules, a script of the user's actions, the events that came out.

#include "base/Json.h"
#include "tools/scenario/ScenarioRunner.h"

#include <gtest/gtest.h>

namespace varnok::scenario {
namespace {

// One row of a table: the rules, one to a line, the script with its steps divided by spaces, and
// the transcript that must come out. The transcript is compared whole, so one event too many fails
// a row just as a missing one does. The name ends up in the test's name, where gtest takes only
// letters, digits and underscores. The members are bare pointers that own nothing, so a text built
// at run time has to outlive the table.
struct Case {
    const char* name;
    const char* rules;
    const char* script;
    const char* expect;
};

// A * marks an event the engine sent itself; without it the event is the user's own key passed on,
// perhaps with modifiers added, as in dn:a+ctrl. For tapHold, 100 ms of holding still gives the
// tap target and 300 ms the hold target, while a second key decides for hold already at 50 ms. A
// pressed key target comes out as a full pair for the down and for each repeat, so d:a r:a r:a
// gives three pairs of b; a held key target ignores repeats, but a held scroll answers them.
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

// Targets that leave the keyboard, so what is checked is mostly a request to the system or the
// host and not a key event. Only lockScreen and notificationCenter come out as marked key
// combinations. The present row holds f1 for 50 ms because that target reports the down and the up
// separately, and a host that missed the second would go on as if the key were held.
const Case kSystem[] = {
    {"volume", "f1: press system volumeUp", "p:f1", "media:soundUp"},
    {"mute", "f1: press system mute", "p:f1", "media:mute"},
    {"showDesktop", "f1: press system showDesktop", "p:f1", "dock:com.apple.showdesktop.awake"},
    {"displaySleep", "f1: press system displaySleep", "p:f1", "tool:/usr/bin/pmset,displaysleepnow"},
    {"lockScreen", "f1: press system lockScreen", "p:f1", "dn:q+ctrl+cmd* up:q+ctrl+cmd*"},
    {"notificationCenter", "f1: press system notificationCenter", "p:f1", "dn:n+fn* up:n+fn*"},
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

// Steps that change the engine between two keys. Rule numbers count from 1, so rule:1 replaces the
// first rule and rule:+ adds one at the end. Under a pause, a recording or a withdrawn permission
// the key comes through as dn:a without the *, and after resume or rec:off the same rule works
// again without being set anew. In the last row, front: reports the change of application and @
// names the receiver of what follows.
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

// The Caps Lock mapping undone while Caps Lock is held; its up, still F18, reaches nobody.
const char* const kCapsUndone =
    "tool:/usr/bin/hidutil,property,--get,UserKeyMapping "
    "tool:\"/usr/bin/hidutil,property,--set,{\\\"UserKeyMapping\\\":[]}\"";
// The same, while a tap-or-hold decision waited: it still resolves as the key decides.
const std::string kCapsUndoneThenEscText = std::string(kCapsUndone) + " dn:esc* up:esc*";
// Points into the string above, which has to stay alive and unchanged for as long as the tables
// are used. Both are filled at start-up in the order they stand in this file, so they must come
// before kFaults; a table placed earlier would copy a null pointer.
const char* const kCapsUndoneThenEsc = kCapsUndoneThenEscText.c_str();
// A press's target, then the mapping undone as the permission goes: the key's up, Caps Lock again,
// reaches no application (it never saw the key go down).
const std::string kEscThenCapsUndoneText = std::string("dn:esc* up:esc* ") + kCapsUndone;
// The order of the words is the point: a plain press has already sent esc when the permission
// goes, so esc stands before the hidutil calls. In kCapsUndoneThenEsc it stands after them,
// because there the choice between tap and hold is still open when the mapping is undone.
const char* const kEscThenCapsUndone = kEscThenCapsUndoneText.c_str();

// Each a key the user pressed that was lost, a key or button an application believed still down, or
// an up without its down; the last words of each row are what an application now receives.
const Case kFaults[] = {
    {"repeatsKeepHeldHyper", "caps: hold mods hyper", "d:caps d:left r:left r:left u:left u:caps",
     "dn:left+ctrl+opt+shift+cmd rp:left+ctrl+opt+shift+cmd rp:left+ctrl+opt+shift+cmd up:left+ctrl+opt+shift+cmd"},
    {"repeatsKeepHeldModifier", "kp2: hold mods ctrl", "d:kp2 d:left r:left u:left u:kp2",
     "dn:left+ctrl rp:left+ctrl up:left+ctrl"},
    {"repeatsKeepTapHoldModifiers", "kp3: tapHold b / hold mods opt", "d:kp3 d:x r:x u:x u:kp3",
     "dn:x+opt rp:x+opt up:x+opt"},
    {"modifierUpPassesAfterItsRuleWent", "rshift: tapHold p / hold mods cmd\nx: press y", "d:rshift rm:1 u:rshift",
     "dn:rshift up:rshift"},
    {"capsUpOwedAfterRuleRemoved", "caps: hold mods hyper\nx: press y", "d:caps rm:1 u:caps", kCapsUndone},
    {"capsUpOwedAfterPause", "caps: hold mods hyper\nx: press y", "d:caps pause:all u:caps", kCapsUndone},
    {"capsUpOwedAfterHyperRuleReplaced", "caps: hold mods hyper\nx: press y", "d:caps rule:1=[x: press y] u:caps",
     kCapsUndone},
    {"capsTapHoldUpOwedAfterRuleRemoved", "caps: tapHold esc / hold mods hyper\nx: press y", "d:caps rm:1 u:caps",
     kCapsUndoneThenEsc},
    {"capsTapHoldUpOwedAfterPause", "caps: tapHold esc / hold mods hyper\nx: press y", "d:caps pause:all u:caps",
     kCapsUndoneThenEsc},
    {"capsTapHoldUpOwedAfterRuleReplaced", "caps: tapHold esc / hold mods hyper\nx: press y",
     "d:caps rule:1=[x: press y] u:caps", kCapsUndoneThenEsc},
    {"capsTapHoldUpOwedAfterRemovalLate", "caps: tapHold esc / hold mods hyper\nx: press y", "d:caps rm:1 t:300 u:caps",
     kCapsUndoneThenEsc},
    {"pendingDoubleResolvesAfterRemoval", "kp5: double e", "p:kp5 rm:1", "dn:kp5* up:kp5*"},
    {"pendingPairResolvesAfterRemoval", "u: simultaneous f / second i", "d:u rm:1 d:i u:i u:u", "dn:f* up:f*"},
    {"pendingLongPressResolvesAfterRemoval", "kp6: longPress v", "d:kp6 rm:1 t:100 u:kp6", "dn:kp6* up:kp6*"},
    {"pendingTapResolvesAfterRemoval", "kp4: tapHold c / hold d", "d:kp4 rm:1 t:100 u:kp4", "dn:c* up:c*"},
    {"pendingHoldAfterRemovalEndsAtOnce", "kp4: tapHold c / hold d", "d:kp4 rm:1 t:300 u:kp4", "dn:d* up:d*"},
    {"pendingDoubleResolvesAfterPause", "kp5: double e", "p:kp5 pause:all", "dn:kp5* up:kp5*"},
    {"layerTapResolvesAnotherKeysDouble", "kp5: double e\nj+eisu: press l\neisu: double h", "d:kp5 p:eisu u:kp5",
     "dn:kp5* up:kp5 dn:eisu* up:eisu*"},
    {"replacedLongPressKeepsItsUpSwallowed", "t: longPress v\ng: longPress r", "d:t t:500 p:g u:t",
     "dn:v* up:v* dn:g* up:g*"},
    {"permissionGoneEndsAHold", "a: hold b", "d:a perm:off u:a", "dn:b* up:b* up:a"},
    {"permissionGoneEndsAButton", "kp0: hold click left", "d:kp0 perm:off u:kp0", "cd:left* cu:left* up:kp0"},
    {"permissionGoneResolvesADouble", "kp5: double e", "d:kp5 perm:off u:kp5", "dn:kp5* up:kp5* up:kp5"},
    {"permissionGoneLeavesNoHalfOfCaps", "caps: press esc", "d:caps perm:off u:caps", kEscThenCapsUndone},
    {"permissionGoneLeavesNoHalfOfAHeldCaps", "caps: tapHold esc / hold mods ctrl", "d:caps t:300 perm:off u:caps",
     kCapsUndone},
    {"rightButtonDrags", "a: hold click right", "d:a m:10,10 u:a", "cd:right* dr:10,10 cu:right*"},
    {"middleButtonDrags", "a: hold click middle", "d:a m:10,10 u:a", "cd:middle* dr:10,10 cu:middle*"},
};

// Holds no state of its own; a row's rules and script go to the static play, so no row depends on
// one that ran before it. The four tables share this one fixture and its single test body.
class Scenarios : public ::testing::TestWithParam<Case> {};

TEST_P(Scenarios, GiveTheExpectedEvents) {
    // An empty expect is a real demand, namely that nothing came out: p:caps with only a caps+lcmd
    // rule must be swallowed and not passed on.
    EXPECT_EQ(ScenarioRunner::play(GetParam().rules, GetParam().script), GetParam().expect);
}

// Names each test after its row instead of its index, so adding a row in the middle renames no
// other test. gtest needs the names within one table to be unique.
auto caseName = [](const auto& info) { return std::string(info.param.name); };
// The first argument becomes the prefix of the test's name, as in
// Triggers/Scenarios.GiveTheExpectedEvents/tapGivesTheTapTarget. It lets one table be run alone by
// filter, and lets two tables use the same row name.
INSTANTIATE_TEST_SUITE_P(Triggers, Scenarios, ::testing::ValuesIn(kTriggers), caseName);
INSTANTIATE_TEST_SUITE_P(System, Scenarios, ::testing::ValuesIn(kSystem), caseName);
INSTANTIATE_TEST_SUITE_P(Configuration, Scenarios, ::testing::ValuesIn(kConfiguration), caseName);
INSTANTIATE_TEST_SUITE_P(Faults, Scenarios, ::testing::ValuesIn(kFaults), caseName);

// "Less than the tap interval" holds exactly for a lone modifier's double tap, whatever the interval.
TEST(ScenarioRunner, LoneModifierDoubleAtExactlyTheIntervalDoesNotFire) {
    // Several intervals, because fractions such as 0.1 or 0.45 have no exact binary form, and a
    // comparison in seconds could fall on either side of the limit for some of them.
    for (double interval : {0.1, 0.2, 0.3, 0.4, 0.45, 0.5, 0.6}) {
        ScenarioOptions options;
        options.tapInterval = interval;
        // The script wants whole milliseconds. Adding 0.5 before the cast rounds to the nearest
        // one, so a product just under 300 still gives 300 and not 299; 0.45 becomes 450.5 and is
        // cut to 450.
        const std::string gap = std::to_string(static_cast<int>(interval * 1000 + 0.5));
        // With a gap of exactly the interval the second press counts as a new single one, so only
        // the modifier's own events pass.
        EXPECT_EQ(ScenarioRunner::play("rctrl: double m", "p:rctrl t:" + gap + " p:rctrl", options),
                  "dn:rctrl up:rctrl dn:rctrl up:rctrl")
            << interval;
        // One millisecond less, 199 for an interval of 0.2, and the double fires. The m comes out
        // at the second down, while rctrl is still held, which is why its pair stands before the
        // last up:rctrl.
        EXPECT_EQ(ScenarioRunner::play("rctrl: double m", "p:rctrl t:" + std::to_string(std::stoi(gap) - 1) + " p:rctrl", options),
                  "dn:rctrl up:rctrl dn:rctrl dn:m* up:m* up:rctrl")
            << interval;
    }
}

TEST(ScenarioRunner, EditorAndPasteboardSteps) {
    ScenarioOptions options;
    // These two options add the pb: and ed: words at the end of the transcript, which show the
    // pasteboard and the editor as the run left them.
    options.pasteboard = true;
    options.editor = true;
    ScenarioRunner runner(ScenarioRunner::compactRules("f6: press heading 2"), {}, options);
    // The heading is made by keys: to the end of the line, select back to its start, copy, paste.
    // That puts other text on the pasteboard for a while, so pb:mine at the end shows that the
    // user's own content was put back.
    EXPECT_EQ(runner.run("ed:[本文 です] pb:[mine] p:f6").text(), "dn:right+cmd* up:right+cmd* dn:left+shift+cmd* up:left+shift+cmd* dn:c+cmd* up:c+cmd* dn:v+cmd* up:v+cmd* "
              "pb:mine ed:\"## 本文 です\"");
    // The same runner goes on, yet the transcript holds only this run's events. sel takes a start
    // and an end, not a length: 1,2 in abc covers just the b, so pasting x gives axc. The paste is
    // the user's own cmd+v, so it carries no *.
    EXPECT_EQ(runner.run("ed:[abc] sel:1,2 pb:[x] d:lcmd p:v u:lcmd").text(),
              "dn:lcmd dn:v+cmd up:v+cmd up:lcmd pb:x ed:axc");
}

TEST(ScenarioRunner, TapThatCannotBeCreatedTriesAgainLater) {
    ScenarioRunner runner({});
    // Adding the first rule while taps are refused gives both tap: words, and a passes unchanged.
    // After tap:allow no rule is set again, so the second p:a can only become b if the tap was
    // tried anew.
    EXPECT_EQ(runner.run("tap:refuse rule:+[a: press b] p:a tap:allow p:a").text(),
              "tap:refused tap:notCreated dn:a up:a dn:b* up:b*");
}

// Three launcher entries, one for each outcome in the tests below: the first comes out as
// launch:f+fn, the second as hotkey:k+shift+cmd, and the third starts nothing. The third also has
// no bundleID, so reading must accept an entry without one.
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
    // The launch happens once, on the down; the repeat and the up of f are swallowed, so the
    // application never sees half a key. g has no entry and passes with fn added to it.
    EXPECT_EQ(runner.run("d:fn d:f r:f u:f p:g u:fn").text(), "dn:fn launch:f+fn dn:g+fn up:g+fn up:fn");
    // This entry goes through the system hot key. The k leaves neither dn: nor up:, while the
    // modifiers around it reach the application as usual.
    EXPECT_EQ(runner.run("d:lcmd d:lshift p:k u:lshift u:lcmd").text(),
              "dn:lcmd dn:lshift+cmd hotkey:k+shift+cmd up:lshift+cmd up:lcmd");
}

TEST(ScenarioRunner, SystemShortcutCannotBeRegistered) {
    ScenarioRunner runner({}, {});
    auto entries = ScenarioRunner::readEntries(kEntries);
    ScenarioRunner withEntries({}, entries);
    // The third entry's key stays with the system, so space passes as an ordinary key with cmd,
    // and neither hotkey: nor launch: appears.
    EXPECT_EQ(withEntries.run("d:lcmd p:space u:lcmd").text(), "dn:lcmd dn:space+cmd up:space+cmd up:lcmd");
}

TEST(ScenarioRunner, HeadingToggleEditsTheLineAndRestoresThePasteboard) {
    ScenarioRunner runner(ScenarioRunner::compactRules("f6: press heading 2"));
    auto& desktop = runner.desktop();
    desktop.editor()->setText("本文\n次の行", 3);
    desktop.pasteboard.clearContents();
    // One item with two representations, not two items. Restoring only the text would lose the
    // picture, and the comparison of whole items at the end would show it. The escape \x89 ends
    // before the P because P is not a hex digit.
    platform::PasteboardItem item;
    item.set(platform::PasteboardType::string, "mine");
    item.set(platform::PasteboardType::png, "\x89PNG");
    desktop.pasteboard.writeItems({item});
    runner.run("p:f6");
    // Only the line being edited gets the mark; the second line and the line break stay as they
    // were.
    EXPECT_EQ(desktop.editor()->text(), "## 本文\n次の行");
    EXPECT_EQ(desktop.pasteboard.items(), std::vector<platform::PasteboardItem>{item});
}

TEST(ScenarioRunner, ReportsBadScriptsAndRules) {
    ScenarioRunner runner({});
    EXPECT_THROW(runner.run("d:nosuchkey"), ScriptError);
    // The step itself is well formed, as rm:1 is elsewhere. It fails when run, because this runner
    // has no rules and so no third one to remove.
    EXPECT_THROW(runner.run("rm:3"), ScriptError);
    // Catching by the base class also accepts an exception type derived from it.
    EXPECT_THROW(ScenarioRunner::compactRules("a: press"), std::runtime_error);
    EXPECT_THROW(ScenarioRunner::readRules("[{\"fromCode\":\"a\"}]"), JsonError);
}

} // namespace
} // namespace varnok::scenario
