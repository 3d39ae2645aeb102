#include "remap/RulesText.h"

#include "base/JsonText.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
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

enum StepMember { sId, sKey, sKind, sSeconds, sText };
constexpr std::array<std::string_view, 5> kStepMembers{"id", "key", "kind", "seconds", "text"};

constexpr std::array<std::string_view, 2> kKeyMembers{"keyCode", "modifiers"};

// jsonMemberIndex looks names up by halves.
static_assert(std::ranges::is_sorted(kRuleMembers) && std::ranges::is_sorted(kTargetMembers) &&
              std::ranges::is_sorted(kStepMembers) && std::ranges::is_sorted(kKeyMembers));

constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::uint64_t kInt64Max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
constexpr std::uint64_t kUint32Max = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t kUint64Max = std::numeric_limits<std::uint64_t>::max();

// Each read gives false for what it does not take; a value of null leaves the default, as the
// common reading rules do. A member seen twice is the library's to settle. depth: how many arrays
// and objects hold the value being read, for the skipped members' limit.
class RulesReader {
public:
    explicit RulesReader(std::string_view text) : c_(text) {}

    bool list(std::vector<RemapRule>& out) {
        bool more = false;
        if (!c_.open('[', more)) return false;
        while (more) {
            // Made with an id, the rule draws no random one only to drop it.
            out.push_back(RemapRule{.id = Uuid{}});
            if (!rule(out.back()) || !c_.next(']', more)) return false;
        }
        return c_.atEnd();
    }

private:
    static bool once(std::uint64_t& seen, int member) {
        const std::uint64_t bit = std::uint64_t(1) << member;
        if (seen & bit) return false;
        seen |= bit;
        return true;
    }

    bool text(std::string& out) {
        out.clear();
        return c_.string(out);
    }
    bool uuid(Uuid& out) {
        std::string_view text;
        if (!c_.string(text)) return false;
        const auto parsed = Uuid::parse(text);
        if (!parsed) return false;
        out = *parsed;
        return true;
    }
    template <NamedEnum E>
    bool named(E& out) {
        std::string_view text;
        if (!c_.string(text)) return false;
        const auto e = caseNamed<E>(text);
        if (!e) return false;
        out = *e;
        return true;
    }
    bool code(std::uint32_t& out) { return c_.integer(out, 0, kUint32Max); }
    bool texts(std::vector<std::string>& out) {
        out.clear();
        bool more = false;
        if (!c_.open('[', more)) return false;
        while (more)
            if (!text(out.emplace_back()) || !c_.next(']', more)) return false;
        return true;
    }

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

    bool keyCombo(KeyCombo& out, int depth) {
        bool more = false;
        if (!c_.open('{', more)) return false;
        std::uint64_t seen = 0;
        std::size_t hint = 0;
        while (more) {
            int member = -1;
            if (!c_.member(kKeyMembers, hint, member)) return false;
            if (member < 0) {
                if (!c_.skip(depth)) return false;
            } else {
                // Both are required: null is missing.
                if (!once(seen, member)) return false;
                if (!code(member == 0 ? out.keyCode : out.modifiers)) return false;
            }
            if (!c_.next('}', more)) return false;
        }
        return seen == 3;
    }

    bool keyCombos(std::vector<KeyCombo>& out, int depth) {
        out.clear();
        bool more = false;
        if (!c_.open('[', more)) return false;
        while (more)
            if (!keyCombo(out.emplace_back(), depth + 1) || !c_.next(']', more)) return false;
        return true;
    }

    bool step(AfterStep& s, int depth) {
        bool more = false;
        if (!c_.open('{', more)) return false;
        std::uint64_t seen = 0;
        std::size_t hint = 0;
        bool hasId = false;
        while (more) {
            int member = -1;
            if (!c_.member(kStepMembers, hint, member)) return false;
            if (member < 0) {
                if (!c_.skip(depth)) return false;
            } else if (!once(seen, member)) {
                return false;
            } else if (!c_.null()) {
                bool ok = true;
                switch (member) {
                case sId:
                    ok = uuid(s.id);
                    hasId = true;
                    break;
                case sKey: ok = keyCombo(s.key.emplace(), depth + 1); break;
                case sKind: ok = named(s.kind); break;
                case sSeconds: ok = c_.real(s.seconds); break;
                case sText: ok = text(s.text); break;
                default: ok = false;
                }
                if (!ok) return false;
            }
            if (!c_.next('}', more)) return false;
        }
        if (!hasId) s.id = Uuid::random();
        return true;
    }

    bool steps(std::vector<AfterStep>& out, int depth) {
        out.clear();
        bool more = false;
        if (!c_.open('[', more)) return false;
        while (more) {
            out.push_back(AfterStep{.id = Uuid{}});
            if (!step(out.back(), depth + 1) || !c_.next(']', more)) return false;
        }
        return true;
    }

