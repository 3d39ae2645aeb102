/*
 * Reads and writes a list of remap rules as JSON text, with no document tree in between.
 * RulesReader turns each member name into an index in a sorted name table and reads the value
 * straight into a rule or target field; input it does not take makes it return false.
 * decodeRulesText then hands the same text to decodeRulesDocument. RulesWriter goes the other way,
 * appending members in name order to one string, which rulesCompactText wraps in brackets.
 */
#include "remap/RulesText.h"

#include "base/EnumCases.h"
#include "base/JsonReader.h"
#include "base/JsonText.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>

namespace varnok {

namespace {

// The rule's members and, after them in sorted order, the keys of the older flat form.
enum RuleMember {
    // Each value is the index of its name in kRuleMembers, so a new member goes into both lists at
    // the same sorted place. Otherwise the switch in rule() would read one member's value into
    // another's field.
    rAnySide, rAppNames, rAppScope, rApps, rEnabled, rFromCode, rHoldTarget, rId, rKeyboardType, rKind,
    rKmMacroUID, rLongPress, rRequiredMods, rSecondCode, rTarget, rToButton, rToKey, rToMods, rTrigger,
};
constexpr std::array<std::string_view, 19> kRuleMembers{
    "anySide", "appNames", "appScope", "apps", "enabled", "fromCode", "holdTarget", "id", "keyboardType", "kind",
    "kmMacroUID", "longPress", "requiredMods", "secondCode", "target", "toButton", "toKey", "toMods", "trigger",
};

// Indexes into kTargetMembers. The static_assert below checks that the names are sorted, not that
// these values line up with them.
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
        // try_emplace below would take an entry left in the map for a name given twice.
        out.clear();
        bool more = false;
        if (!c_.open('{', more)) return false;
        std::string name, value;
        while (more) {
            if (!c_.key(name) || !text(value)) return false;
            // second is false when the name is already in the map, so {"a":"x","a":"y"} ends the
            // direct read here instead of keeping "x".
            if (!out.try_emplace(std::move(name), std::move(value)).second) return false;
            if (!c_.next('}', more)) return false;
        }
        return true;
    }

    bool keyCombos(std::vector<KeyCombo>& out, int depth) {
        // depth counts the list itself as open already, so each combo is read one level further
        // in.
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
            // The optional gets a value only when the member is met in the text; RulesWriter
            // leaves the member out again when the optional is empty.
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

    // Fills the rule's own fields directly, while the flat keys (kind, toButton, toKey, toMods) go
    // to a separate target. Which of the two targets counts is settled only after the whole object
    // is read, since JSON members may come in any order.
    bool rule(RemapRule& r) {
        // The list and the rule object are the two levels open here. A target inside is read at 3,
        // its keys or steps list at 4 and an element of that list at 5.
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
            // The flag only tells a present fromCode from a missing one; a value that does not
            // read is reported by the returned false.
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
        // With toMods 2 and no target object, the rule gets a default target whose mods are 2.
        // With a target object, the same toMods is read and then dropped.
        if (!hasTarget) r.target = flat;
        return true;
    }
};

// Members in the byte order of their names, as the library's objects keep them; only the compact
// form is written here.
class RulesWriter {
public:
    // Text and validity gather here across all rules of a list: each call appends to what is
    // already there.
    JsonTextWriter w;

    RulesWriter() { w.compact = true; }

    // The last argument of key() marks the object's first member. Every object here therefore
    // starts with a member that is written unconditionally (id, amount, anySide), so that an
    // optional one left out further on cannot upset the commas.
    void step(const AfterStep& s) {
        w.open();
        w.key(0, "id", true);
        w.uuid(s.id);
        if (s.key) {
            w.key(0, "key", false);
            writeKeyCombo(w, *s.key, 0);
        }
        w.key(0, "kind", false);
        w.string(caseName(s.kind));
        w.key(0, "seconds", false);
        w.number(s.seconds);
        w.key(0, "text", false);
        w.string(s.text);
        w.close(0, '}');
    }

