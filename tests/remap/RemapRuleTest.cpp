/*
 * Checks how a remap rule decides that it applies, how it is sorted into sections and features,
 * and how it is read from and written to JSON. Tables of named cases carry much of the work, so a
 * failure prints the name of its case. Rules are built by small helpers on top of RemapRule::make,
 * and the JSON tests take their expected values from make too; RuleMake checks those defaults on
 * their own, so start there when a default changes.
 */
#include "remap/RemapRule.h"

#include "RemapFixture.h"
#include "base/Json.h"

#include <gtest/gtest.h>

namespace varnok {
namespace {

using remaptest::keyTarget;
using remaptest::modsTarget;
using remaptest::rule;

// Turns on side-blind matching for a rule, which also makes the match exact, as the cases below
// show.
RemapRule eitherSide(RemapRule r) {
    r.anySide = true;
    return r;
}

// Without anySide the required bits only have to be among the held ones, so left command still
// matches with shift added. With anySide the bits fold into groups and the groups must be equal:
// required left command matches held right command, but command plus shift brings a second group
// and fails.
TEST(RuleMatching, Modifiers) {
    const struct {
        const char* name;
        RemapRule rule;
        std::uint64_t held;
        // The code is part of the match because the fn flag is ignored on arrow keys. That works
        // both ways: fn held on key 124 does not disturb a rule without fn, and a side-blind rule
        // that requires fn cannot match there.
        std::int64_t code;
        bool matches;
    } cases[] = {
        {"extra held modifiers do not prevent a match", rule(40, SideMod::lcmd), SideMod::lcmd | SideMod::lshift, 40, true},
        {"a required side must be held", rule(40, SideMod::lcmd), SideMod::rcmd, 40, false},
        {"nothing required matches whatever is held", rule(40, 0), SideMod::all | SideMod::kana, 40, true},
        {"layer bit required and held", rule(40, SideMod::kana), SideMod::kana, 40, true},
        {"layer bit required, not held", rule(40, SideMod::kana), SideMod::eisu, 40, false},
        {"either side: other side matches", eitherSide(rule(40, SideMod::lcmd)), SideMod::rcmd, 40, true},
        {"either side: an extra group prevents it", eitherSide(rule(40, SideMod::lcmd)), SideMod::lcmd | SideMod::lshift, 40, false},
        {"either side, nothing required, nothing held", eitherSide(rule(40, 0)), 0, 40, true},
        {"either side, nothing required, shift held", eitherSide(rule(40, 0)), SideMod::rshift, 40, false},
        {"either side, nothing required, fn held", eitherSide(rule(0, 0)), SideMod::fn, 0, false},
        {"either side: fn on an arrow says nothing", eitherSide(rule(124, 0)), SideMod::fn, 124, true},
        {"either side: required fn is not seen on an arrow", eitherSide(rule(124, SideMod::fn)), SideMod::fn, 124, false},
        {"either side: fn required and held", eitherSide(rule(0, SideMod::fn)), SideMod::fn, 0, true},
        {"either side: layers take no part", eitherSide(rule(40, SideMod::kana | SideMod::lctrl)), SideMod::rctrl, 40, true},
        {"either side: both control keys", eitherSide(rule(40, SideMod::lctrl)), SideMod::lctrl | SideMod::rctrl, 40, true},
        {"either side: all four groups", eitherSide(rule(40, 0x2B)), 0x2000 | 0x4 | 0x40 | 0x10, 40, true},
    };
    // In the last case 0x2B is left control 0x1, left shift 0x2, left command 0x8 and left option
    // 0x20, and the held value has the right-hand bit of each group. The rule matches although the
    // two values share no bit.
    for (const auto& c : cases) EXPECT_EQ(c.rule.modsMatch(c.held, c.code), c.matches) << c.name;
}

// Reduces raw event flags to the bits that rules compare. macOS sets the fn flag on arrow keys by
// itself, so there it says nothing about the fn key being held.
TEST(RuleMatching, HeldFlags) {
    const struct {
        std::uint64_t flags;
        std::int64_t code;
        std::uint64_t held;
    } cases[] = {
        {0x100108, 40, 0x8},                      // generic command flag dropped, left command kept
        {0x800000 | 0x20002, 0, 0x800002},        // fn kept on an ordinary key
        {0x800000 | 0x20002, 123, 0x2},           // but not on an arrow
        {0x10000 | 0x2000, 40, 0x2000},           // caps lock is not a modifier here
        {SideMod::kana | 0x1, 40, 0x1},           // layer bits never come from flags
    };
    // In the first case 0x100108 consists of 0x100000, 0x100 and 0x8, and only 0x8, the left
    // command key, is left over.
    for (const auto& c : cases) EXPECT_EQ(SideMod::held(c.flags, c.code), c.held) << c.flags << " on " << c.code;
}

// Two conditions have to hold together: the application scope and the keyboard type. A keyboard
// that differs rules the rule out even when the application matches.
TEST(RuleMatching, ApplicationAndKeyboard) {
    // Leaving out the keyboard gives a rule that works on whatever keyboard the event came from.
    auto scoped = [](AppScope scope, std::vector<std::string> apps, std::optional<std::int64_t> keyboard = std::nullopt) {
        auto r = rule(40, 0);
        r.appScope = scope;
        r.apps = std::move(apps);
        r.keyboardType = keyboard;
        return r;
    };
    const std::vector<std::string> safari{"com.apple.Safari"};
    const struct {
        const char* name;
        RemapRule rule;
        // Empty when no application is in front. An "only" rule with applications then fails,
        // since nothing matches its list, and an "except" rule passes for the same reason.
        std::optional<std::string_view> front;
        std::int64_t keyboard;
        bool applies;
    } cases[] = {
        {"all", scoped(AppScope::all, safari), "com.other", 40, true},
        {"only, in front", scoped(AppScope::only, safari), "com.apple.Safari", 40, true},
        {"only, another in front", scoped(AppScope::only, safari), "com.other", 40, false},
        {"only, case matters", scoped(AppScope::only, safari), "com.apple.safari", 40, false},
        {"only, no front application", scoped(AppScope::only, safari), std::nullopt, 40, false},
        {"except, in front", scoped(AppScope::except, safari), "com.apple.Safari", 40, false},
        {"except, another in front", scoped(AppScope::except, safari), "com.other", 40, true},
        {"except, no front application", scoped(AppScope::except, safari), std::nullopt, 40, true},
        {"only without applications restricts nothing", scoped(AppScope::only, {}), std::nullopt, 40, true},
        {"same keyboard", scoped(AppScope::all, {}, 40), "x", 40, true},
        {"other keyboard, whatever the scope", scoped(AppScope::all, {}, 40), "x", 41, false},
        {"other keyboard beats a matching app", scoped(AppScope::only, safari, 40), "com.apple.Safari", 41, false},
    };
    // An "only" rule with an empty list counts as unrestricted. Code that takes applications out
    // of a rule has to mind this, or a rule for one application would suddenly apply to all of
    // them.
    for (const auto& c : cases) EXPECT_EQ(c.rule.applies(c.front, c.keyboard), c.applies) << c.name;
}

TEST(RuleValidity, Cases) {
    // The hold target is checked only for this trigger. With no modifiers in it the rule is
    // invalid, while the same empty target on a plain hold rule does no harm.
    auto tapHold = [](RemapTarget hold) {
        auto r = rule(57, 0, RemapTrigger::tapHold);
        r.holdTarget = std::move(hold);
        return r;
    };
    // A simultaneous press needs two different keys that are both set: 38 with 40 is valid, 40
    // with 40 is not.
    auto simultaneous = [](std::uint32_t first, std::uint32_t second) {
        auto r = rule(first, 0, RemapTrigger::simultaneous);
        r.secondCode = second;
        return r;
    };
    const struct {
        const char* name;
        RemapRule rule;
        bool valid;
    } cases[] = {
        {"press", rule(40, 0), true},
        {"no source key", rule(RemapRule::unsetCode, 0), false},
        {"invalid target", rule(40, 0, RemapTrigger::press, keyTarget(0xFFFFFFFF)), false},
        {"simultaneous J and K", simultaneous(38, 40), true},
        {"simultaneous with itself", simultaneous(40, 40), false},
        {"simultaneous without its second key", simultaneous(38, RemapRule::unsetCode), false},
        {"tapHold with modifiers", tapHold(modsTarget(0x1B00)), true},
        {"tapHold with no modifiers held", tapHold(modsTarget(0)), false},
        {"hold ignores the hold target", [] { auto r = rule(57, 0, RemapTrigger::hold); r.holdTarget = modsTarget(0); return r; }(), true},
    };
    for (const auto& c : cases) EXPECT_EQ(c.rule.isValid(), c.valid) << c.name;
}

// A rule is a swap when it sends only keys or modifiers; anything else makes it a shortcut. For
// tapHold both targets count, so a key on tap with text on hold is a shortcut. For the other
// triggers tested the hold target is left out of the decision, whatever it contains.
TEST(RuleSections, SwapAndPanes) {
    auto tapHold = [](RemapTarget tap, RemapTarget hold) {
        auto r = rule(57, 0, RemapTrigger::tapHold, std::move(tap));
        r.holdTarget = std::move(hold);
        return r;
    };
    // Designated initialisers leave the members not named here at their own defaults.
    const auto text = RemapTarget{.kind = RemapTargetKind::text, .text = "x"};
    const auto window = RemapTarget::make(RemapTargetKind::window);
    const auto clipboard = RemapTarget::make(RemapTargetKind::clipboard);
    const struct {
        const char* name;
        RemapRule rule;
        RemapSection section;
        // True for window and clipboard keys with an ordinary trigger, whose feature is then that
        // of the pane. The same window target under tapHold goes back to the remap feature,
        // because the rule also carries a hold action.
        bool ownedByPane;
        Feature feature;
    } cases[] = {
        {"key", rule(57, 0), RemapSection::swap, false, Feature::swap},
        {"modifiers", rule(57, 0, RemapTrigger::hold, modsTarget(0x100)), RemapSection::swap, false, Feature::swap},
        {"tapHold key and modifiers", tapHold(keyTarget(53), modsTarget(0x100)), RemapSection::swap, false, Feature::swap},
        {"tapHold with a text hold", tapHold(keyTarget(53), text), RemapSection::shortcut, false, Feature::remap},
        {"hold ignores a text hold target", [&] { auto r = rule(57, 0); r.holdTarget = text; return r; }(), RemapSection::swap, false, Feature::swap},
        {"text", rule(57, 0, RemapTrigger::press, text), RemapSection::shortcut, false, Feature::remap},
        {"window key", rule(57, 0, RemapTrigger::press, window), RemapSection::shortcut, true, Feature::window},
        {"clipboard key", rule(57, 0, RemapTrigger::double_, clipboard), RemapSection::shortcut, true, Feature::clipboard},
        {"tapHold window belongs to remap", tapHold(window, modsTarget(0x100)), RemapSection::shortcut, false, Feature::remap},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.rule.section(), c.section);
        // isSwap() and section() have to agree for each case, as both describe the same split.
        EXPECT_EQ(c.rule.isSwap(), c.section == RemapSection::swap);
        EXPECT_EQ(c.rule.ownedByPane(), c.ownedByPane);
        EXPECT_EQ(c.rule.feature(), c.feature);
    }
}

TEST(RuleSections, AllowedKinds) {
    for (auto kind : RemapSections::allKinds) {
        // The two sections divide the kinds without overlap: a kind allowed in one is refused in
        // the other, so no kind is left without a section.
        const bool swap = kind == RemapTargetKind::key || kind == RemapTargetKind::modifiers;
        EXPECT_EQ(RemapSections::allows(RemapSection::swap, kind), swap) << caseName(kind);
        EXPECT_EQ(RemapSections::allows(RemapSection::shortcut, kind), !swap) << caseName(kind);
    }
    // A new target kind fails here first, as a reminder to decide which section it belongs to.
    EXPECT_EQ(RemapSections::allKinds.size(), 18u);
}

// The triggers on offer depend on the source key. Pressing alone is for modifiers; simultaneous
// and long press are for other keys.
TEST(RuleTriggers, OfferedBySourceKey) {
    const std::vector<RemapTrigger> forModifier{RemapTrigger::press, RemapTrigger::alone, RemapTrigger::hold,
                                                RemapTrigger::tapHold, RemapTrigger::double_};
    const std::vector<RemapTrigger> forKey{RemapTrigger::press,   RemapTrigger::hold,         RemapTrigger::tapHold,
                                           RemapTrigger::double_, RemapTrigger::simultaneous, RemapTrigger::longPress};
    const struct {
        std::uint32_t code;
        bool modifier;
    } cases[] = {{55, true}, {54, true}, {62, true}, {63, true}, {179, true}, {57, false}, {104, false}, {102, false}, {40, false}};
    // Caps Lock (57) and the Japanese Eisu and Kana keys (102 and 104) count as ordinary keys
    // here, so they are offered the second list.
    for (const auto& c : cases) {
        const auto r = rule(c.code, 0);
        EXPECT_EQ(r.fromIsModifier(), c.modifier) << c.code;
        const auto offered = r.triggers();
        // Copied into a vector so that the comparison covers the order as well as the contents.
        EXPECT_EQ(std::vector<RemapTrigger>(offered.begin(), offered.end()), c.modifier ? forModifier : forKey) << c.code;
    }
}

// The names are the strings stored in JSON, so changing one makes rules saved with it unreadable.
// The labels and hints are only shown.
TEST(RuleTriggers, LabelsHintsAndNames) {
    const struct {
        RemapTrigger trigger;
        const char* name;
        const char* label;
        const char* hint;
    } cases[] = {
        {RemapTrigger::press, "press", "押す", "押した瞬間"},
        {RemapTrigger::alone, "alone", "単独で押す", "ほかのキーと一緒でないとき"},
        {RemapTrigger::hold, "hold", "押している間", "押したままにする"},
        {RemapTrigger::tapHold, "tapHold", "短く押す／押し続ける", "2つに分ける"},
        {RemapTrigger::double_, "double", "2回押す", "素早く2回"},
        {RemapTrigger::simultaneous, "simultaneous", "同時押し", "2つのキーを一緒に"},
        {RemapTrigger::longPress, "longPress", "長押し", "決めた秒数"},
    };
    // ASSERT rather than EXPECT, because the loop indexes both lists and would run past the
    // shorter one if the counts differed.
    ASSERT_EQ(std::size(cases), allCases<RemapTrigger>().size());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(allCases<RemapTrigger>()[i], cases[i].trigger);
        EXPECT_EQ(caseName(cases[i].trigger), cases[i].name);
        EXPECT_EQ(label(cases[i].trigger), cases[i].label);
        EXPECT_EQ(hint(cases[i].trigger), cases[i].hint);
    }
    EXPECT_EQ(label(AppScope::all), "すべてのアプリ");
    EXPECT_EQ(label(AppScope::only), "指定したアプリだけ");
    EXPECT_EQ(label(AppScope::except), "指定したアプリ以外");
}

