/*
 * Pins down the text forms on both sides of the scenario runner. On the way in, a script becomes
 * steps and a compact rule becomes a rule with its trigger, targets and options, and bad input of
 * either kind must throw its own error type. On the way out, happenings become the words of a
 * transcript, quoted where needed so that they can be told apart. Key names serve both directions
 * and must therefore map one to one. The help text is held against the same forms, so that it does
 * not fall behind them.
 */
#include "tools/scenario/KeyNames.h"
#include "tools/scenario/RuleShorthand.h"
#include "tools/scenario/ScenarioRunner.h"
#include "tools/scenario/Script.h"
#include "tools/scenario/Transcript.h"

#include <gtest/gtest.h>

namespace varnok::scenario {
namespace {

using K = Step::Kind;

TEST(Script, ReadsEveryStepForm) {
    // caps and #57 are two spellings of one key, which is why steps 0 and 2 below both have code
    // 57.
    auto steps = parseScript("d:caps t:300 u:#57 p:kp1 r:a c:left cd:right cu:right m:10,20.5 w:-3 wh:2 k:99 "
                             "front:com.x rule:2=[a: press b] rule:+[caps: tapHold esc / hold mods ctrl] rm:1 "
                             "pause:all pause:launcher resume rec:on rec:off perm:off perm:on tap:refuse tap:allow "
                             "tap:disable tap:disable-user");
    std::vector<K> kinds;
    for (const auto& s : steps) kinds.push_back(s.kind);
    EXPECT_EQ(kinds, (std::vector<K>{K::press, K::wait, K::release, K::tap, K::repeat, K::click, K::mouseDown,
                                     K::mouseUp, K::move, K::scroll, K::scroll, K::keyboardType, K::front, K::setRule,
                                     K::addRule, K::removeRule, K::pause, K::pause, K::resume, K::recordStart,
                                     K::recordStop, K::permissionOff, K::permissionOn, K::tapRefuse, K::tapAllow,
                                     K::tapDisable, K::tapDisable}));
    EXPECT_EQ(steps[0].code, 57);
    EXPECT_EQ(steps[1].number, 300);
    EXPECT_EQ(steps[2].code, 57);
    EXPECT_EQ(steps[8].y, 20.5);
    // w and wh give the same kind of step; the flag alone tells the sideways scroll from the
    // other.
    EXPECT_TRUE(steps[10].flag);
    EXPECT_EQ(steps[13].index, 2u);
    EXPECT_EQ(steps[14].text, "caps: tapHold esc / hold mods ctrl");
    // For a pause the flag means the whole engine: true for pause:all, false for pause:launcher.
    EXPECT_TRUE(steps[16].flag);
    EXPECT_FALSE(steps[17].flag);
}

class BadScript : public ::testing::TestWithParam<const char*> {};

TEST_P(BadScript, IsRefusedWithTheStep) {
    // Caught by hand and not with EXPECT_THROW, because the message is checked too: it has to
    // quote something from the script. An exception of another type escapes and fails the test.
    try {
        parseScript(GetParam());
        FAIL() << "accepted " << GetParam();
    } catch (const ScriptError& e) {
        EXPECT_NE(std::string(e.what()).find("'"), std::string::npos) << e.what();
    }
}

// Besides misspelt words, these are values that a plain number reader might let through: a
// negative time, inf and nan, a key code of 70000, rule number 0 where counting starts at 1. The
// last one is a byte that is not valid UTF-8.
INSTANTIATE_TEST_SUITE_P(Cases, BadScript,
                         ::testing::Values("d:nokey", "t:-1", "t:abc", "d:#70000", "c:top", "m:10", "rule:0=[a: press b]",
                                           "rule:1=a", "rm:x", "pause:some", "jump:a", "front:", "t:inf", "t:nan",
                                           "m:inf,1", "m:1,-nan", "front:\xff"));

TEST(Script, UnclosedBracketIsRefused) { EXPECT_THROW(parseScript("rule:+[a: press b"), ScriptError); }

TEST(Script, BracketsAreKeyNamesOutsideRuleSteps) {
    // The brackets in p:[ and d:] are keys and must not open or close a group. In the rule step
    // only the outer pair is taken off, so the text left is "[: press ]", itself a rule about the
    // bracket keys. The p:a at the end shows that reading found its way back.
    const auto steps = parseScript("p:[ d:] u:] rule:+[[: press ]] p:a");
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_EQ(steps[0].code, 33);
    EXPECT_EQ(steps[1].code, 30);
    EXPECT_EQ(steps[3].text, "[: press ]");
    EXPECT_EQ(steps[4].code, 0);
}

TEST(Script, TimesPastAnyIntegerStillPrint) {
    ScenarioRunner runner({});
    const std::string timed = runner.run("p:a t:1e300 p:b").timedText();
    // A time forced into a 64-bit integer could come out negative, which would show as @- here.
    EXPECT_EQ(timed.find("@-"), std::string::npos) << timed;
    const auto at = timed.find("dn:b@1");
    ASSERT_NE(at, std::string::npos) << timed;
    // 1e300 written out has 301 digits, and with the five characters of dn:b@ before them the word
    // is longer than 300. A short form such as 1e+300 would fail.
    EXPECT_GT(timed.find(' ', at) - at, 300u) << timed;
}

// The runner ends while a step run still sleeps: the run's frame goes with the runner (LeakSanitizer
// finds it otherwise), and nothing of it runs later.
TEST(Script, ARunnerEndingMidWaitTakesItsRunsAlong) {
    ScenarioOptions options;
    options.idleLimit = 1;
    // Held by pointer so that the test decides when the runner ends. The wait of 30 is far beyond
    // the idle limit of 1, so run returns while the steps still sleep.
    auto runner = std::make_unique<ScenarioRunner>(ScenarioRunner::compactRules("a: press steps wait:30 key:b"),
                                                   std::vector<LaunchEntry>{}, options);
    const std::string text = runner->run("p:a").text();
    EXPECT_EQ(text.find("dn:b"), std::string::npos) << text;
    // Shows that something is in fact still waiting; otherwise the reset below would prove
    // nothing.
    EXPECT_FALSE(runner->clock().idle());
    runner.reset();
}

TEST(KeyNames, RoundTrip) {
    for (std::int64_t code : {0, 36, 57, 63, 76, 83, 102, 125, 179})
        EXPECT_EQ(KeyCode::forName(KeyCode::name(code)), code) << code;
    // A code without a name is written as # and its number, and reads back the same way, so no key
    // is lost from a transcript. A lone # gives no code.
    EXPECT_EQ(KeyCode::name(200), "#200");
    EXPECT_EQ(KeyCode::forName("#200"), 200);
    EXPECT_FALSE(KeyCode::forName("#"));
    // One name for each code and one code for each name, so every transcript reads back.
    for (const auto& named : KeyCode::names()) {
        EXPECT_EQ(KeyCode::name(named.code), named.name);
        EXPECT_EQ(KeyCode::forName(named.name), named.code);
    }
}

TEST(Help, ListsEveryOutputToken) {
    const std::string help = ScenarioRunner::help();
    // A word that the help leaves out is named by the failure, since the tag is streamed into the
    // message.
    for (const char* tag : {"dn:", "up:", "rp:", "tx:", "cd:", "cu:", "mv:", "dr:", "sc:", "sch:", "fl:", "media:",
                            "launch:", "hotkey:", "ho:", "front:", "open:", "launched:", "launchFailed:", "openFailed:",
                            "activateRefused:", "quit:", "dock:", "url:", "tool:", "sound:", "tap:refused",
                            "tap:disabledByTimeout", "tap:disabledByUserInput", "tap:notCreated", "failed:", "note:",
                            "dropped:", "pb:", "ed:", "!down:", "!held:", "!up:"})
        EXPECT_NE(help.find(tag), std::string::npos) << tag;
}

TEST(Script, EditorAndPasteboardSteps) {
    const auto steps = parseScript("ed:[本文 です] sel:1,2 pb:[a b]");
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].kind, Step::Kind::editorText);
    EXPECT_EQ(steps[0].text, "本文 です");
    EXPECT_EQ(steps[1].kind, Step::Kind::editorSelect);
    // The start of the selection is kept in number and its end in y. An end before the start, as
    // in sel:2,1, is refused below, and so is a missing end.
    EXPECT_EQ(steps[1].number, 1);
    EXPECT_EQ(steps[1].y, 2);
    EXPECT_EQ(steps[2].kind, Step::Kind::pasteboard);
    EXPECT_EQ(steps[2].text, "a b");
    // ed and pb need their brackets, even for a single word or for nothing.
    for (const char* bad : {"ed:x", "sel:2,1", "sel:3", "pb:"}) EXPECT_THROW(parseScript(bad), ScriptError) << bad;
}