    // Over a target at its defaults: a stored target starts from RemapTarget{} whatever the field's own
    // default.
    bool target(RemapTarget& t, int depth) {
        bool more = false;
        if (!c_.open('{', more)) return false;
        std::uint64_t seen = 0;
        std::size_t hint = 0;
        while (more) {
            int member = -1;
            if (!c_.member(kTargetMembers, hint, member)) return false;
            if (member < 0) {
                if (!c_.skip(depth)) return false;
            } else if (!once(seen, member)) {
                return false;
            } else if (!c_.null()) {
                bool ok = true;
                switch (member) {
                case tAmount: ok = c_.integer(t.amount, kInt64Min, kInt64Max); break;
                case tButton: ok = named(t.button); break;
                case tDirection: ok = named(t.direction); break;
                case tKey: ok = keyCombo(t.key, depth + 1); break;
                case tKeys: ok = keyCombos(t.keys, depth + 1); break;
                case tKind: ok = named(t.kind); break;
                case tMacro: ok = uuid(t.macro.emplace()); break;
                case tMenu: ok = texts(t.menu); break;
                case tMods: ok = code(t.mods); break;
                case tPalette: ok = uuid(t.palette.emplace()); break;
                case tPresent: ok = named(t.present); break;
                case tSteps: ok = steps(t.steps, depth + 1); break;
                case tSystem: ok = named(t.system); break;
                case tText: ok = text(t.text); break;
                case tWindow: ok = named(t.window); break;
                default: ok = false;
                }
                if (!ok) return false;
            }
            if (!c_.next('}', more)) return false;
        }
        return true;
    }

    bool rule(RemapRule& r) {
        constexpr int depth = 2;
        bool more = false;
        if (!c_.open('{', more)) return false;
        std::uint64_t seen = 0;
        std::size_t hint = 0;
        bool hasId = false, hasFromCode = false, hasTarget = false;
        // The flat form's target counts only when the rule has no target object. Its keys are read
        // either way, and one that does not read is the library's, which may still ignore it.
        RemapTarget flat;
        while (more) {
            int member = -1;
            if (!c_.member(kRuleMembers, hint, member)) return false;
            if (member < 0) {
                if (!c_.skip(depth)) return false;
            } else if (!once(seen, member)) {
                return false;
            } else if (!c_.null()) {
                bool ok = true;
                switch (member) {
                case rAnySide: ok = c_.boolean(r.anySide); break;
                case rAppNames: ok = names(r.appNames); break;
                case rAppScope: ok = named(r.appScope); break;
                case rApps: ok = texts(r.apps); break;
                case rEnabled: ok = c_.boolean(r.enabled); break;
                case rFromCode:
                    ok = code(r.fromCode);
                    hasFromCode = true;
                    break;
                case rHoldTarget:
                    r.holdTarget = RemapTarget{};
                    ok = target(r.holdTarget, depth + 1);
                    break;
                case rId:
                    ok = uuid(r.id);
                    hasId = true;
                    break;
                case rKeyboardType: ok = c_.integer(r.keyboardType.emplace(), kInt64Min, kInt64Max); break;
                case rKind: ok = named(flat.kind); break;
                case rKmMacroUID: ok = text(r.kmMacroUID.emplace()); break;
                case rLongPress: ok = c_.real(r.longPress); break;
                case rRequiredMods: ok = c_.integer(r.requiredMods, 0, kUint64Max); break;
                case rSecondCode: ok = code(r.secondCode); break;
                case rTarget:
                    r.target = RemapTarget{};
                    ok = target(r.target, depth + 1);
                    hasTarget = true;
                    break;
                case rToButton: ok = named(flat.button); break;
                case rToKey: ok = keyCombo(flat.key, depth + 1); break;
                case rToMods: ok = code(flat.mods); break;
                case rTrigger: ok = named(r.trigger); break;
                default: ok = false;
                }
                if (!ok) return false;
            }
            if (!c_.next('}', more)) return false;
        }
        // Required: missing or null, the library says so.
        if (!hasFromCode) return false;
        if (!hasTarget) r.target = flat;
        if (!hasId) r.id = Uuid::random();
        return true;
    }

    JsonCursor c_;
};

} // namespace

std::optional<std::vector<RemapRule>> readRulesText(std::string_view text) {
    std::vector<RemapRule> out;
    if (!RulesReader(text).list(out)) return std::nullopt;
    return out;
}

std::vector<RemapRule> decodeRulesText(std::string_view text) {
    if (auto direct = readRulesText(text)) return std::move(*direct);
    return decodeRulesDocument(text);
}

} // namespace varnok