// Gives the Carbon combination of a plain press rule, or nothing when the rule needs more than
// Carbon can express: fn, a layer bit or a trigger other than press.
TEST(RulePlainCombo, Cases) {
    const struct {
        const char* name;
        RemapRule rule;
        std::optional<KeyCombo> combo;
    } cases[] = {
        {"right option and left shift", rule(0, 0x42), KeyCombo{0, 0xA00}},
        {"no modifiers", rule(40, 0), KeyCombo{40, 0}},
        {"both controls and right command", rule(40, 0x2001 | 0x10), KeyCombo{40, 0x1100}},
        {"fn", rule(40, SideMod::fn), std::nullopt},
        {"kana", rule(40, SideMod::kana), std::nullopt},
        {"eisu", rule(40, SideMod::eisu), std::nullopt},
        {"not a press", rule(40, 0, RemapTrigger::double_), std::nullopt},
    };
    // In the first case 0x42 is right option 0x40 and left shift 0x2, which become 0x800 and
    // 0x200, together 0xA00. Both control keys fold into the single bit 0x1000.
    for (const auto& c : cases) EXPECT_EQ(c.rule.plainCombo(), c.combo) << c.name;
}

TEST(RuleRemoving, DropsTheAppFromOnlyRules) {
    auto scoped = [](AppScope scope, std::vector<std::string> apps) {
        auto r = rule(40, 0);
        r.appScope = scope;
        r.apps = std::move(apps);
        // A name for the application that is removed, to see that the name table survives the
        // removal.
        r.appNames = {{"com.a", "A"}};
        return r;
    };
    const auto onlyA = scoped(AppScope::only, {"com.a"});
    // The application is listed twice, and both entries have to go.
    const auto onlyAB = scoped(AppScope::only, {"com.a", "com.b", "com.a"});
    const auto onlyB = scoped(AppScope::only, {"com.b"});
    const auto exceptA = scoped(AppScope::except, {"com.a"});
    const auto allA = scoped(AppScope::all, {"com.a"});

    const auto out = RemapRule::removing("com.a", {onlyA, onlyAB, onlyB, exceptA, allA});
    // Only the first rule is dropped. Its list would become empty, and an "only" rule without
    // applications restricts nothing, so keeping it would spread it to every application. The
    // "except" and "all" rules keep their lists, even though they name the application.
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].id, onlyAB.id);
    // Both copies of com.a are gone, and com.b keeps the rule alive.
    EXPECT_EQ(out[0].apps, std::vector<std::string>{"com.b"});
    EXPECT_EQ(out[0].appNames, onlyAB.appNames);
    EXPECT_EQ(out[1], onlyB);
    EXPECT_EQ(out[2], exceptA);
    EXPECT_EQ(out[3], allA);
}