TEST(RuleShorthand, ReadsTriggersTargetsAndOptions) {
    RemapRule r = parseRule("caps: tapHold esc / hold mods ctrl,opt");
    EXPECT_EQ(r.fromCode, 57u);
    EXPECT_EQ(r.trigger, RemapTrigger::tapHold);
    EXPECT_EQ(r.target.kind, RemapTargetKind::key);
    // The tap target sits in target and the hold target in holdTarget; mods makes the second one
    // bare modifiers and not a key.
    EXPECT_EQ(r.target.key, (KeyCombo{53, 0}));
    EXPECT_EQ(r.holdTarget.kind, RemapTargetKind::modifiers);
    EXPECT_EQ(r.holdTarget.mods, KeyCombo::control | KeyCombo::option);

    // The key being watched names its modifiers by side, lopt or rshift, while the key being sent
    // knows only cmd and shift without a side. Options may follow one another, each after a slash
    // that stands alone.
    r = parseRule("g+lopt+rshift: press c+cmd+shift / anyside / only a.b,c.d / kb 41 / off");
    EXPECT_EQ(r.requiredMods, SideMod::lopt | SideMod::rshift);
    EXPECT_EQ(r.target.key, (KeyCombo{8, KeyCombo::command | KeyCombo::shift}));
    EXPECT_TRUE(r.anySide);
    EXPECT_EQ(r.appScope, AppScope::only);
    EXPECT_EQ(r.apps, (std::vector<std::string>{"a.b", "c.d"}));
    EXPECT_EQ(r.keyboardType, 41);
    EXPECT_FALSE(r.enabled);

    // Here the slash, plus and star belong to key names. Only a slash with spaces around it
    // divides options, and the plus at the end of kp+ starts no modifier.
    r = parseRule("kp/: simultaneous kp+ / second kp*");
    EXPECT_EQ(r.fromCode, 75u);
    EXPECT_EQ(r.target.key.keyCode, 69u);
    EXPECT_EQ(r.secondCode, 67u);

    // Steps are divided by spaces, but not inside quotes, so the text keeps its blank and three
    // steps come out, not four. The wait is given in seconds.
    r = parseRule("kp.: press steps key:h+cmd text:\"あ い\" wait:0.5");
    ASSERT_EQ(r.target.steps.size(), 3u);
    EXPECT_EQ(r.target.steps[1].text, "あ い");
    EXPECT_EQ(r.target.steps[2].seconds, 0.5);

    // Two layers of escapes: C++ takes off the first, and the parser then sees a backslash with n
    // and backslashes before the inner quotes, which it has to resolve itself.
    r = parseRule("a: press text \"x\\ny \\\"z\\\"\"");
    EXPECT_EQ(r.target.text, "x\ny \"z\"");
    EXPECT_EQ(parseRule("a: longPress b / long 0.7").longPress, 0.7);
    EXPECT_EQ(parseRule("a: press scroll left 5").target.amount, 5);
}

