/*
 * Builds a fixed list of remap rules and derives from it the key codes whose outcome takes time.
 * Small helpers make the targets and rules; rules() then sets further fields through r.back(), so
 * each such line belongs to the push just above it and has to move with it. delayedCodes() works
 * from the same list, so a rule added there is taken into account without a second table.
 */
#include "selftest/Fixture.h"

#include "platform/BundleInfo.h"

namespace varnok::SelfTest {

namespace {

using Kind = RemapTargetKind;
using T = RemapTrigger;

constexpr std::uint32_t ctrlOpt = KeyCombo::control | KeyCombo::option;

RemapTarget key(std::uint32_t code) {
    RemapTarget t = RemapTarget::make(Kind::key);
    t.key = KeyCombo{code, 0};
    return t;
}

RemapTarget mods(std::uint32_t m) {
    RemapTarget t = RemapTarget::make(Kind::modifiers);
    t.mods = m;
    return t;
}

RemapTarget of(Kind kind) { return RemapTarget::make(kind); }

RemapRule rule(std::uint32_t from, std::uint64_t required, T trigger, RemapTarget target) {
    return RemapRule::make(true, from, required, trigger, std::move(target));
}

} // namespace

std::vector<RemapRule> rules() {
    const std::string own(platform::kOwnBundleID);
    std::vector<RemapRule> r;
    r.push_back(rule(83, 0, T::press, key(0)));
    r.push_back(rule(84, 0, T::hold, mods(ctrlOpt)));
    // A tapHold rule has two targets: the one passed in for the tap and holdTarget for the hold.
    // Key 85 pairs key 11 with control and option, key 86 pairs key 8 with key 2.
    r.push_back(rule(85, 0, T::tapHold, key(11)));
    r.back().holdTarget = mods(ctrlOpt);
    r.push_back(rule(86, 0, T::tapHold, key(8)));
    r.back().holdTarget = key(2);
    r.push_back(rule(87, 0, T::double_, key(14)));
    r.push_back(rule(32, 0, T::simultaneous, key(3)));
    // Keys 32 and 34 form the pair; the second is held apart from fromCode, so delayedCodes() has
    // to add it separately.
    r.back().secondCode = 34;
    r.push_back(rule(88, 0, T::longPress, key(5)));
    r.back().longPress = 0.5;
    RemapTarget seq = of(Kind::sequence);
    seq.keys = {KeyCombo{4, 0}, KeyCombo{34, 0}};
    r.push_back(rule(89, 0, T::press, seq));
    RemapTarget text = of(Kind::text);
    // Kana, a line break and ASCII in one text, so a single rule covers all three.
    text.text = "テスト\nok";
    r.push_back(rule(91, 0, T::press, text));
    r.push_back(rule(92, 0, T::press, of(Kind::none)));
    RemapTarget click = of(Kind::click);
    click.button = ClickButton::left;
    r.push_back(rule(82, 0, T::press, click));
    RemapTarget scroll = of(Kind::scroll);
    scroll.direction = Direction::down;
    scroll.amount = 3;
    r.push_back(rule(69, 0, T::press, scroll));
    RemapTarget move = of(Kind::move);
    move.direction = Direction::right;
    move.amount = 20;
    r.push_back(rule(78, 0, T::press, move));
    // This rule and the next two differ in scope: 67 is for Safari only, 75 for this program only,
    // 81 for all but this program. With this program in front, just 75 is in scope.
    r.push_back(rule(67, 0, T::press, key(7)));
    r.back().appScope = AppScope::only;
    r.back().apps = {"com.apple.Safari"};
    r.push_back(rule(75, 0, T::press, key(7)));
    r.back().appScope = AppScope::only;
    r.back().apps = {own};
    r.push_back(rule(81, 0, T::press, key(7)));
    r.back().appScope = AppScope::except;
    r.back().apps = {own};
    r.push_back(rule(71, 0, T::press, key(16)));
    // Tied to one keyboard type; the keyboardType argument of KeyInput's methods lets a case post
    // key 71 with or without it.
    r.back().keyboardType = 99;
    r.push_back(rule(76, SideMod::lshift, T::press, key(31)));
    r.push_back(rule(61, 0, T::alone, key(45)));
    r.push_back(rule(62, 0, T::double_, key(46)));
    r.push_back(rule(60, 0, T::tapHold, key(35)));
    r.back().holdTarget = mods(ctrlOpt);
    r.push_back(rule(38, SideMod::fn, T::press, key(12)));
    r.push_back(rule(63, 0, T::alone, key(6)));
    r.push_back(rule(125, SideMod::fn, T::press, key(7)));
    // The second rule for key 61: alone gives key 45 above, double gives key 40 here.
    r.push_back(rule(61, 0, T::double_, key(40)));
    // Key 17 carries three rules told apart by trigger: press gives key 1, double key 13, long
    // press key 9. Key 16 below has double and long press but no press rule.
    r.push_back(rule(17, 0, T::press, key(1)));
    r.push_back(rule(17, 0, T::double_, key(13)));
    r.push_back(rule(17, 0, T::longPress, key(9)));
    r.back().longPress = 0.5;
    r.push_back(rule(16, 0, T::double_, key(11)));
    r.push_back(rule(16, 0, T::longPress, key(8)));
    r.back().longPress = 0.5;
    r.push_back(rule(38, SideMod::eisu, T::press, key(37)));
    r.push_back(rule(102, 0, T::double_, key(4)));
    RemapTarget steps = of(Kind::steps);
    // The second step sends key 83, the source of the list's first rule, so the result shows
    // whether sent keys go through the rules again.
    steps.steps = {AfterStep::make(AfterStep::Kind::key, KeyCombo{4, 0}),
                   AfterStep::make(AfterStep::Kind::key, KeyCombo{83, 0}),
                   AfterStep::make(AfterStep::Kind::text, std::nullopt, "あ")};
    r.push_back(rule(65, 0, T::press, steps));
    r.push_back(rule(5, SideMod::lopt, T::press, key(15)));
    r.back().anySide = true;
    r.push_back(rule(44, SideMod::lctrl | SideMod::lopt, T::press, key(13)));
    r.back().anySide = true;
    return r;
}

// Filled on the first call and kept for the rest of the run; it holds only key codes, so the new
// ids rules() makes on each call do not matter.
const std::set<std::int64_t>& delayedCodes() {
    static const std::set<std::int64_t> codes = [] {
        std::set<std::int64_t> out;
        for (const RemapRule& r : rules()) {
            // One delayed trigger is enough: 17 gets in through its double rule though its press
            // rule is skipped, while 63, with alone only, stays out.
            if (r.trigger != T::double_ && r.trigger != T::simultaneous && r.trigger != T::longPress &&
                r.trigger != T::tapHold)
                continue;
            out.insert(r.fromCode);
            if (r.trigger == T::simultaneous) out.insert(r.secondCode);
        }
        return out;
    }();
    return codes;
}

} // namespace varnok::SelfTest