// These defaults are also what a JSON rule gets for a field that is absent, so a change here
// changes how stored rules are read.
TEST(RuleMake, DefaultsOfTheRemainingFields) {
    const auto r = RemapRule::make(false, 57, 0x2, RemapTrigger::press);
    EXPECT_FALSE(r.enabled);
    EXPECT_EQ(r.target, RemapTarget::make(RemapTargetKind::key));
    EXPECT_EQ(r.holdTarget, RemapTarget::make(RemapTargetKind::modifiers));
    EXPECT_EQ(r.secondCode, 40u);
    EXPECT_EQ(r.longPress, 0.5);
    EXPECT_EQ(r.appScope, AppScope::all);
    EXPECT_TRUE(r.apps.empty());
    EXPECT_FALSE(r.keyboardType);
    EXPECT_FALSE(r.anySide);
    EXPECT_FALSE(r.kmMacroUID);
    EXPECT_TRUE(r.appNames.empty());
    // Equal arguments still give two ids, because each call to make draws a new one.
    EXPECT_NE(r.id, RemapRule::make(false, 57, 0x2, RemapTrigger::press).id);
}

// --- JSON ---------------------------------------------------------------------------------------

RemapRule decoded(const char* json) { return decodeJson<RemapRule>(json); }

// The fields of a rule without its id, which a missing "id" makes new.
RemapRule withID(RemapRule r, const Uuid& id) {
    r.id = id;
    return r;
}

