#include "remap/RulesText.h"

#include "base/JsonReader.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>

namespace varnok {

namespace {

// The rule's members and, after them in sorted order, the keys of the older flat form.
enum RuleMember {
    rAnySide, rAppNames, rAppScope, rApps, rEnabled, rFromCode, rHoldTarget, rId, rKeyboardType, rKind,
    rKmMacroUID, rLongPress, rRequiredMods, rSecondCode, rTarget, rToButton, rToKey, rToMods, rTrigger,
};
constexpr std::array<std::string_view, 19> kRuleMembers{
    "anySide", "appNames", "appScope", "apps", "enabled", "fromCode", "holdTarget", "id", "keyboardType", "kind",
    "kmMacroUID", "longPress", "requiredMods", "secondCode", "target", "toButton", "toKey", "toMods", "trigger",
};

enum TargetMember {
    tAmount, tButton, tDirection, tKey, tKeys, tKind, tMacro, tMenu, tMods, tPalette, tPresent, tSteps, tSystem,
    tText, tWindow,
};
constexpr std::array<std::string_view, 15> kTargetMembers{
    "amount", "button", "direction", "key", "keys", "kind", "macro", "menu", "mods", "palette", "present", "steps",
    "system", "text", "window",
};

// jsonMemberIndex looks names up by halves.
static_assert(std::ranges::is_sorted(kRuleMembers) && std::ranges::is_sorted(kTargetMembers));

// depth: how many arrays and objects hold the value being read, for the skipped members' limit.
class RulesReader : public JsonReader {
public:
    using JsonReader::JsonReader;

    // An object of texts by name; a name twice is the library's (its last value wins).
    bool names(std::map<std::string, std::string>& out) {
        out.clear();
        bool more = false;
        if (!c_.open('{', more)) return false;
        std::string name, value;
        while (more) {
            if (!c_.key(name) || !text(value)) return false;
            if (!out.try_emplace(std::move(name), std::move(value)).second) return false;
            if (!c_.next('}', more)) return false;
        }
        return true;
    }

    bool keyCombos(std::vector<KeyCombo>& out, int depth) {
        return list(out, [this, depth](KeyCombo& k) { return readKeyCombo(*this, k, depth + 1); });
    }

    bool steps(std::vector<AfterStep>& out, int depth) {
        return list(out, [this, depth](AfterStep& s) { return readAfterStep(*this, s, depth + 1); }, Uuid{});
    }

    // Over a target at its defaults: a stored target starts from RemapTarget{} whatever the field's own
    // default.
    bool target(RemapTarget& t, int depth) {
        return members(kTargetMembers, depth, [&](int member) {
            switch (member) {
            case tAmount: return integer(t.amount);
            case tButton: return named(t.button);
            case tDirection: return named(t.direction);
            case tKey: return readKeyCombo(*this, t.key, depth + 1);
            case tKeys: return keyCombos(t.keys, depth + 1);
            case tKind: return named(t.kind);
            case tMacro: return uuid(t.macro.emplace());
            case tMenu: return texts(t.menu);
            case tMods: return integer(t.mods);
            case tPalette: return uuid(t.palette.emplace());
            case tPresent: return named(t.present);
            case tSteps: return steps(t.steps, depth + 1);
            case tSystem: return named(t.system);
            case tText: return text(t.text);
            case tWindow: return named(t.window);
            default: return false;
            }
        });
    }

    bool rule(RemapRule& r) {
        constexpr int depth = 2;
        bool hasFromCode = false, hasTarget = false;
        // The flat form's target counts only when the rule has no target object. Its keys are read
        // either way, and one that does not read is the library's, which may still ignore it.
        RemapTarget flat;
        const bool ok = identified(kRuleMembers, depth, rId, r.id, [&](int member) {
            switch (member) {
            case rAnySide: return boolean(r.anySide);
            case rAppNames: return names(r.appNames);
            case rAppScope: return named(r.appScope);
            case rApps: return texts(r.apps);
            case rEnabled: return boolean(r.enabled);
            case rFromCode: hasFromCode = true; return integer(r.fromCode);
            case rHoldTarget:
                r.holdTarget = RemapTarget{};
                return target(r.holdTarget, depth + 1);
            case rId: return uuid(r.id);
            case rKeyboardType: return integer(r.keyboardType.emplace());
            case rKind: return named(flat.kind);
            case rKmMacroUID: return text(r.kmMacroUID.emplace());
            case rLongPress: return real(r.longPress);
            case rRequiredMods: return integer(r.requiredMods);
            case rSecondCode: return integer(r.secondCode);
            case rTarget:
                r.target = RemapTarget{};
                hasTarget = true;
                return target(r.target, depth + 1);
            case rToButton: return named(flat.button);
            case rToKey: return readKeyCombo(*this, flat.key, depth + 1);
            case rToMods: return integer(flat.mods);
            case rTrigger: return named(r.trigger);
            default: return false;
            }
        });
        // Required: missing or null, the library says so.
        if (!ok || !hasFromCode) return false;
        if (!hasTarget) r.target = flat;
        return true;
    }
};

} // namespace

std::optional<std::vector<RemapRule>> readRulesText(std::string_view text) {
    return readJsonList<&RulesReader::rule>(text, Uuid{});
}

std::vector<RemapRule> decodeRulesText(std::string_view text) {
    if (auto direct = readRulesText(text)) return std::move(*direct);
    return decodeRulesDocument(text);
}

} // namespace varnok
