/*
 * Pins the Japanese wording of remap rules: key and modifier names, durations, the texts for
 * source, trigger, result and condition, and the sentence that combines them. A large table of
 * rules feeds the wording test, and the fixture supplies a small set of installed applications
 * because conditions show application names. The last tests check the built-in rules and how they
 * are switched on by name. Expected strings are exact, spaces included, since spacing differs
 * between Japanese and Latin names.
 */
#include "remap/RemapRule.h"

#include "RemapFixture.h"

#include <gtest/gtest.h>

#include <clocale>

namespace varnok {
namespace {

using remaptest::keyTarget;
using remaptest::modsTarget;
using remaptest::rule;

// Gives the tests two known applications through the apps member of the base fixture.
class RuleText : public remaptest::RemapFixture {
protected:
    void SetUp() override {
        RemapFixture::SetUp();
        // One name carries the .app ending, so tests can see that it is removed before display:
        // メモ.app is shown as メモ.
        apps.installed = {{"com.apple.Safari", "Safari"}, {"com.apple.Notes", "メモ.app"}};
    }
};

// Code 0 is a real key, A, so zero cannot mean "not chosen"; 0xFFFFFFFF does that. Codes 63 and
// 179 share the name fn, and a code without a name, such as 200, is shown as its number after #.
TEST_F(RuleText, KeyNames) {
    const struct {
        std::uint32_t code;
        const char* text;
    } cases[] = {
        {54, "右⌘"},   {55, "左⌘"},      {56, "左 shift"}, {57, "caps lock"}, {58, "左⌥"},
        {59, "左⌃"},   {60, "右 shift"}, {61, "右⌥"},      {62, "右⌃"},       {63, "fn"},
        {179, "fn"},   {102, "英数"},    {104, "かな"},    {53, "esc"},       {40, "K"},
        {0, "A"},      {200, "#200"},    {0xFFFFFFFF, "（キーを選択してください）"},
    };
    for (const auto& c : cases) EXPECT_EQ(RemapRule::keyText(c.code), c.text) << c.code;
}

// text() keeps the sides apart and joins names with ＋ in a fixed order, not in the order the bits
// were combined. plainText() merges left and right and drops かな and 英数, so a lone kana bit gives
// an empty string. fn is set off from the symbols by a space.
TEST(SideModText, SidedAndPlain) {
    const struct {
        std::uint64_t bits;
        const char* text;
        const char* plain;
    } cases[] = {
        {0, "", ""},
        {SideMod::lshift | SideMod::rcmd, "左 shift＋右⌘", "⇧⌘"},
        {SideMod::kana, "かな", ""},
        {SideMod::fn | SideMod::lctrl, "fn＋左⌃", "fn ⌃"},
        {SideMod::all | SideMod::layers, "fn＋かな＋英数＋左⌃＋右⌃＋左⌥＋右⌥＋左 shift＋右 shift＋左⌘＋右⌘", "fn ⌃⌥⇧⌘"},
        {SideMod::rctrl | SideMod::ropt, "右⌃＋右⌥", "⌃⌥"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SideMod::text(c.bits), c.text) << c.bits;
        EXPECT_EQ(SideMod::plainText(c.bits), c.plain) << c.bits;
    }
}

TEST(RuleSeconds, ShortNumbers) {
    // Whole numbers lose the decimal point and others get one digit. 1.25 is exact in binary, and
    // the tie goes to the even digit, 1.2; 2.35 is stored slightly above its decimal value and
    // gives 2.4. 0.04 rounds to "0.0", not "0", since the value is not whole. 1e20 is whole but
    // keeps its ".0", being too large for a 64-bit integer.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1, "1"},       {2.0, "2"},    {0, "0"},       {-3, "-3"},     {0.5, "0.5"},
        {1.25, "1.2"},  {2.35, "2.4"}, {0.04, "0.0"},  {1e20, "100000000000000000000.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(RemapRule::seconds(c.value), c.text) << c.value;
}

TEST(RuleSeconds, IgnoresTheProcessLocale) {
    const char* saved = std::setlocale(LC_NUMERIC, nullptr);
    // Copied into a string because a later setlocale call may overwrite the buffer behind the
    // returned pointer.
    const std::string restore = saved ? saved : "C";
    // A failed call leaves the locale as it was, so skipping here needs no restore.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale here";
    // German writes a comma, so formatting that follows the locale would give "0,5".
    EXPECT_EQ(RemapRule::seconds(0.5), "0.5");
    // The locale belongs to the whole process and would affect later tests. EXPECT_EQ above does
    // not leave the function on failure, so this line is still reached.
    std::setlocale(LC_NUMERIC, restore.c_str());
}

// A rule with its four partial texts and the full sentence.
struct Sentence {
    const char* name;
    RemapRule rule;
    std::string from;
    std::string trigger;
    std::string to;
    // Empty when the rule has no condition to show, which includes an "except" scope with an empty
    // list.
    std::optional<std::string> condition;
    std::string sentence;
};

// Takes the rule by value and returns the changed copy, so calls can be nested, as in the row with
// both an application scope and a recorded keyboard.
template <class Change>
RemapRule with(RemapRule r, Change change) {
    change(r);
    return r;
}

std::vector<Sentence> sentenceCases() {
    auto anySide = [](RemapRule& r) { r.anySide = true; };
    // The inner lambda captures by copy because it outlives the parameters of the outer one.
    auto scope = [](AppScope s, std::vector<std::string> apps) {
        return [=](RemapRule& r) {
            r.appScope = s;
            r.apps = apps;
        };
    };
    // Rows without this helper use the default duration, which the first long press row expects to
    // be 0.5 seconds.
    auto longPress = [](double seconds) {
        return [=](RemapRule& r) { r.longPress = seconds; };
    };
    const RemapTarget rightClick{.kind = RemapTargetKind::click, .button = ClickButton::right};
    // With anySide the side and the ＋ disappear, so 左⌘＋K becomes ⌘K. Application names ending in
    // Latin letters are followed by a space, as in "Safari で", while Japanese ones are not, as in
    // "メモで". A recorded keyboard appears in the condition but not in the sentence. Unchosen keys
    // and targets put their prompts into the sentence instead of leaving a gap.
    return {
        {"press with left command", rule(40, SideMod::lcmd), "左⌘＋K", "押す", "esc", std::nullopt,
         "左⌘＋K を押したら、esc を送る"},
        {"either side", with(rule(40, SideMod::lcmd), anySide), "⌘K", "押す", "esc", std::nullopt,
         "⌘K を押したら、esc を送る"},
        {"either side with fn and control", with(rule(40, SideMod::fn | SideMod::lctrl), anySide), "fn ⌃K", "押す", "esc",
         std::nullopt, "fn ⌃K を押したら、esc を送る"},
        {"layer key", rule(40, SideMod::kana), "かな＋K", "押す", "esc", std::nullopt, "かな＋K を押したら、esc を送る"},
        {"simultaneous", with(rule(38, 0, RemapTrigger::simultaneous), [](RemapRule& r) { r.secondCode = 40; }), "J と K",
         "同時押し", "esc", std::nullopt, "J と K を同時に押したら、esc を送る"},
        {"simultaneous with modifiers",
         with(rule(38, SideMod::lshift, RemapTrigger::simultaneous), [](RemapRule& r) { r.secondCode = 40; }),
         "左 shift＋J と K", "同時押し", "esc", std::nullopt, "左 shift＋J と K を同時に押したら、esc を送る"},
        {"long press 0.5", rule(40, 0, RemapTrigger::longPress), "K", "長押し（0.5秒）", "esc", std::nullopt,
         "K を0.5秒押し続けたら、esc を送る"},
        {"long press 2", with(rule(40, 0, RemapTrigger::longPress), longPress(2)), "K", "長押し（2秒）", "esc",
         std::nullopt, "K を2秒押し続けたら、esc を送る"},
        {"long press 1.25", with(rule(40, 0, RemapTrigger::longPress), longPress(1.25)), "K", "長押し（1.2秒）", "esc",
         std::nullopt, "K を1.2秒押し続けたら、esc を送る"},
        {"alone", rule(55, 0, RemapTrigger::alone, keyTarget(102)), "左⌘", "単独で押す", "英数", std::nullopt,
         "左⌘ を単独で押したら、英数 を送る"},
        {"double", rule(40, 0, RemapTrigger::double_), "K", "2回押す", "esc", std::nullopt, "K を2回押したら、esc を送る"},
        {"hold modifiers", rule(57, 0, RemapTrigger::hold, modsTarget(0x1B00)), "caps lock", "押している間", "⌃⌥⇧⌘",
         std::nullopt, "caps lock を押している間、⌃⌥⇧⌘ を足す"},
        {"hold a key", rule(40, 0, RemapTrigger::hold), "K", "押している間", "esc", std::nullopt,
         "K を押している間、esc を押したままにする"},
        {"hold a click", rule(60, 0, RemapTrigger::hold, rightClick), "右 shift", "押している間", "右クリック",
         std::nullopt, "右 shift を押している間、マウスの右ボタンを押したままにする"},
        {"tap or hold",
         with(rule(57, 0, RemapTrigger::tapHold), [](RemapRule& r) { r.holdTarget = modsTarget(0x1B00); }), "caps lock",
         "短く押す／押し続ける", "esc（押し続けると ⌃⌥⇧⌘）", std::nullopt,
         "caps lock を短く押したら esc を送る、押し続けたら⌃⌥⇧⌘ を足す"},
        {"tap or hold, nothing chosen", rule(57, 0, RemapTrigger::tapHold), "caps lock", "短く押す／押し続ける",
         "esc（押し続けると ）", std::nullopt, "caps lock を短く押したら esc を送る、押し続けたら（修飾キーを選択してください）"},
        {"nothing chosen", rule(RemapRule::unsetCode, 0, RemapTrigger::press, keyTarget(0xFFFFFFFF)),
         "（キーを選択してください）", "押す", "（キーを選択してください）", std::nullopt,
         "（キーを選択してください）を押したら、（送るキーを選択してください）"},
        {"tap or hold, no tap key chosen", rule(57, 0, RemapTrigger::tapHold, keyTarget(0xFFFFFFFF)), "caps lock",
         "短く押す／押し続ける", "（キーを選択してください）（押し続けると ）", std::nullopt,
         "caps lock を短く押したら（送るキーを選択してください）、押し続けたら（修飾キーを選択してください）"},
        {"only an app that is not installed", with(rule(40, 0), scope(AppScope::only, {"com.example.tool"})), "K", "押す",
         "esc", "com.example.tool だけ", "com.example.tool で K を押したら、esc を送る"},
        {"only two such apps", with(rule(40, 0), scope(AppScope::only, {"com.a", "com.b"})), "K", "押す", "esc",
         "com.a・com.b だけ", "com.a・com.b で K を押したら、esc を送る"},
        {"only an installed app with a Japanese name", with(rule(40, 0), scope(AppScope::only, {"com.apple.Notes"})), "K",
         "押す", "esc", "メモ だけ", "メモで K を押したら、esc を送る"},
        {"except an installed app", with(rule(40, 0), scope(AppScope::except, {"com.apple.Safari"})), "K", "押す", "esc",
         "Safari 以外", "Safari 以外で K を押したら、esc を送る"},
        {"except nothing", with(rule(40, 0), scope(AppScope::except, {})), "K", "押す", "esc", std::nullopt,
         "K を押したら、esc を送る"},
        {"all ignores its list", with(rule(40, 0), scope(AppScope::all, {"com.apple.Safari"})), "K", "押す", "esc",
         std::nullopt, "K を押したら、esc を送る"},
        {"stored name of an absent app",
         with(rule(40, 0),
              [](RemapRule& r) {
                  // com.x is not among the installed applications, so the name stored in the rule
                  // is used. Without a stored name the bare id is shown, as in the
                  // com.example.tool row.
                  r.appScope = AppScope::only;
                  r.apps = {"com.x"};
                  r.appNames = {{"com.x", "エックス"}};
              }),
         "K", "押す", "esc", "エックス だけ", "エックスで K を押したら、esc を送る"},
        {"recorded keyboard", with(rule(40, 0), [](RemapRule& r) { r.keyboardType = 40; }), "K", "押す", "esc",
         "記録したキーボードだけ", "K を押したら、esc を送る"},
        {"recorded keyboard in one app",
         with(with(rule(40, 0), scope(AppScope::only, {"com.apple.Safari"})), [](RemapRule& r) { r.keyboardType = 40; }),
         "K", "押す", "esc", "Safari だけ、記録したキーボードだけ", "Safari で K を押したら、esc を送る"},
        {"hold in an app",
         with(rule(57, 0, RemapTrigger::hold, modsTarget(0x1B00)), scope(AppScope::only, {"com.apple.Safari"})),
         "caps lock", "押している間", "⌃⌥⇧⌘", "Safari だけ", "Safari で caps lock を押している間、⌃⌥⇧⌘ を足す"},
    };
}

TEST_F(RuleText, TextsAndSentences) {
    for (const auto& c : sentenceCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.rule.fromText(), c.from);
        EXPECT_EQ(c.rule.triggerText(), c.trigger);
        EXPECT_EQ(c.rule.toText(), c.to);
        EXPECT_EQ(c.rule.conditionText(), c.condition);
        EXPECT_EQ(c.rule.sentence(), c.sentence);
    }
}

// The order of preference is the installed name, then the name stored in the rule, then the id
// itself.
TEST_F(RuleText, ApplicationNames) {
    apps.installed["com.twice"] = "Twice.app.app";
    // Contains ".app" in the middle as well, so cutting at the first match would wrongly leave
    // "My".
    apps.installed["com.appliance"] = "My.appliance.app";
    auto r = rule(40, 0);
    r.appNames = {{"com.apple.Safari", "Old Safari"}, {"com.x", "X"}};
    const struct {
        const char* id;
        std::optional<std::string> installed;
        std::string name;
    } cases[] = {
        {"com.apple.Safari", "Safari", "Safari"},   // the installed name beats the stored one
        {"com.apple.Notes", "メモ", "メモ"},
        {"com.twice", "Twice.app", "Twice.app"},   // only the bundle's own ending goes
        {"com.appliance", "My.appliance", "My.appliance"},
        {"com.x", std::nullopt, "X"},
        {"com.none", std::nullopt, "com.none"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RemapRule::installedName(c.id), c.installed) << c.id;
        EXPECT_EQ(r.appName(c.id), c.name) << c.id;
    }
    // Takes the list of installed applications away, so it has to come after the table. Safari,
    // which showed its installed name above, now falls back to the stored "Old Safari".
    InstalledApps::use(nullptr);
    EXPECT_EQ(RemapRule::installedName("com.apple.Safari"), std::nullopt);
    EXPECT_EQ(r.appName("com.apple.Safari"), "Old Safari");
}

// The sentence is put together from separately translated pieces: the trigger phrase, the comma
// and the action pattern, here giving "K pressed, send esc".
TEST_F(RuleText, SentenceGoesThroughL) {
    ScopedLocalization en(remaptest::translated({{"を押したら", "pressed"}, {"、", ", "}, {"%@ を送る", "send %@"}}));
    EXPECT_EQ(rule(40, 0).sentence(), "K pressed, send esc");
}

TEST(RuleDefaults, FiveRules) {
    const auto rules = RemapRule::defaults({});
    // Must stop the test on a mismatch, since the loop uses the index of the rules on the five-row
    // table.
    ASSERT_EQ(rules.size(), 5u);

    auto hyper = modsTarget(KeyCombo::hyper);
    const RemapTarget rightClick{.kind = RemapTargetKind::click, .button = ClickButton::right};
    const struct {
        std::uint32_t from;
        std::uint64_t mods;
        RemapTrigger trigger;
        RemapTarget target;
    } expected[] = {
        {57, 0, RemapTrigger::hold, hyper},
        {57, SideMod::lshift, RemapTrigger::press, keyTarget(121)},
        {55, 0, RemapTrigger::alone, keyTarget(102)},
        {54, 0, RemapTrigger::alone, keyTarget(104)},
        {60, 0, RemapTrigger::hold, rightClick},
    };
    for (std::size_t i = 0; i < rules.size(); ++i) {
        SCOPED_TRACE(i);
        auto want = RemapRule::make(false, expected[i].from, expected[i].mods, expected[i].trigger, expected[i].target);
        // The id is copied over so that the comparison covers the other fields; the id itself is
        // checked below for not being nil.
        want.id = rules[i].id;
        EXPECT_EQ(rules[i], want);
        EXPECT_TRUE(rules[i].isValid());
        EXPECT_FALSE(rules[i].id.isNil());
    }
    EXPECT_NE(rules[0].id, rules[1].id);
}

TEST(RuleDefaults, EnabledByName) {
    // Listed in the order defaults() returns the rules, because the check below matches name and
    // rule by index.
    const std::vector<std::string> names{"capsHyper", "shiftCapsPageDown", "leftCmdEisu", "rightCmdKana",
                                         "rightShiftClick"};
    for (std::size_t on = 0; on < names.size(); ++on) {
        // Turns on one rule per round and expects the other four to stay off. The unrelated name
        // must have no effect.
        const auto rules = RemapRule::defaults({{names[on], true}, {"unrelated", true}});
        for (std::size_t i = 0; i < rules.size(); ++i) EXPECT_EQ(rules[i].enabled, i == on) << names[on] << " " << i;
    }
    // An explicit false leaves the rule off, just like a missing name.
    const auto off = RemapRule::defaults({{"capsHyper", false}});
    EXPECT_FALSE(off[0].enabled);
}

} // namespace
} // namespace varnok