// An absent field and an explicit null mean the same: the default. Only fromCode has none and must
// be present.
TEST(RuleJson, ReadingFillsDefaults) {
    const auto onlyCaps = decoded(R"({"fromCode":57})");
    EXPECT_FALSE(onlyCaps.id.isNil());
    // The decoded id is copied into the expected rule, so one comparison can cover the remaining
    // fields.
    EXPECT_EQ(onlyCaps, withID(RemapRule::make(true, 57, 0, RemapTrigger::press), onlyCaps.id));
    EXPECT_EQ(onlyCaps.target.key, (KeyCombo{53, 0}));

    const auto nulls = decoded(R"({"fromCode":57,"id":null,"enabled":null,"requiredMods":null,"trigger":null,
        "target":null,"holdTarget":null,"secondCode":null,"longPress":null,"appScope":null,"apps":null,
        "keyboardType":null,"anySide":null,"kmMacroUID":null,"appNames":null})");
    EXPECT_EQ(nulls, withID(RemapRule::make(true, 57, 0, RemapTrigger::press), nulls.id));

    // Reading the same text twice gives two ids when the text has none, so such rules cannot be
    // matched by id across reads.
    EXPECT_NE(decoded(R"({"fromCode":57})").id, decoded(R"({"fromCode":57})").id);
    // Lower-case ids are accepted, and written in upper case.
    EXPECT_EQ(decoded(R"({"fromCode":1,"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f"})").id.string(),
              "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
}

