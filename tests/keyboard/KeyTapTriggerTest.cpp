// What the front application receives for short scripts of physical keys, rule set by rule set.

#include "KeyTapHarness.h"

#include <gtest/gtest.h>

namespace varnok {
namespace {

using namespace testing;
using T = RemapTrigger;

constexpr std::uint32_t kCtrlOpt = KeyCombo::control | KeyCombo::option;

struct Case {
    // Also becomes the test's name, with every character that is not a letter or digit turned into
    // an underscore, so two names must differ in more than punctuation.
    const char* name;
    // The order counts: of two rules with equal scores, the earlier one fires.
    std::vector<RemapRule> rules;
    const char* script;
    // A star marks an event that carries the tap's mark; a token without one is a physical event
    // that was let through, perhaps with flags added.
    const char* expect;
};

// only limits the rule to the listed applications and makes it outscore an unscoped one while it
// applies; except makes it apply everywhere but in them.
RemapRule scoped(RemapRule r, AppScope scope, std::vector<std::string> apps) {
    r.appScope = scope;
    r.apps = std::move(apps);
    return r;
}
// The harness starts with type 40, so a rule for 41 stays out of play until the script says k:41.
RemapRule onKeyboard(RemapRule r, std::int64_t kb) {
    r.keyboardType = kb;
    return r;
}
// Accepts the left or the right key of each required modifier, but then allows no others: a rule
// for lcmd takes rcmd, yet fails once shift is held too. A rule without this flag tolerates extra
// modifiers.
RemapRule eitherSide(RemapRule r) {
    r.anySide = true;
    return r;
}
RemapTarget presentTarget() {
    RemapTarget t = RemapTarget::make(RemapTargetKind::present);
    t.present = PresentAction::draw;
    return t;
}
// The amount is positive and the direction gives the sign: down by 3 is logged as sc:-3*, once for
// the press and once for each repeat.
RemapTarget scrollTarget(Direction d, std::int64_t amount) {
    RemapTarget t = RemapTarget::make(RemapTargetKind::scroll);
    t.direction = d;
    t.amount = amount;
    return t;
}
RemapTarget clickTarget(ClickButton b) {
    RemapTarget t = RemapTarget::make(RemapTargetKind::click);
    t.button = b;
    return t;
}

// The pair cases show who owns each event. After d:j t:30 d:k the second key is inside the window,
// so only esc comes out. After d:j t:100 the window has closed: j's down is posted as dn:j*, and
// its later physical up passes as up:j. If j goes up at 20 ms, the application has no down to
// match, so that up is swallowed and both halves are posted, dn:j* up:j*. Modifier keys differ:
// their flag changes pass at once, so a lone tap's target lands between dn:lcmd and up:lcmd.
const Case kCases[] = {
    // press, side modifiers, either side, scoring
    {"press sends its key", {rule("a", T::press, keyTarget("b"))}, "d:a u:a", "dn:b* up:b*"},
    {"a rule needing left shift wins with left shift",
     {rule("a", T::press, keyTarget("b")), rule("a", T::press, keyTarget("c"), SideMod::lshift)},
     "d:lshift d:a u:a u:lshift", "dn:lshift dn:c* up:c* up:lshift"},
    {"an extra modifier still matches the more specific rule",
     {rule("a", T::press, keyTarget("b")), rule("a", T::press, keyTarget("c"), SideMod::lshift)},
     "d:lcmd d:lshift d:a u:a u:lshift u:lcmd", "dn:lcmd dn:lshift+cmd dn:c* up:c* up:lshift+cmd up:lcmd"},
    {"without the modifier the plain rule fires",
     {rule("a", T::press, keyTarget("b")), rule("a", T::press, keyTarget("c"), SideMod::lshift)}, "d:a u:a",
     "dn:b* up:b*"},
    {"right shift does not satisfy a left shift rule",
     {rule("a", T::press, keyTarget("c"), SideMod::lshift)}, "d:rshift d:a u:a u:rshift",
     "dn:rshift dn:a+shift up:a+shift up:rshift"},
    {"either side takes the right command",
     {eitherSide(rule("a", T::press, keyTarget("b"), SideMod::lcmd))}, "d:rcmd d:a u:a u:rcmd",
     "dn:rcmd dn:b* up:b* up:rcmd"},
    {"either side is exact per group",
     {eitherSide(rule("a", T::press, keyTarget("b"), SideMod::lcmd))}, "d:lcmd d:lshift d:a u:a u:lshift u:lcmd",
     "dn:lcmd dn:lshift+cmd dn:a+shift+cmd up:a+shift+cmd up:lshift+cmd up:lcmd"},
    {"equal scores: the earlier rule", {rule("a", T::press, keyTarget("b")), rule("a", T::press, keyTarget("c"))},
     "d:a u:a", "dn:b* up:b*"},
    {"an application scope scores higher",
     {rule("a", T::press, keyTarget("b")),
      scoped(rule("a", T::press, keyTarget("c")), AppScope::only, {"com.apple.Safari"})},
     "front:com.apple.Safari d:a u:a", "dn:c* up:c*"},
    {"a scope for another application does not apply",
     {rule("a", T::press, keyTarget("b")),
      scoped(rule("a", T::press, keyTarget("c")), AppScope::only, {"com.apple.Safari"})},
     "front:com.apple.TextEdit d:a u:a", "dn:b* up:b*"},
    {"except leaves the named application alone",
     {scoped(rule("a", T::press, keyTarget("c")), AppScope::except, {"com.apple.Safari"})},
     "front:com.apple.Safari d:a u:a", "dn:a up:a"},
    {"a keyboard type scores higher on its keyboard",
     {rule("a", T::press, keyTarget("b")), onKeyboard(rule("a", T::press, keyTarget("c")), 41)}, "k:41 d:a u:a",
     "dn:c* up:c*"},
    {"a keyboard type does not apply elsewhere", {onKeyboard(rule("a", T::press, keyTarget("c")), 41)}, "d:a u:a",
     "dn:a up:a"},
    {"a press rule repeats its key", {rule("a", T::press, keyTarget("b"))}, "d:a r:a r:a u:a",
     "dn:b* up:b* dn:b* up:b* dn:b* up:b*"},
    {"a key without rules passes", {rule("a", T::press, keyTarget("b"))}, "d:x r:x u:x", "dn:x rp:x up:x"},

    // hold
    {"hold adds its modifiers to other keys", {rule("kp2", T::hold, modsTarget(kCtrlOpt))},
     "d:kp2 t:50 d:l t:30 u:l t:50 u:kp2", "dn:l+ctrl+opt up:l+ctrl+opt"},
    {"held modifiers satisfy an either-side rule",
     {rule("kp2", T::hold, modsTarget(kCtrlOpt)),
      eitherSide(rule("/", T::press, keyTarget("w"), SideMod::lctrl | SideMod::lopt))},
     "d:kp2 t:50 d:/ t:30 u:/ t:50 u:kp2", "dn:w* up:w*"},
    {"hold keeps a key down", {rule("a", T::hold, keyTarget("lshift"))}, "d:a t:300 r:a r:a u:a",
     "dn:lshift* up:lshift*"},
    {"hold keeps a button down", {rule("a", T::hold, clickTarget(ClickButton::left))}, "d:a t:200 u:a",
     "cd:left* cu:left*"},
    {"hold repeats a scroll", {rule("a", T::hold, scrollTarget(Direction::down, 3))}, "d:a r:a u:a",
     "sc:-3* sc:-3*"},

    // tap or hold
    {"tap gives the tap target", {tapHold("kp4", keyTarget("c"), keyTarget("d"))}, "d:kp4 t:30 u:kp4",
     "dn:c* up:c*"},
    {"holding gives the hold key", {tapHold("kp4", keyTarget("c"), keyTarget("d"))}, "d:kp4 t:300 u:kp4",
     "dn:d* up:d*"},
    {"another key makes it a hold at once", {tapHold("kp4", keyTarget("c"), keyTarget("d"))},
     "d:kp4 t:50 d:a u:a u:kp4", "dn:d* dn:a up:a up:d*"},
    {"a modifiers hold applies to other keys", {tapHold("kp3", keyTarget("b"), modsTarget(kCtrlOpt))},
     "d:kp3 t:50 d:l t:30 u:l t:50 u:kp3", "dn:l+ctrl+opt up:l+ctrl+opt"},
    {"a modifiers hold alone taps however long", {tapHold("kp3", keyTarget("b"), modsTarget(kCtrlOpt))},
     "d:kp3 t:2000 u:kp3", "dn:b* up:b*"},
    {"two tap-or-hold keys: the first becomes a hold",
     {tapHold("kp4", keyTarget("c"), keyTarget("d")), tapHold("kp3", keyTarget("b"), keyTarget("e"))},
     "d:kp4 t:50 d:kp3 t:50 u:kp4 t:50 u:kp3", "dn:d* up:d* dn:b* up:b*"},

    // double
    {"one tap of a double key replays it", {rule("a", T::double_, keyTarget("b"))}, "d:a u:a t:500",
     "dn:a* up:a*"},
    {"two taps fire the double target", {rule("a", T::double_, keyTarget("b"))}, "d:a u:a t:100 d:a u:a",
     "dn:b* up:b*"},
    {"press and double: one tap fires the press target",
     {rule("a", T::press, keyTarget("c")), rule("a", T::double_, keyTarget("b"))}, "d:a u:a t:500",
     "dn:c* up:c*"},
    {"press and double: two taps fire only the double",
     {rule("a", T::press, keyTarget("c")), rule("a", T::double_, keyTarget("b"))}, "d:a u:a t:100 d:a u:a",
     "dn:b* up:b*"},
    {"another key resolves a waiting double", {rule("a", T::double_, keyTarget("b"))}, "d:a u:a t:100 d:x u:x",
     "dn:a* up:a* dn:x up:x"},

    // simultaneous
    {"a pair fires once", {simultaneous("j", "k", keyTarget("esc"))}, "d:j t:30 d:k u:j u:k", "dn:esc* up:esc*"},
    {"a pair may start with its second key", {simultaneous("j", "k", keyTarget("esc"))}, "d:k t:30 d:j u:k u:j",
     "dn:esc* up:esc*"},
    {"a lone first key is replayed after the window", {simultaneous("j", "k", keyTarget("esc"))},
     "d:j t:100 u:j", "dn:j* up:j"},
    {"a first key released early is replayed whole", {simultaneous("j", "k", keyTarget("esc"))},
     "d:j t:20 u:j t:100", "dn:j* up:j*"},
    {"another key replays the first key before it", {simultaneous("j", "k", keyTarget("esc"))},
     "d:j t:20 d:l u:l u:j", "dn:j* dn:l up:l up:j"},
    {"the partner after the window is just a key", {simultaneous("j", "k", keyTarget("esc"))},
     "d:j t:100 d:x u:x u:j", "dn:j* dn:x up:x up:j"},

    // long press
    {"a long press fires", {longPress("a", 0.5, keyTarget("b"))}, "d:a t:600 u:a", "dn:b* up:b*"},
    {"a short press is replayed", {longPress("a", 0.5, keyTarget("b"))}, "d:a t:200 u:a", "dn:a* up:a*"},
    {"a short press fires the press rule",
     {longPress("a", 0.5, keyTarget("b")), rule("a", T::press, keyTarget("c"))}, "d:a t:200 u:a", "dn:c* up:c*"},
    {"a long press with a press rule fires the long press",
     {longPress("a", 0.5, keyTarget("b")), rule("a", T::press, keyTarget("c"))}, "d:a t:600 u:a", "dn:b* up:b*"},
    {"a long press with a double: two short taps",
     {longPress("a", 0.5, keyTarget("b")), rule("a", T::double_, keyTarget("d"))}, "d:a t:100 u:a t:100 d:a u:a",
     "dn:d* up:d*"},

    // modifier keys
    {"a lone command tap fires", {rule("lcmd", T::alone, keyTarget("esc"))}, "d:lcmd t:100 u:lcmd",
     "dn:lcmd dn:esc* up:esc* up:lcmd"},
    {"a command held a second does not", {rule("lcmd", T::alone, keyTarget("esc"))}, "d:lcmd t:1000 u:lcmd",
     "dn:lcmd up:lcmd"},
    {"a key in between spoils the lone tap", {rule("lcmd", T::alone, keyTarget("esc"))},
     "d:lcmd d:a u:a u:lcmd", "dn:lcmd dn:a+cmd up:a+cmd up:lcmd"},
    {"a click in between spoils the lone tap", {rule("lcmd", T::alone, keyTarget("esc"))},
     "d:lcmd c:left u:lcmd", "dn:lcmd cd:left cu:left up:lcmd"},
    {"another modifier spoils the lone tap", {rule("lcmd", T::alone, keyTarget("esc"))},
     "d:lcmd d:lshift u:lshift u:lcmd", "dn:lcmd dn:lshift+cmd up:lshift+cmd up:lcmd"},
    {"a double on right command needs two lone taps", {rule("rcmd", T::double_, keyTarget("esc"))},
     "d:rcmd u:rcmd t:100 d:rcmd u:rcmd", "dn:rcmd up:rcmd dn:rcmd dn:esc* up:esc* up:rcmd"},
    {"tap-or-hold on shift: holding is only shift", {tapHold("lshift", keyTarget("esc"), keyTarget("d"))},
     "d:lshift d:a u:a u:lshift", "dn:lshift dn:a+shift up:a+shift up:lshift"},
    {"tap-or-hold on shift: a lone tap fires", {tapHold("lshift", keyTarget("esc"), keyTarget("d"))},
     "d:lshift t:100 u:lshift", "dn:lshift dn:esc* up:esc* up:lshift"},
    {"tap-or-hold on shift with modifiers adds them",
     {tapHold("lshift", keyTarget("esc"), modsTarget(KeyCombo::command))}, "d:lshift d:a u:a u:lshift",
     "dn:lshift dn:a+shift+cmd up:a+shift+cmd up:lshift"},
    {"hold on a modifier key swallows it", {rule("ropt", T::hold, modsTarget(KeyCombo::control))},
     "d:ropt d:a u:a u:ropt", "dn:a+ctrl+opt up:a+ctrl+opt"},

    // layer keys
    {"a layer key tapped alone is posted", {rule("j", T::press, keyTarget("left"), SideMod::kana)},
     "d:kana u:kana", "dn:kana* up:kana*"},
    {"a layer key held with a key fires its rule", {rule("j", T::press, keyTarget("left"), SideMod::kana)},
     "d:kana d:j u:j u:kana", "dn:left* up:left*"},
    {"a layer key tapped with a press rule fires it",
     {rule("j", T::press, keyTarget("left"), SideMod::kana), rule("kana", T::press, keyTarget("esc"))},
     "d:kana u:kana", "dn:esc* up:esc*"},
    {"a layer key no rule uses is a key", {rule("j", T::press, keyTarget("left"))}, "d:kana u:kana",
     "dn:kana up:kana"},
};

class KeyTapTriggers : public ::testing::TestWithParam<Case> {};

TEST_P(KeyTapTriggers, FrontApplicationReceives) {
    Harness h;
    // Every case has at least one usable rule, so a failure here means the tap itself was not
    // created, and comparing the log would only hide that.
    ASSERT_TRUE(h.configure(GetParam().rules));
    EXPECT_EQ(h.play(GetParam().script), GetParam().expect);
    // Tells an up that has lost its down from an ordinary mismatch of tokens.
    EXPECT_TRUE(h.violations.empty());
}

// GoogleTest allows only letters, digits and underscores in these names, so "hold keeps a key
// down" becomes hold_keeps_a_key_down. The cast is needed because isalnum is undefined for a
// negative char.
INSTANTIATE_TEST_SUITE_P(Table, KeyTapTriggers, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n;
    for (char c : std::string(info.param.name)) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return n;
});

TEST(KeyTapTriggerExtras, TapIntervalIsReadEachTime) {
    Harness h;
    h.configure({rule("a", T::double_, keyTarget("b"))});
    EXPECT_EQ(h.play("d:a u:a t:300 d:a u:a"), "dn:b* up:b*");
    h.out.clear();
    // No configure follows, so the new value can only take effect if the tap reads it for each
    // wait.
    h.defaults.set("tapInterval", 0.2);
    EXPECT_EQ(h.play("d:a u:a t:300 d:a u:a"), "dn:a* up:a* dn:a* up:a*");
    h.out.clear();
    h.defaults.set("tapInterval", -1.0);   // not a usable interval: the default
    EXPECT_EQ(h.play("d:a u:a t:300 d:a u:a"), "dn:b* up:b*");
}

// A launcher combo is reason enough for a tap, even with no rules at all.
TEST(KeyTapTriggerExtras, FnLauncherKeyIsHandedOverWithItsRepeatsAndUp) {
    Harness h;
    h.fnCombos = {KeyCombo{3, KeyCombo::fn}};
    h.allCombos = h.fnCombos;
    ASSERT_TRUE(h.configure({}));
    EXPECT_TRUE(h.tap->hasTap());
    // One press gives one launch: the two repeats and the up are swallowed, since the application
    // never saw the down. fn itself passes, and so does g below, which is no launcher key.
    EXPECT_EQ(h.play("d:fn d:f r:f r:f u:f u:fn"), "dn:fn launch:f+fn up:fn");
    h.out.clear();
    EXPECT_EQ(h.play("d:fn d:g u:g u:fn"), "dn:fn dn:g+fn up:g+fn up:fn");
}

// The modifiers come from the rule on Caps Lock, not from physical keys, and still complete a
// launcher combo. a is handed over and its up swallowed, while b, which is no launcher key, goes
// on to the application with the four flags added.
TEST(KeyTapTriggerExtras, HeldModifiersMakeLauncherKeysOrAddTheirFlags) {
    Harness h;
    h.capsMapped = true;
    // Set in allCombos only, because this combo does not involve fn. It has to be in place before
    // configure, which passes it to the tap.
    h.allCombos = {KeyCombo{0, KeyCombo::hyper}};
    h.configure({rule("caps", T::hold, modsTarget(KeyCombo::hyper))});
    EXPECT_EQ(h.play("d:caps d:a u:a d:b u:b u:caps"),
              "launch:a+ctrl+opt+shift+cmd dn:b+ctrl+opt+shift+cmd up:b+ctrl+opt+shift+cmd");
}

// The rule needs left command, so a bare press matches nothing. It must not pass either, or the
// application would receive F18, a key nobody pressed.
TEST(KeyTapTriggerExtras, CapsThroughF18WithoutAMatchingRuleIsSwallowed) {
    Harness h;
    h.capsMapped = true;
    h.configure({rule("caps", T::press, keyTarget("esc"), SideMod::lcmd)});
    EXPECT_EQ(h.play("d:caps u:caps"), "");
    h.out.clear();
    // With command held the rule matches, so the silence above came from the missing modifier and
    // not from a rule that was never installed.
    EXPECT_EQ(h.play("d:lcmd d:caps u:caps u:lcmd"), "dn:lcmd dn:esc* up:esc* up:lcmd");
}

TEST(KeyTapTriggerExtras, DrawingLetsPlainKeysPass) {
    struct DrawCase {
        std::vector<RemapRule> rules;
        const char* script;
        const char* expect;
    };
    // While drawing, plain a passes in spite of its rule, and so does command with z. A
    // presentation target still fires on plain a, and the rule that needs control still applies,
    // in line with the rows of DrawKeyPass.
    const DrawCase cases[] = {
        {{rule("a", T::press, keyTarget("b"))}, "d:a u:a", "dn:a up:a"},
        {{rule("a", T::press, presentTarget())}, "d:a u:a", "ho:present.down:draw ho:present.up:draw"},
        {{rule("a", T::press, keyTarget("b"), SideMod::lctrl)}, "d:lctrl d:a u:a u:lctrl",
         "dn:lctrl dn:b* up:b* up:lctrl"},
        {{rule("z", T::press, keyTarget("b"), SideMod::lcmd)}, "d:lcmd d:z u:z u:lcmd",
         "dn:lcmd dn:z+cmd up:z+cmd up:lcmd"},
    };
    for (const auto& c : cases) {
        // Each case needs its own harness: the rule sets differ, and the log would otherwise carry
        // over from one to the next.
        Harness h;
        h.handoffs.drawing = true;
        h.configure(c.rules);
        EXPECT_EQ(h.play(c.script), c.expect) << c.script;
    }
}

// On a press rule the tool lasts as long as the key, so the x typed meanwhile falls between its
// down and its up.
TEST(KeyTapTriggerExtras, PresentationToolFollowsItsKeyOrFiresAtOnce) {
    Harness h;
    h.configure({rule("a", T::press, presentTarget())});
    EXPECT_EQ(h.play("d:a d:x u:x u:a"), "ho:present.down:draw dn:x up:x ho:present.up:draw");

    // A double has no key press of its own to follow: the second down sends the tool's down and up
    // together, before x, although a is released only after it.
    Harness d;
    d.configure({rule("a", T::double_, presentTarget())});
    EXPECT_EQ(d.play("d:a u:a t:50 d:a d:x u:x u:a"), "ho:present.down:draw ho:present.up:draw dn:x up:x");
}

} // namespace
} // namespace varnok
