/*
 * Holds the logic of a remap rule: its display texts, its validity, when it matches held modifiers
 * and the front application, which feature it belongs to, and its JSON form. Matching is split in
 * two: modsMatch looks at the modifiers, applies at the keyboard and application. The JSON part
 * reads and writes through the one field table kRuleFields, with a custom reader for the target so
 * that the older flat form still loads.
 */
#include "remap/RemapRule.h"

#include "platform/AppID.h"
#include "base/JsonFields.h"
#include "base/L10n.h"

#include <algorithm>
#include <bitset>

namespace varnok {

// The switch has no default, so a compiler can warn when a new trigger lacks a text; a value
// outside the cases falls through to its case name.
std::string label(RemapTrigger trigger) {
    switch (trigger) {
    case RemapTrigger::press: return L("押す");
    case RemapTrigger::alone: return L("単独で押す");
    case RemapTrigger::hold: return L("押している間");
    case RemapTrigger::tapHold: return L("短く押す／押し続ける");
    case RemapTrigger::double_: return L("2回押す");
    case RemapTrigger::simultaneous: return L("同時押し");
    case RemapTrigger::longPress: return L("長押し");
    }
    return std::string(caseName(trigger));
}

std::string hint(RemapTrigger trigger) {
    switch (trigger) {
    case RemapTrigger::press: return L("押した瞬間");
    case RemapTrigger::alone: return L("ほかのキーと一緒でないとき");
    case RemapTrigger::hold: return L("押したままにする");
    case RemapTrigger::tapHold: return L("2つに分ける");
    case RemapTrigger::double_: return L("素早く2回");
    case RemapTrigger::simultaneous: return L("2つのキーを一緒に");
    case RemapTrigger::longPress: return L("決めた秒数");
    }
    return {};
}

std::string label(AppScope scope) {
    switch (scope) {
    case AppScope::all: return L("すべてのアプリ");
    case AppScope::only: return L("指定したアプリだけ");
    case AppScope::except: return L("指定したアプリ以外");
    }
    return std::string(caseName(scope));
}

namespace {

// The key tap asks this for every event; a table beats hashing.
bool isImplicitFnKey(std::int64_t code) {
    // Built once, on first use. Codes of 256 and up do not fit the table and are left out.
    static const std::bitset<256> table = [] {
        std::bitset<256> t;
        for (auto c : KeyCombo::implicitFnKeys())
            if (c < t.size()) t.set(c);
        return t;
    }();
    // A negative code turns into a huge unsigned number (-1 becomes 4294967295), so the range test
    // also covers it.
    const auto c = static_cast<std::uint32_t>(code);
    return c < table.size() && table.test(c);
}

// 0x207F is the union of the four masks in plainCombo, both sides of ⌃ ⌥ ⇧ ⌘ without fn. For keys
// in the table the fn flag says nothing about the fn key, so it must not count as held.
std::uint64_t sideMask(std::int64_t code) { return isImplicitFnKey(code) ? 0x207F : SideMod::all; }

} // namespace

std::uint64_t SideMod::held(std::uint64_t flags, std::int64_t code) { return flags & sideMask(code); }

RemapRule RemapRule::make(bool enabled, std::uint32_t fromCode, std::uint64_t requiredMods, RemapTrigger trigger,
                          RemapTarget target) {
    RemapRule r;
    r.enabled = enabled;
    r.fromCode = fromCode;
    r.requiredMods = requiredMods;
    r.trigger = trigger;
    r.target = std::move(target);
    return r;
}

// A tap-hold rule does two things, so it counts as a swap only when both its targets are swap
// kinds.
bool RemapRule::isSwap() const {
    if (!RemapSections::isSwapKind(target.kind)) return false;
    return trigger != RemapTrigger::tapHold || RemapSections::isSwapKind(holdTarget.kind);
}

// Tap-hold is excluded here and in isClipboardKey, because its second target may do something
// else.
bool RemapRule::isWindowKey() const {
    return target.kind == RemapTargetKind::window && trigger != RemapTrigger::tapHold;
}

bool RemapRule::isClipboardKey() const {
    return target.kind == RemapTargetKind::clipboard && trigger != RemapTrigger::tapHold;
}

// The first match wins; whatever none of the three tests claims, such as a tap-hold rule with a
// window target, belongs to remap.
Feature RemapRule::feature() const {
    if (isSwap()) return Feature::swap;
    if (isWindowKey()) return Feature::window;
    if (isClipboardKey()) return Feature::clipboard;
    return Feature::remap;
}

std::span<const RemapTrigger> RemapRule::triggers() const {
    if (fromIsModifier()) return RemapTriggers::forModifier;
    return RemapTriggers::forKey;
}

// Either side of a modifier sets its bit: 0x2041 gives control and option. Rules with another
// trigger, fn or a layer have no such combination and give none.
std::optional<KeyCombo> RemapRule::plainCombo() const {
    if (trigger != RemapTrigger::press || (requiredMods & (SideMod::fn | SideMod::layers)) != 0) return std::nullopt;
    std::uint32_t modifiers = 0;
    if (requiredMods & 0x2001) modifiers |= KeyCombo::control;
    if (requiredMods & 0x60) modifiers |= KeyCombo::option;
    if (requiredMods & 0x6) modifiers |= KeyCombo::shift;
    if (requiredMods & 0x18) modifiers |= KeyCombo::command;
    return KeyCombo{fromCode, modifiers};
}

// holdTarget and secondCode are checked only for the trigger that uses them, so leftovers from an
// earlier trigger do not make a rule invalid.
bool RemapRule::isValid() const {
    if (fromCode == unsetCode || !target.isValid()) return false;
    switch (trigger) {
    // A simultaneous rule needs a second key of its own: an unchosen one can never be pressed.
    case RemapTrigger::simultaneous: return secondCode != fromCode && secondCode != unsetCode;
    case RemapTrigger::tapHold: return holdTarget.isValid();
    default: return true;
    }
}

bool RemapRule::modsMatch(std::uint64_t held, std::int64_t code) const {
    // Here the sides must match, but further held modifiers do no harm: a rule for left ⌃ also
    // matches left ⌃ with ⇧.
    if (!anySide) return (requiredMods & held) == requiredMods;
    const std::uint64_t heldSides = held & sideMask(code);
    for (std::uint64_t group : {SideMod::pairs[0], SideMod::pairs[1], SideMod::pairs[2], SideMod::pairs[3], SideMod::fn}) {
        // Each group must be held exactly when it is required, on whichever side. A rule for left
        // ⌃ matches right ⌃, but not ⌃ with ⇧ added.
        if (((requiredMods & group) != 0) != ((heldSides & group) != 0)) return false;
    }
    return true;
}

bool RemapRule::applies(std::optional<std::string_view> front, std::int64_t keyboard) const {
    if (keyboardType && *keyboardType != keyboard) return false;
    // An empty application list means everywhere, whatever the scope says.
    if (appScope == AppScope::all || apps.empty()) return true;
    // With no known front application, an "only" rule cannot be satisfied, while an "except" rule
    // has nothing to exclude.
    if (!front) return appScope == AppScope::except;
    const bool listed = platform::listsApp(apps, *front);
    return appScope == AppScope::only ? listed : !listed;
}

std::vector<RemapRule> RemapRule::removing(std::string_view app, const std::vector<RemapRule>& rules) {
    std::vector<RemapRule> out;
    out.reserve(rules.size());
    for (const auto& rule : rules) {
        // Rules scoped to all or except stay as they are; taking an application out of an except
        // list would make the rule start acting there.
        if (rule.appScope != AppScope::only || !platform::listsApp(rule.apps, app)) {
            out.push_back(rule);
            continue;
        }
        RemapRule changed = rule;
        std::erase_if(changed.apps, [app](const std::string& id) { return platform::sameApp(id, app); });
        // A rule left with no application is dropped, because applies would take the empty list to
        // mean everywhere. Removing a from {a, b} leaves {b}; removing it from {a} removes the
        // rule.
        if (!changed.apps.empty()) out.push_back(std::move(changed));
    }
    return out;
}

// --- JSON ---------------------------------------------------------------------------------------

namespace {

// Files from before targets were objects keep the target's essentials on the rule itself.
RemapTarget readFlatTarget(const JsonValue& v) {
    using Keys = RemapRule::LegacyKeys;
    // The defaults of a fresh target stand in for any key the flat form lacks.
    RemapTarget t;
    t.kind = v.get(Keys::kind, t.kind);
    t.key = v.get(Keys::toKey, t.key);
    t.mods = v.get(Keys::toMods, t.mods);
    t.button = v.get(Keys::toButton, t.button);
    return t;
}

// A rule without a target object is in the flat form.
void readTarget(const JsonValue& v, std::string_view key, RemapTarget& out) {
    // v is the whole rule, not the target member, which is what lets the fallback find the flat
    // keys beside it.
    if (auto target = v.member(key))
        out = target->as<RemapTarget>();
    else
        out = readFlatTarget(v);
}

// The strings are the keys in saved documents: renaming one would cut existing files off from that
// field. fromCode is the one marked as required.
constexpr auto kRuleFields = jsonFields(
    idField("id", &RemapRule::id),
    field("enabled", &RemapRule::enabled),
    requiredField("fromCode", &RemapRule::fromCode),
    field("requiredMods", &RemapRule::requiredMods),
    field("trigger", &RemapRule::trigger),
    field("target", &RemapRule::target).readWith(readTarget),
    field("holdTarget", &RemapRule::holdTarget),
    field("secondCode", &RemapRule::secondCode),
    field("longPress", &RemapRule::longPress),
    field("appScope", &RemapRule::appScope),
    field("apps", &RemapRule::apps),
    field("keyboardType", &RemapRule::keyboardType),
    field("anySide", &RemapRule::anySide),
    field("kmMacroUID", &RemapRule::kmMacroUID),
    field("appNames", &RemapRule::appNames));

} // namespace

RemapRule JsonTraits<RemapRule>::read(const JsonValue& v) { return kRuleFields.read(v); }

Json JsonTraits<RemapRule>::write(const RemapRule& r) { return kRuleFields.write(r); }

// The document is a bare array of rules, with no object around it; encodeRulesDocument writes the
// same shape.
std::vector<RemapRule> decodeRulesDocument(const Json& document) { return readJson<std::vector<RemapRule>>(document); }

std::vector<RemapRule> decodeRulesDocument(std::string_view text) { return decodeRulesDocument(parseJson(text)); }

Json encodeRulesDocument(const std::vector<RemapRule>& rules) { return writeJson(rules); }

} // namespace varnok