TEST(RuleJson, ReadingEveryField) {
    const auto r = decoded(R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","enabled":false,"fromCode":38,
        "requiredMods":1099511627784,"trigger":"simultaneous","target":{"kind":"text","text":"hi"},
        "holdTarget":{"kind":"none"},"secondCode":40,"longPress":1.25,"appScope":"except",
        "apps":["com.a"],"keyboardType":-3,"anySide":true,"kmMacroUID":"KM-1","appNames":{"com.a":"A"}})");
    // The number 1099511627784 in the text is 2^40 plus 8, the kana layer bit and left command.
    // The value is above 32 bits, so it would be cut off if requiredMods were read as a narrower
    // integer. secondCode is not set below because the 40 in the text equals the default.
    RemapRule expected = RemapRule::make(false, 38, SideMod::kana | SideMod::lcmd, RemapTrigger::simultaneous,
                                         RemapTarget{.kind = RemapTargetKind::text, .text = "hi"});
    expected.id = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    expected.holdTarget = RemapTarget::make(RemapTargetKind::none);
    expected.longPress = 1.25;
    expected.appScope = AppScope::except;
    expected.apps = {"com.a"};
    expected.keyboardType = -3;
    expected.anySide = true;
    expected.kmMacroUID = "KM-1";
    expected.appNames = {{"com.a", "A"}};
    EXPECT_EQ(r, expected);
}