class BadRule : public ::testing::TestWithParam<const char*> {};

TEST_P(BadRule, IsRefused) { EXPECT_THROW(parseRule(GetParam()), RuleError) << GetParam(); }

// The refusals cover a missing colon, unknown words, a missing target and a word left over, as in
// press b c. Too large are 1e19, since int64 ends near 9.2e18, and 1e300. The byte \xc3 opens a
// two-byte UTF-8 character that the colon does not complete.
INSTANTIATE_TEST_SUITE_P(Cases, BadRule,
                         ::testing::Values("a press b", "a: push b", "a: press", "a: press b c", "a+lmeta: press b",
                                           "a: press b+super", "a: press text \"open", "a: press b / colour red",
                                           "a: press palette not-a-uuid", "a: press click top", "a: press b / long x",
                                           // Values a rules file cannot hold, and integers past int64.
                                           "a: longPress b / long inf", "a: longPress b / long nan",
                                           "a: press scroll down 1e300", "a: press heading nan", "a: press b / kb 1e19",
                                           "a: press steps wait:inf", "a: press text \"\xff\xfe\"", "\xc3: press b"));

TEST(RuleShorthand, EveryKeyNameReadsBackInsideSequences) {
    std::vector<std::string> names;
    for (const auto& named : KeyCode::names()) names.emplace_back(named.name);
    // One sequence with every key name in it, including those that look like syntax. The "/ off"
    // added at the end must still be read as an option.
    std::string text = "a: press seq";
    for (const std::string& n : names) text += " " + n;
    const RemapRule r = parseRule(text + " / off");
    // The sizes have to agree before the loop indexes one list by the length of the other.
    ASSERT_EQ(r.target.keys.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(KeyCode::name(r.target.keys[i].keyCode), names[i]);
    EXPECT_FALSE(r.enabled);
    // A quoted slash is text, not a separator.
    EXPECT_EQ(parseRule("a: press text \"x / off\"").target.text, "x / off");
    // The first slash is the key and the second the separator, so the sequence has one key.
    EXPECT_EQ(parseRule("a: press seq / / anyside").target.keys.size(), 1u);
    // A fraction is cut off and not rounded: 2.9 gives 2.
    EXPECT_EQ(parseRule("a: press scroll down 2.9").target.amount, 2);
}

TEST(Transcript, QuotesValuesThatNeedIt) {
    EXPECT_EQ(token("tx", "abc"), "tx:abc");
    // Spaces divide the words of a transcript, so a value containing one is quoted. The empty
    // value gets quotes too, so that it can be seen.
    EXPECT_EQ(token("tx", "a b"), "tx:\"a b\"");
    EXPECT_EQ(token("tx", "say \"hi\"\n"), "tx:\"say \\\"hi\\\"\\n\"");
    EXPECT_EQ(token("tx", ""), "tx:\"\"");
    EXPECT_EQ(comboToken(3, KeyCombo::fn), "f+fn");
    // The modifiers are written in a fixed order whatever the order of the flags here, so equal
    // combinations give equal text.
    EXPECT_EQ(comboToken(40, KeyCombo::command | KeyCombo::shift | KeyCombo::control), "k+ctrl+shift+cmd");
}

TEST(Transcript, WritesEventsWithModifiersMarkerAndReceiver) {
    using namespace platform;
    // Starts with app.one as the receiver, so the first events need no @ word; one is written only
    // when the receiver changes.
    Transcript t("app.one");
    std::vector<std::string> out;
    auto input = [](const char* app, Event e, bool marked) {
        Happening h;
        h.kind = Happening::Kind::input;
        h.app = app;
        h.record.event = e;
        h.record.marked = marked;
        return h;
    };
    Event down;
    down.type = EventType::keyDown;
    down.keyCode = 37;
    down.flags = EventFlags::control | EventFlags::shift | EventFlags::function;
    t.add(input("app.one", down, true), out);
    // Copied from the l before it, but with autorepeat, so dn becomes rp. An arrow key carries the
    // function and numeric pad flags by itself, so they are not shown as held modifiers, whereas
    // fn is shown for the l.
    Event arrow = down;
    arrow.keyCode = 125;
    arrow.flags = EventFlags::function | EventFlags::numericPad;
    arrow.autorepeat = true;
    t.add(input("app.one", arrow, false), out);
    Event shift;
    shift.type = EventType::flagsChanged;
    shift.keyCode = 60;
    // The key's own shift flag is set, so this change of flags is a press. That shift is not
    // repeated as a modifier; only the command held with it is shown.
    shift.flags = EventFlags::shift | EventFlags::rightShift | EventFlags::command;
    t.add(input("app.two", shift, false), out);
    // Goes to app.two like the event before it, so no second @ word follows.
    Event scroll;
    scroll.type = EventType::scrollWheel;
    scroll.scrollLines = -3;
    t.add(input("app.two", scroll, true), out);
    // Has no event, so its text goes into the transcript as it stands.
    Happening note;
    note.text = "dock:com.apple.showdesktop.awake";
    t.add(note, out);
    EXPECT_EQ(out, (std::vector<std::string>{"dn:l+ctrl+shift+fn*", "rp:down", "@app.two", "dn:rshift+cmd", "sc:-3*",
                                             "dock:com.apple.showdesktop.awake"}));
}

TEST(ScenarioRunner, CompactRulesSkipCommentsAndBlankLines) {
    // Holds a comment, an empty line, indents by spaces and by a tab, and a Windows line end after
    // trailing blanks; two rules must remain.
    auto rules = ScenarioRunner::compactRules("# swaps\n\n  caps: press esc  \r\n\ta: press b\n");
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0].fromCode, 57u);
    EXPECT_EQ(rules[1].target.key.keyCode, 11u);
}