    // All fields are written even at their defaults, except macro and palette, which are left out
    // when empty.
    void target(const RemapTarget& t) {
        w.open();
        w.key(0, "amount", true);
        w.integer(t.amount);
        w.key(0, "button", false);
        w.string(caseName(t.button));
        w.key(0, "direction", false);
        w.string(caseName(t.direction));
        w.key(0, "key", false);
        writeKeyCombo(w, t.key, 0);
        w.key(0, "keys", false);
        w.array(t.keys, 0, [this](const KeyCombo& k, int d) { writeKeyCombo(w, k, d); });
        w.key(0, "kind", false);
        w.string(caseName(t.kind));
        if (t.macro) {
            w.key(0, "macro", false);
            w.uuid(*t.macro);
        }
        w.key(0, "menu", false);
        w.strings(t.menu, 0);
        w.key(0, "mods", false);
        w.integer(t.mods);
        if (t.palette) {
            w.key(0, "palette", false);
            w.uuid(*t.palette);
        }
        w.key(0, "present", false);
        w.string(caseName(t.present));
        w.key(0, "steps", false);
        w.array(t.steps, 0, [this](const AfterStep& s, int) { step(s); });
        w.key(0, "system", false);
        w.string(caseName(t.system));
        w.key(0, "text", false);
        w.string(t.text);
        w.key(0, "window", false);
        w.string(caseName(t.window));
        w.close(0, '}');
    }

    // The flat keys are not written. A rule read from the flat form comes out with a full target
    // object, and the next reading takes it from there.
    void rule(const RemapRule& r) {
        w.open();
        w.key(0, "anySide", true);
        w.boolean(r.anySide);
        w.key(0, "appNames", false);
        w.open();
        // Written by hand because the names here are data, not fixed members. The map iterates in
        // byte order of its keys, which is the order the text needs.
        bool first = true;
        for (const auto& [bundle, name] : r.appNames) {
            // A name may need escaping as much as a value.
            if (!first) w.out += ',';
            first = false;
            w.string(bundle);
            w.out += ':';
            w.string(name);
        }
        w.close(0, '}');
        w.key(0, "appScope", false);
        w.string(caseName(r.appScope));
        w.key(0, "apps", false);
        w.strings(r.apps, 0);
        w.key(0, "enabled", false);
        w.boolean(r.enabled);
        w.key(0, "fromCode", false);
        w.integer(r.fromCode);
        w.key(0, "holdTarget", false);
        target(r.holdTarget);
        w.key(0, "id", false);
        w.uuid(r.id);
        if (r.keyboardType) {
            w.key(0, "keyboardType", false);
            w.integer(*r.keyboardType);
        }
        if (r.kmMacroUID) {
            w.key(0, "kmMacroUID", false);
            w.string(*r.kmMacroUID);
        }
        w.key(0, "longPress", false);
        w.number(r.longPress);
        w.key(0, "requiredMods", false);
        appendJsonInteger(w.out, r.requiredMods);   // unsigned: past the signed range too
        w.key(0, "secondCode", false);
        w.integer(r.secondCode);
        w.key(0, "target", false);
        target(r.target);
        w.key(0, "trigger", false);
        w.string(caseName(r.trigger));
        w.close(0, '}');
    }
};

} // namespace

std::optional<std::string> rulesCompactText(const std::vector<RemapRule>& rules) {
    RulesWriter writer;
    std::string& out = writer.w.out;
    // Two brackets and a guess of 1100 bytes a rule, so ten rules reserve 11002 bytes. It only
    // saves regrowing: longer rules still fit, because the string grows as needed.
    out.reserve(2 + rules.size() * 1100);
    out += '[';
    for (std::size_t i = 0; i < rules.size(); ++i) {
        // The comma goes before every rule but the first, and an empty list comes out as [].
        if (i) out += ',';
        writer.rule(rules[i]);
    }
    out += ']';
    // Looked at once, after the whole list: a single bad text discards the output of all the
    // rules.
    if (!writer.w.valid) return std::nullopt;
    // out is a reference to the writer's member, so a plain return would copy the whole text.
    return std::move(out);
}

std::optional<std::vector<RemapRule>> readRulesText(std::string_view text) {
    // The reader method is a template argument and takes one element of the list at a time.
    return readJsonList<&RulesReader::rule>(text, Uuid{});
}

std::vector<RemapRule> decodeRulesText(std::string_view text) {
    // Nothing of a failed direct read is kept. The second reading starts over from the same text,
    // so a list with a repeated name costs both.
    if (auto direct = readRulesText(text)) return std::move(*direct);
    return decodeRulesDocument(text);
}

} // namespace varnok