// Rules may carry the target's fields directly, as kind, toButton, toKey and toMods, instead of in
// a target object. Without any of them the target is key 53, Escape. When both forms are present,
// the object wins.
TEST(RuleJson, OlderFlatForm) {
    const struct {
        const char* name;
        const char* json;
        RemapTarget target;
    } cases[] = {
        {"click of the back button", R"({"fromCode":0,"kind":"click","toButton":"back"})",
         RemapTarget{.kind = RemapTargetKind::click, .button = ClickButton::back}},
        {"a key without kind", R"({"fromCode":0,"toKey":{"keyCode":11,"modifiers":256}})", keyTarget(11, 0x100)},
        {"modifiers", R"({"fromCode":57,"kind":"modifiers","toMods":6912})", modsTarget(0x1B00)},
        {"nothing: Escape", R"({"fromCode":57})", keyTarget(53)},
        {"a target object wins over flat keys", R"({"fromCode":0,"kind":"click","target":{"kind":"none"}})",
         RemapTarget::make(RemapTargetKind::none)},
    };
    // 6912 in the modifiers case is 0x1B00 in decimal, and 256 is 0x100.
    for (const auto& c : cases) EXPECT_EQ(decoded(c.json).target, c.target) << c.name;
}

// A value of the wrong type, out of range or with an unknown name fails the whole rule instead of
// falling back to a default. Null is the exception, since it reads as absent; for fromCode that is
// an error too.
TEST(RuleJson, FailuresFailTheRule) {
    const struct {
        const char* name;
        const char* json;
    } cases[] = {
        {"no fromCode", R"({"trigger":"press"})"},
        {"fromCode null", R"({"fromCode":null})"},
        {"unknown trigger", R"({"fromCode":57,"trigger":"tap"})"},
        {"unknown scope", R"({"fromCode":57,"appScope":"some"})"},
        {"bad id", R"({"fromCode":57,"id":"E621E1F8"})"},
        {"fromCode as text", R"({"fromCode":"57"})"},
        {"fromCode beyond 32 bits", R"({"fromCode":4294967296})"},
        {"fromCode negative", R"({"fromCode":-1})"},
        {"fromCode fractional", R"({"fromCode":1.5})"},
        {"requiredMods negative", R"({"fromCode":57,"requiredMods":-2})"},
        {"enabled as number", R"({"fromCode":57,"enabled":1})"},
        {"longPress as text", R"({"fromCode":57,"longPress":"0.5"})"},
        {"apps as text", R"({"fromCode":57,"apps":"com.a"})"},
        {"apps of numbers", R"({"fromCode":57,"apps":[1]})"},
        {"appNames as array", R"({"fromCode":57,"appNames":["A"]})"},
        {"appNames of numbers", R"({"fromCode":57,"appNames":{"com.a":1}})"},
        {"keyboardType fractional", R"({"fromCode":57,"keyboardType":40.5})"},
        {"kmMacroUID as number", R"({"fromCode":57,"kmMacroUID":7})"},
        {"target as text", R"({"fromCode":57,"target":"key"})"},
        {"unknown target kind", R"({"fromCode":57,"target":{"kind":"teleport"}})"},
        {"unknown hold target button", R"({"fromCode":57,"holdTarget":{"button":"sixth"}})"},
        {"unknown flat kind", R"({"fromCode":57,"kind":"teleport"})"},
        {"unknown flat button", R"({"fromCode":57,"toButton":"sixth"})"},
        {"flat key without modifiers", R"({"fromCode":57,"toKey":{"keyCode":1}})"},
        {"flat mods as text", R"({"fromCode":57,"toMods":"256"})"},
        {"not an object", R"(57)"},
        // Numbers a double holds but no integer field does, and numbers no double holds at all.
        {"fromCode far past any integer", R"({"fromCode":1e60})"},
        {"fromCode of thirty digits", R"({"fromCode":123456789012345678901234567890})"},
        {"keyboardType at 2^63", R"({"fromCode":57,"keyboardType":9223372036854775808.0})"},
        {"requiredMods past 2^64", R"({"fromCode":57,"requiredMods":18446744073709551616.0})"},
        {"longPress past a double", R"({"fromCode":57,"longPress":1e400})"},
        {"fromCode past a double", R"({"fromCode":-1e400})"},
    };
    // Each case must end in JsonError. A different exception type, for example from a number
    // conversion, would also fail the test.
    for (const auto& c : cases) EXPECT_THROW(decoded(c.json), JsonError) << c.name;
    try {
        decodeRulesDocument(std::string_view(R"([{"fromCode":57},{"fromCode":1e60}])"));
        // FAIL returns from the test, so this is reached only when the document was accepted.
        FAIL() << "decoded";
    } catch (const JsonError& e) {
        // The path names the element by its index from zero and then the field, so the second rule
        // of the list is [1].
        EXPECT_EQ(e.path(), "[1].fromCode");
    }
    // The edges that still fit.
    EXPECT_EQ(decoded(R"({"fromCode":57,"keyboardType":-9223372036854775808.0})").keyboardType, INT64_MIN);
    // This is 2^32 - 1, the largest value of the 32-bit field. A whole number written with a
    // decimal part of zero is accepted.
    EXPECT_EQ(decoded(R"({"fromCode":4294967295.0})").fromCode, 4294967295u);
}

