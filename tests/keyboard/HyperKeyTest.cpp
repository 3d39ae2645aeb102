/*
 * Tests the choice of one key that acts as all four modifiers, which is not stored as a setting
 * but expressed as ordinary remap rules. makeRule() builds the rule for a choice, isHyper()
 * recognises such rules, apply() edits a rule list to match a choice, and current() reads the
 * choice back from the list. These have to agree with each other, so several tests feed the output
 * of one into the next. Rules are switched off and not removed, so their ids survive a change of
 * choice.
 */
#include "keyboard/HyperKey.h"

#include <gtest/gtest.h>

namespace varnok {
namespace {

// Builds a hyper rule for a given key code. With tapHold the modifiers belong in holdTarget, since
// target is what a tap sends; with other triggers they go in target.
RemapRule hyperRule(std::uint32_t code, RemapTrigger trigger = RemapTrigger::hold) {
    RemapTarget hyper = RemapTarget::make(RemapTargetKind::modifiers);
    hyper.mods = KeyCombo::hyper;
    if (trigger == RemapTrigger::tapHold) {
        RemapRule r = RemapRule::make(true, code, 0, trigger, RemapTarget::make(RemapTargetKind::key));
        r.holdTarget = hyper;
        return r;
    }
    return RemapRule::make(true, code, 0, trigger, hyper);
}

// Works on a copy that keeps its id, so the caller's rule is unchanged.
RemapRule off(RemapRule r) {
    r.enabled = false;
    return r;
}

std::vector<bool> enabledFlags(const std::vector<RemapRule>& rules) {
    std::vector<bool> out;
    for (const auto& r : rules) out.push_back(r.enabled);
    return out;
}

// A key outside the three choices, whose codes are 57, 102 and 54. It stands for a hyper rule the
// user has set up on some other key.
constexpr std::uint32_t kF13 = 105;

TEST(HyperKeyTest, MadeRules) {
    RemapRule caps = HyperKey(HyperKey::caps).makeRule();
    EXPECT_TRUE(caps.enabled);
    EXPECT_EQ(caps.fromCode, 57u);
    EXPECT_EQ(caps.requiredMods, 0u);
    EXPECT_EQ(caps.trigger, RemapTrigger::hold);
    EXPECT_EQ(caps.target.kind, RemapTargetKind::modifiers);
    // All four Carbon modifier bits: command 0x100 + shift 0x200 + option 0x800 + control 0x1000 =
    // 0x1B00.
    EXPECT_EQ(caps.target.mods, 0x1B00u);
    // A plain hold rule has its modifiers in target, so holdTarget is equal to a newly made one.
    EXPECT_EQ(caps.holdTarget, RemapTarget::make(RemapTargetKind::modifiers));
    EXPECT_EQ(caps.secondCode, 40u);
    EXPECT_EQ(caps.longPress, 0.5);
    EXPECT_EQ(caps.appScope, AppScope::all);
    EXPECT_EQ(caps.keyboardType, std::nullopt);

    RemapRule eisu = HyperKey(HyperKey::eisu).makeRule();
    EXPECT_EQ(eisu.fromCode, 102u);
    EXPECT_EQ(eisu.trigger, RemapTrigger::tapHold);
    EXPECT_EQ(eisu.target.kind, RemapTargetKind::key);
    // A tap on this key still sends the key itself; the modifiers apply when it is held.
    EXPECT_EQ(eisu.target.key, (KeyCombo{102, 0}));
    EXPECT_EQ(eisu.holdTarget.mods, KeyCombo::hyper);

    EXPECT_EQ(HyperKey(HyperKey::rightCmd).makeRule().fromCode, 54u);
    // Each call makes a new id, so two rules for the same choice are not equal.
    EXPECT_NE(caps.id, HyperKey(HyperKey::caps).makeRule().id);
    // A made rule must pass isHyper(), or apply() and current() would not find the rule that
    // belongs to the choice.
    for (HyperKey k : {HyperKey::caps, HyperKey::eisu, HyperKey::rightCmd})
        EXPECT_TRUE(HyperKey::isHyper(k.makeRule())) << k.rawValue();
}

TEST(HyperKeyTest, NamesAndCodes) {
    EXPECT_EQ(HyperKey::fromRaw("rightCmd"), HyperKey(HyperKey::rightCmd));
    EXPECT_EQ(HyperKey::fromRaw("Caps"), std::nullopt);
    EXPECT_EQ(HyperKey::key(58), std::nullopt);
    EXPECT_EQ(HyperKey::key(102), HyperKey(HyperKey::eisu));
    EXPECT_EQ(HyperKey(HyperKey::none).code(), std::nullopt);
    EXPECT_EQ(HyperKey(HyperKey::caps).label(), "caps lock");
    EXPECT_EQ(HyperKey(HyperKey::none).label(), "作らない");
    EXPECT_EQ(HyperKey::allCases()[1], HyperKey(HyperKey::eisu));
}

TEST(HyperKeyTest, WhatCountsAsAHyperRule) {
    RemapRule needsShift = hyperRule(57);
    needsShift.requiredMods = 0x2;
    RemapRule someApps = hyperRule(57);
    someApps.appScope = AppScope::only;
    RemapRule fewerMods = hyperRule(57);
    fewerMods.target.mods = KeyCombo::command;
    struct Case {
        const char* name;
        RemapRule rule;
        bool hyper;
    };
    // A hyper rule holds all four modifiers, by hold or by the hold half of tapHold, needs no
    // other modifier and applies in all applications. The enabled flag is not part of the test, so
    // a switched-off rule still counts and callers have to check the flag themselves. The key does
    // not matter either.
    const Case cases[] = {
        {"hold", hyperRule(57), true},
        {"tap or hold", hyperRule(57, RemapTrigger::tapHold), true},
        {"switched off", off(hyperRule(57)), true},
        {"other key", hyperRule(kF13), true},
        {"press", hyperRule(57, RemapTrigger::press), false},
        {"needs a modifier", needsShift, false},
        {"some applications", someApps, false},
        {"fewer modifiers", fewerMods, false},
    };
    for (const Case& c : cases) EXPECT_EQ(HyperKey::isHyper(c.rule), c.hyper) << c.name;
}

TEST(HyperKeyTest, ApplyingEisuSwitchesCapsOffAndAppends) {
    RemapRule caps = HyperKey(HyperKey::caps).makeRule();
    // The rule for caps stays first with its id and is switched off, and the new rule is added at
    // the end.
    auto rules = HyperKey::apply(HyperKey::eisu, {caps});
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0].id, caps.id);
    EXPECT_FALSE(rules[0].enabled);
    EXPECT_EQ(rules[1].fromCode, 102u);
    EXPECT_TRUE(rules[1].enabled);
    EXPECT_EQ(HyperKey::current(rules), HyperKey(HyperKey::eisu));
}

