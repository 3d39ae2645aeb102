/*
 * Translates between a hyper key choice and the remap rules that carry it out. The choice is not
 * stored apart from the rules: one function builds a rule for it, others recognise such a rule in
 * a list, and apply returns an edited copy of the list, leaving the caller to keep it. Building,
 * recognising and rewriting must agree on which target holds the modifiers, or a rule made here
 * would not be found again.
 */
#include "keyboard/HyperKey.h"

#include "platform/KeyCodes.h"

#include "base/L10n.h"

namespace varnok {

namespace {

// Equality, not a subset test: a target with one modifier fewer or one more than ⌃⌥⇧⌘ does not
// count.
bool makesHyper(const RemapTarget& t) { return t.kind == RemapTargetKind::modifiers && t.mods == KeyCombo::hyper; }

bool onChoiceKey(std::uint32_t code) { return HyperKey::key(code).has_value(); }

} // namespace

std::optional<HyperKey> HyperKey::fromRaw(std::string_view raw) {
    for (HyperKey k : allCases())
        if (k.rawValue() == raw) return k;
    return std::nullopt;
}

std::string_view HyperKey::rawValue() const {
    switch (value_) {
    case caps: return "caps";
    case eisu: return "eisu";
    case rightCmd: return "rightCmd";
    case none: return "none";
    }
    return {};
}

std::optional<std::uint32_t> HyperKey::code() const {
    switch (value_) {
    case caps: return KeyCode::capsLock;
    case eisu: return KeyCode::eisu;
    case rightCmd: return KeyCode::rightCommand;
    case none: return std::nullopt;
    }
    return std::nullopt;
}

// Has to name the same trigger makeRule uses, because apply looks for a reusable rule by it.
RemapTrigger HyperKey::trigger() const { return value_ == eisu ? RemapTrigger::tapHold : RemapTrigger::hold; }

std::string HyperKey::label() const {
    switch (value_) {
    case caps: return "caps lock";
    case eisu: return L("英数");
    case rightCmd: return L("右 ⌘");
    case none: return L("作らない");
    }
    return {};
}

std::string HyperKey::note() const {
    switch (value_) {
    case caps: return L("caps lock を押している間、⌃⌥⇧⌘ になります。caps lock での大文字の切り替えはできなくなります。");
    case eisu: return L("短く押すと今までどおり英数、押し続けると ⌃⌥⇧⌘ になります（日本語のキーボード）。");
    case rightCmd: return L("右 ⌘ を押している間、⌃⌥⇧⌘ になります。右 ⌘ を ⌘ としては使えなくなります。");
    case none: return L("キーの入れ替えを使いません。ランチャーのキーは、ふつうの修飾キーの組み合わせで決めます。");
    }
    return {};
}

RemapRule HyperKey::makeRule() const {
    auto c = code();
    if (!c) return RemapRule::make(false, RemapRule::unsetCode, 0, RemapTrigger::hold);
    RemapTarget hyper = RemapTarget::make(RemapTargetKind::modifiers);
    hyper.mods = KeyCombo::hyper;
    // The tap target sends the key itself, so a short press keeps its meaning, and the modifiers
    // go into holdTarget. For the other keys they go into the main target; isHyper reads the same
    // two places.
    if (value_ == eisu) {
        RemapTarget tap = RemapTarget::make(RemapTargetKind::key);
        tap.key = KeyCombo{*c, 0};
        RemapRule rule = RemapRule::make(true, *c, 0, RemapTrigger::tapHold, tap);
        rule.holdTarget = hyper;
        return rule;
    }
    return RemapRule::make(true, *c, 0, RemapTrigger::hold, hyper);
}

std::optional<HyperKey> HyperKey::key(std::uint32_t c) {
    switch (c) {
    case KeyCode::capsLock: return HyperKey(caps);
    case KeyCode::eisu: return HyperKey(eisu);
    case KeyCode::rightCommand: return HyperKey(rightCmd);
    default: return std::nullopt;
    }
}

bool HyperKey::isHyper(const RemapRule& rule) {
    if (rule.requiredMods != 0 || rule.appScope != AppScope::all) return false;
    if (rule.trigger == RemapTrigger::hold) return makesHyper(rule.target);
    if (rule.trigger == RemapTrigger::tapHold) return makesHyper(rule.holdTarget);
    return false;
}

// The first match in list order wins. An enabled hyper key on some other key only sets any, so a
// list holding nothing else gives no value, while an empty list gives none.
std::optional<HyperKey> HyperKey::current(const std::vector<RemapRule>& rules) {
    bool any = false;
    for (const RemapRule& rule : rules) {
        if (!rule.enabled || !isHyper(rule)) continue;
        any = true;
        if (auto k = key(rule.fromCode)) return k;
    }
    if (!any) return HyperKey(none);
    return std::nullopt;
}

std::optional<std::string> HyperKey::otherName(const std::vector<RemapRule>& rules) {
    for (const RemapRule& rule : rules)
        if (rule.enabled && isHyper(rule) && !onChoiceKey(rule.fromCode)) return RemapRule::keyText(rule.fromCode);
    return std::nullopt;
}

std::vector<RemapRule> HyperKey::apply(std::optional<HyperKey> choice, std::vector<RemapRule> rules) {
    if (!choice) return rules;
    const std::optional<std::uint32_t> chosen = choice->code();
    // For none, chosen is empty and compares unequal to every code, so each enabled hyper key on a
    // choice key goes off. Hyper keys on other keys stay on.
    for (RemapRule& rule : rules)
        if (rule.enabled && isHyper(rule) && onChoiceKey(rule.fromCode) && rule.fromCode != chosen) rule.enabled = false;
    if (!chosen) return rules;
    // The key already gives ⌃⌥⇧⌘, whatever its trigger: a second rule would fight the first.
    for (const RemapRule& rule : rules)
        if (rule.enabled && isHyper(rule) && rule.fromCode == *chosen) return rules;

    // Only a switched-off rule can match from here on, as an enabled one has returned above.
    // Reusing it keeps the list from growing when the user switches back and forth.
    const RemapTrigger wanted = choice->trigger();
    for (RemapRule& rule : rules) {
        if (rule.fromCode != *chosen || rule.requiredMods != 0 || rule.appScope != AppScope::all ||
            rule.trigger != wanted)
            continue;
        if (!makesHyper(wanted == RemapTrigger::tapHold ? rule.holdTarget : rule.target)) continue;
        rule.enabled = true;
        return rules;
    }
    rules.push_back(choice->makeRule());
    return rules;
}

} // namespace varnok