// There is no partial result: the first rule is good, but the second makes the whole read throw,
// and the caller gets no list.
TEST(RuleJson, OneBadRuleFailsTheDocument) {
    try {
        decodeRulesDocument(std::string_view(R"([{"fromCode":57},{"fromCode":40,"trigger":"tap"}])"));
        FAIL() << "decoded";
    } catch (const JsonError& e) {
        EXPECT_EQ(e.path(), "[1].trigger");
    }
    // The top level must be an array, so a single rule object is refused, as are a trailing comma
    // and a null element. An empty array is a valid document without rules.
    EXPECT_THROW(decodeRulesDocument(std::string_view(R"({"fromCode":57})")), JsonError);
    EXPECT_THROW(decodeRulesDocument(std::string_view(R"([{"fromCode":57},])")), JsonError);
    EXPECT_THROW(decodeRulesDocument(std::string_view(R"([null])")), JsonError);
    EXPECT_TRUE(decodeRulesDocument(std::string_view("[]")).empty());
}

TEST(RuleJson, WritingKeys) {
    auto keysOf = [](const Json& j) {
        std::vector<std::string> keys;
        for (const auto& [key, value] : j.items()) keys.push_back(key);
        return keys;
    };
    // In alphabetical order by byte value, which is how the written object lists its keys;
    // capitals sort before small letters, so appScope comes before apps.
    const std::vector<std::string> always{"anySide", "appNames", "appScope", "apps", "enabled", "fromCode",
                                          "holdTarget", "id", "longPress", "requiredMods", "secondCode", "target",
                                          "trigger"};
    // Read from the flat form but written with a target object, so saving a rule converts it.
    const Json plain = writeJson(decoded(R"({"fromCode":0,"kind":"click","toButton":"back"})"));
    EXPECT_EQ(keysOf(plain), always);
    EXPECT_EQ(plain["target"]["kind"], "click");
    EXPECT_EQ(plain["target"]["button"], "back");
    EXPECT_EQ(plain["appNames"], Json::object());
    EXPECT_EQ(plain["trigger"], "press");

    auto full = rule(40, 0, RemapTrigger::double_);
    full.keyboardType = 42;
    full.kmMacroUID = "KM";
    const Json written = writeJson(full);
    auto withOptionals = always;
    // keyboardType and kmMacroUID are written only when set. Both sort between id, at index 7, and
    // longPress, so they go in at 8 and 9; the second index already counts the first insertion.
    withOptionals.insert(withOptionals.begin() + 8, "keyboardType");
    withOptionals.insert(withOptionals.begin() + 9, "kmMacroUID");
    EXPECT_EQ(keysOf(written), withOptionals);
    EXPECT_EQ(written["trigger"], "double");
    EXPECT_EQ(written["id"], full.id.string());
}