TEST(HyperKeyTest, ApplyingReusesASwitchedOffRule) {
    RemapRule caps = off(HyperKey(HyperKey::caps).makeRule());
    auto rules = HyperKey::apply(HyperKey::caps, {caps});
    ASSERT_EQ(rules.size(), 1u);
    // The same id shows that the existing rule was switched on in place and no second one was
    // made.
    EXPECT_EQ(rules[0].id, caps.id);
    EXPECT_TRUE(rules[0].enabled);
}

TEST(HyperKeyTest, NoneSwitchesOffOnlyTheChoiceKeys) {
    std::vector<RemapRule> rules{hyperRule(57), hyperRule(102, RemapTrigger::tapHold), hyperRule(54), hyperRule(kF13)};
    auto out = HyperKey::apply(HyperKey::none, rules);
    // The rules on 57, 102 and 54 go off, while the one on 105 is left alone because it is not a
    // choice key.
    EXPECT_EQ(enabledFlags(out), (std::vector<bool>{false, false, false, true}));
    // An empty result means that a hyper key is active but is none of the choices, which differs
    // from none, where no hyper rule is on. otherName() then supplies the name to show.
    EXPECT_EQ(HyperKey::current(out), std::nullopt);
    EXPECT_EQ(HyperKey::otherName(out), RemapRule::keyText(kF13));
}

TEST(HyperKeyTest, NoChoiceChangesNothing) {
    std::vector<RemapRule> rules{hyperRule(57), hyperRule(54)};
    // An empty choice leaves the list as it is, with both rules still on, whereas none would
    // switch them off. This lets a list with a hyper key elsewhere pass through unharmed.
    EXPECT_EQ(HyperKey::apply(std::nullopt, rules), rules);
}

TEST(HyperKeyTest, AKeyThatIsAlreadyHyperGetsNoSecondRule) {
    // The rule that caps makes uses hold, but an enabled tapHold rule on 57 already gives the same
    // modifiers, so nothing is added.
    RemapRule tapHold = hyperRule(57, RemapTrigger::tapHold);
    EXPECT_EQ(HyperKey::apply(HyperKey::caps, {tapHold}), std::vector<RemapRule>{tapHold});
    // Switched off, it does not count: the choice's own rule is added.
    tapHold.enabled = false;
    auto rules = HyperKey::apply(HyperKey::caps, {tapHold});
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[1].trigger, RemapTrigger::hold);
}

TEST(HyperKeyTest, RulesThatAreNotHyperAreNeverTouched) {
    // The required modifier keeps this rule from counting as hyper. It stays on and unchanged
    // although it sits on 57 and another choice is applied.
    RemapRule needsShift = hyperRule(57);
    needsShift.requiredMods = 0x2;
    auto rules = HyperKey::apply(HyperKey::rightCmd, {needsShift});
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0], needsShift);
}

TEST(HyperKeyTest, CurrentChoice) {
    struct Case {
        const char* name;
        std::vector<RemapRule> rules;
        std::optional<HyperKey> expected;
    };
    // Only enabled rules count, and list order decides: 54 before 57 gives rightCmd. A rule on
    // another key does not hide a later choice key, so 105 followed by 57 gives caps, while 105
    // alone gives an empty result.
    const Case cases[] = {
        {"empty", {}, HyperKey(HyperKey::none)},
        {"all off", {off(hyperRule(57)), off(hyperRule(54))}, HyperKey(HyperKey::none)},
        {"earliest wins", {hyperRule(54), hyperRule(57)}, HyperKey(HyperKey::rightCmd)},
        {"only elsewhere", {hyperRule(kF13)}, std::nullopt},
        {"elsewhere then caps", {hyperRule(kF13), hyperRule(57)}, HyperKey(HyperKey::caps)},
    };
    for (const Case& c : cases) EXPECT_EQ(HyperKey::current(c.rules), c.expected) << c.name;
    EXPECT_EQ(HyperKey::otherName({hyperRule(57)}), std::nullopt);
}

} // namespace
} // namespace varnok