TEST(ScenarioRunner, HelpNamesTheScriptAndOutputForms) {
    const std::string help = ScenarioRunner::help();
    for (const char* part : {"SCRIPT:", "RULE (compact form)", "OUTPUT:", "d:KEY", "launch:COMBO", "!down:KEY"})
        EXPECT_NE(help.find(part), std::string::npos) << part;
}

TEST(ScenarioRunner, HelpNamesEveryModeOfTheCommand) {
    const std::string help = ScenarioRunner::help();
    // Each mode is looked for directly after the command's name, so a mention elsewhere in the
    // text does not count. The options below may stand anywhere.
    for (const char* mode : {"RULES", "--macros MACROS --run NAME", "--record 'SCRIPT'", "--builtin-checks",
                             "--clipboard-sample DIR COUNT", "--trash FILE", "--backup FILE"})
        EXPECT_NE(help.find(std::string("varnok-sim ") + mode), std::string::npos) << mode;
    for (const char* option : {"--script 'SCRIPT'", "--script-file FILE", "--desktop DESKTOP", "--window-settings SETTINGS",
                               "--answer BUTTON", "--picture PNG", "--refuse-tap"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

TEST(ScenarioRunner, TimesFollowTheVirtualClock) {
    ScenarioRunner runner(ScenarioRunner::compactRules("kp5: double e"));
    // The press comes at 100, and the single one is replayed once no second press has come in the
    // 450 ms after it, so both events carry 550. The clock is virtual, so the figure is exact.
    EXPECT_EQ(runner.run("t:100 p:kp5").timedText(), "dn:kp5*@550 up:kp5*@550");
}

} // namespace
} // namespace varnok::scenario