// Writes and reads back rules that must come out equal. A field that is lost on either side would
// return as its default, so the values below are picked to differ from the defaults, such as 0
// instead of 40 for secondCode.
TEST(RuleJson, RoundTripKeepsEveryField) {
    auto full = rule(38, SideMod::eisu | SideMod::rshift | SideMod::fn, RemapTrigger::tapHold,
                     RemapTarget{.kind = RemapTargetKind::macro, .macro = Uuid::random()});
    full.enabled = false;
    full.holdTarget = modsTarget(0x1B00);
    full.secondCode = 0;
    full.longPress = 2.75;
    full.appScope = AppScope::only;
    full.apps = {"com.a", "com.b"};
    full.keyboardType = 202;
    full.anySide = true;
    full.kmMacroUID = "KM-UID";
    full.appNames = {{"com.a", "エー"}, {"com.b", "B"}};
    // A rule full of set fields, a plain one without the optional fields, and the last built-in
    // default. Calling back() relies on defaults({}) giving at least one rule.
    const std::vector<RemapRule> rules{full, rule(57, 0), RemapRule::defaults({}).back()};

    const Json document = encodeRulesDocument(rules);
    // Once from the document in memory and once through its printed text, which also covers the
    // escaping of the Japanese name and the printing of numbers such as 2.75.
    EXPECT_EQ(decodeRulesDocument(document), rules);
    EXPECT_EQ(decodeRulesDocument(std::string_view(prettyJson(document))), rules);
}

} // namespace
} // namespace varnok
