#include "macro/MacrosText.h"

#include "base/JsonText.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

namespace varnok {

// --- writing ------------------------------------------------------------------------------------

namespace {

// Members in the byte order of their names, as the store sorts them.
class MacrosWriter {
public:
    JsonTextWriter w;

    void keyCombo(const KeyCombo& k, int depth) {
        w.out += "{\n";
        w.key(depth + 1, "keyCode", true);
        w.integer(k.keyCode);
        w.key(depth + 1, "modifiers", false);
        w.integer(k.modifiers);
        w.close(depth, '}');
    }

    void steps(const std::vector<MacroStep>& list, int depth) {
        w.array(list, depth, [this](const MacroStep& s, int d) { step(s, d); });
    }

    void step(const MacroStep& s, int depth) {
        const int in = depth + 1;
        w.out += "{\n";
        w.key(in, "appPath", true);
        w.string(s.appPath);
        if (s.bundleID) {
            w.key(in, "bundleID", false);
            w.string(*s.bundleID);
        }
        w.key(in, "clicks", false);
        w.integer(s.clicks);
        w.key(in, "count", false);
        w.integer(s.count);
        w.key(in, "days", false);
        w.integers(s.days, in);
        w.key(in, "dest", false);
        w.string(s.dest);
        w.key(in, "dx", false);
        w.integer(s.dx);
        w.key(in, "dy", false);
        w.integer(s.dy);
        w.key(in, "end", false);
        w.string(s.end);
        w.key(in, "find", false);
        w.string(s.find);
        w.key(in, "id", false);
        w.uuid(s.id);
        w.key(in, "keepGoing", false);
        w.boolean(s.keepGoing);
        if (s.key) {
            w.key(in, "key", false);
            keyCombo(*s.key, in);
        }
        w.key(in, "kind", false);
        w.string(caseName(s.kind));
        if (s.macro) {
            w.key(in, "macro", false);
            w.uuid(*s.macro);
        }
        w.key(in, "macs", false);
        w.strings(s.macs, in);
        w.key(in, "memo", false);
        w.string(s.memo);
        w.key(in, "menu", false);
        w.strings(s.menu, in);
        w.key(in, "mode", false);
        w.string(s.mode);
        w.key(in, "newWindow", false);
        w.boolean(s.newWindow);
        w.key(in, "off", false);
        w.boolean(s.off);
        w.key(in, "otherwise", false);
        steps(s.otherwise, in);
        w.key(in, "path", false);
        w.string(s.path);
        w.key(in, "replace", false);
        w.string(s.replace);
        w.key(in, "seconds", false);
        w.number(s.seconds);
        w.key(in, "spot", false);
        w.string(caseName(s.spot));
        w.key(in, "start", false);
        w.string(s.start);
        w.key(in, "text", false);
        w.string(s.text);
        w.key(in, "then", false);
        steps(s.then, in);
        w.key(in, "urls", false);
        w.strings(s.urls, in);
        w.key(in, "varName", false);
        w.string(s.varName);
        w.close(depth, '}');
    }

    void trigger(const MacroTrigger& t, int depth) {
        const int in = depth + 1;
        w.out += "{\n";
        w.key(in, "abbr", true);
        w.string(t.abbr);
        w.key(in, "appName", false);
        w.string(t.appName);
        w.key(in, "appPath", false);
        w.string(t.appPath);
        w.key(in, "bundleID", false);
        w.string(t.bundleID);
        w.key(in, "day", false);
        w.integer(t.day);
        w.key(in, "days", false);
        w.integers(t.days, in);
        w.key(in, "event", false);
        w.string(caseName(t.event));
        w.key(in, "id", false);
        w.uuid(t.id);
        w.key(in, "kind", false);
        w.string(caseName(t.kind));
        w.key(in, "mac", false);
        w.string(t.mac);
        w.key(in, "off", false);
        w.boolean(t.off);
        w.key(in, "path", false);
        w.string(t.path);
        w.key(in, "repeatMode", false);
        w.string(caseName(t.repeatMode));
        w.key(in, "time", false);
        w.string(t.time);
        w.close(depth, '}');
    }

    void macro(const Macro& m, int depth) {
        const int in = depth + 1;
        w.out += "{\n";
        bool first = true;
        if (!m.group.empty()) {
            w.key(in, "group", first);
            w.string(m.group);
            first = false;
        }
        w.key(in, "id", first);
        w.uuid(m.id);
        if (m.kmMacroUID) {
            w.key(in, "kmMacroUID", false);
            w.string(*m.kmMacroUID);
        }
        w.key(in, "name", false);
        w.string(m.name);
        if (!m.offMacs.empty()) {
            w.key(in, "offMacs", false);
            w.strings(m.offMacs, in);
        }
        w.key(in, "steps", false);
        steps(m.steps, in);
        w.key(in, "triggers", false);
        w.array(m.triggers, in, [this](const MacroTrigger& t, int d) { trigger(t, d); });
        w.close(depth, '}');
    }
};

} // namespace

std::optional<std::string> macrosText(const std::vector<Macro>& macros) {
    MacrosWriter writer;
    std::string& out = writer.w.out;
    if (macros.empty()) return std::string("[]\n");
    std::size_t steps = 0;
    for (const Macro& m : macros) steps += m.steps.size();
    out.reserve(macros.size() * 1024 + steps * 900);
    out += "[\n";
    for (std::size_t i = 0; i < macros.size(); ++i) {
        if (i) out += ",\n";
        writer.w.indent(1);
        writer.macro(macros[i], 1);
    }
    out += "\n]\n";
    if (!writer.w.valid) return std::nullopt;
    return std::move(out);
}

std::optional<std::string> macroElementText(const Macro& macro) {
    MacrosWriter writer;
    writer.w.out.reserve(1024 + macro.steps.size() * 900);
    writer.w.indent(1);
    writer.macro(macro, 1);
    if (!writer.w.valid) return std::nullopt;
    return std::move(writer.w.out);
}

// --- reading ------------------------------------------------------------------------------------

namespace {

enum StepMember {
    sAppPath, sBundleID, sClicks, sCount, sDays, sDest, sDx, sDy, sEnd, sFind, sId, sKeepGoing, sKey, sKeys,
    sKind, sMacro, sMacs, sMemo, sMenu, sMode, sNewWindow, sOff, sOtherwise, sPath, sReplace, sSeconds,
    sSpot, sStart, sText, sThen, sUrls, sVarName,
};
constexpr std::array<std::string_view, 32> kStepMembers{
    "appPath", "bundleID", "clicks", "count", "days", "dest", "dx", "dy", "end", "find", "id",
    "keepGoing", "key", "keys", "kind", "macro", "macs", "memo", "menu", "mode", "newWindow", "off",
    "otherwise", "path", "replace", "seconds", "spot", "start", "text", "then", "urls", "varName",
};

enum TriggerMember { tAbbr, tAppName, tAppPath, tBundleID, tDay, tDays, tEvent, tId, tKind, tMac, tOff, tPath, tRepeatMode, tTime };
constexpr std::array<std::string_view, 14> kTriggerMembers{
    "abbr", "appName", "appPath", "bundleID", "day", "days", "event", "id", "kind", "mac", "off", "path", "repeatMode", "time",
};

constexpr std::array<std::string_view, 2> kKeyMembers{"keyCode", "modifiers"};

enum MacroMember { mGroup, mId, mKmMacroUID, mName, mOffMacs, mSteps, mTriggers };
constexpr std::array<std::string_view, 7> kMacroMembers{"group", "id", "kmMacroUID", "name", "offMacs", "steps", "triggers"};

constexpr std::int64_t kIntMin = std::numeric_limits<int>::min();
constexpr std::uint64_t kIntMax = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
constexpr std::uint64_t kUint32Max = std::numeric_limits<std::uint32_t>::max();

// Each read gives false for what it does not take; a value of null leaves the default, as the
// common reading rules do. A member seen twice is the library's to settle.
class MacrosReader {
public:
    explicit MacrosReader(std::string_view text) : c_(text) {}

    bool list(std::vector<Macro>& out) {
        bool more = false;
        if (!c_.open('[', more)) return false;
        while (more) {
            out.emplace_back(Uuid{});
            if (!macro(out.back()) || !c_.next(']', more)) return false;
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
    bool integer(int& out) { return c_.integer(out, kIntMin, kIntMax); }
    bool texts(std::vector<std::string>& out) {
        out.clear();
        bool more = false;
        if (!c_.open('[', more)) return false;
        while (more)
            if (!text(out.emplace_back()) || !c_.next(']', more)) return false;
        return true;
    }
    bool integers(std::vector<int>& out) {
        out.clear();
        bool more = false;
        if (!c_.open('[', more)) return false;
        while (more)
            if (!integer(out.emplace_back()) || !c_.next(']', more)) return false;
        return true;
    }

    bool keyCombo(KeyCombo& out) {
        bool more = false;
        if (!c_.open('{', more)) return false;
        std::uint64_t seen = 0;
        std::size_t hint = 0;
        while (more) {
            int member = -1;
            if (!c_.member(kKeyMembers, hint, member)) return false;
            if (member < 0) {
                if (!c_.skip(3)) return false;
            } else {
                // Both are required: null is missing.
                if (!once(seen, member)) return false;
                if (!c_.integer(member == 0 ? out.keyCode : out.modifiers, 0, kUint32Max)) return false;
            }
            if (!c_.next('}', more)) return false;
        }
        return seen == 3;
    }

    bool steps(std::vector<MacroStep>& out, int level) {
        out.clear();
        bool more = false;
        if (!c_.open('[', more)) return false;
        while (more) {
            // Made with an id, the step draws no random one only to drop it.
            out.emplace_back(Uuid{});
            if (!step(out.back(), level) || !c_.next(']', more)) return false;
        }
        return true;
    }

    bool step(MacroStep& s, int level) {
        if (level >= maxStepDepth) return false;
        bool more = false;
        if (!c_.open('{', more)) return false;
        std::uint64_t seen = 0;
        std::size_t hint = 0;
        bool hasId = false;
        std::optional<std::string> keysText;
        while (more) {
            int member = -1;
            if (!c_.member(kStepMembers, hint, member)) return false;
            if (member < 0) {
                if (!c_.skip(2 + 2 * level)) return false;
            } else if (!once(seen, member)) {
                return false;
            } else if (!c_.null()) {
                bool ok = true;
                switch (member) {
                case sAppPath: ok = text(s.appPath); break;
                case sBundleID: ok = text(s.bundleID.emplace()); break;
                case sClicks: ok = integer(s.clicks); break;
                case sCount: ok = integer(s.count); break;
                case sDays: ok = integers(s.days); break;
                case sDest: ok = text(s.dest); break;
                case sDx: ok = integer(s.dx); break;
                case sDy: ok = integer(s.dy); break;
                case sEnd: ok = text(s.end); break;
                case sFind: ok = text(s.find); break;
                case sId:
                    ok = uuid(s.id);
                    hasId = true;
                    break;
                case sKeepGoing: ok = c_.boolean(s.keepGoing); break;
                case sKey: ok = keyCombo(s.key.emplace()); break;
                case sKeys: ok = text(keysText.emplace()); break;
                case sKind: ok = named(s.kind); break;
                case sMacro: ok = uuid(s.macro.emplace()); break;
                case sMacs: ok = texts(s.macs); break;
                case sMemo: ok = text(s.memo); break;
                case sMenu: ok = texts(s.menu); break;
                case sMode: ok = text(s.mode); break;
                case sNewWindow: ok = c_.boolean(s.newWindow); break;
                case sOff: ok = c_.boolean(s.off); break;
                case sOtherwise: ok = steps(s.otherwise, level + 1); break;
                case sPath: ok = text(s.path); break;
                case sReplace: ok = text(s.replace); break;
                case sSeconds: ok = c_.real(s.seconds); break;
                case sSpot: ok = named(s.spot); break;
                case sStart: ok = text(s.start); break;
                case sText: ok = text(s.text); break;
                case sThen: ok = steps(s.then, level + 1); break;
                case sUrls: ok = texts(s.urls); break;
                case sVarName: ok = text(s.varName); break;
                default: ok = false;
                }
                if (!ok) return false;
            }
            if (!c_.next('}', more)) return false;
        }
        // Steps stored before keys were objects hold the key as its text.
        if (!s.key && keysText) s.key = KeyCombo::parse(*keysText);
        if (!hasId) s.id = Uuid::random();
        return true;
    }

    bool trigger(MacroTrigger& t) {
        bool more = false;
        if (!c_.open('{', more)) return false;
        std::uint64_t seen = 0;
        std::size_t hint = 0;
        bool hasId = false;
        while (more) {
            int member = -1;
            if (!c_.member(kTriggerMembers, hint, member)) return false;
            if (member < 0) {
                if (!c_.skip(4)) return false;
            } else if (!once(seen, member)) {
                return false;
            } else if (!c_.null()) {
                bool ok = true;
                switch (member) {
                case tAbbr: ok = text(t.abbr); break;
                case tAppName: ok = text(t.appName); break;
                case tAppPath: ok = text(t.appPath); break;
                case tBundleID: ok = text(t.bundleID); break;
                case tDay: ok = integer(t.day); break;
                case tDays: ok = integers(t.days); break;
                case tEvent: ok = named(t.event); break;
                case tId:
                    ok = uuid(t.id);
                    hasId = true;
                    break;
                case tKind: ok = named(t.kind); break;
                case tMac: ok = text(t.mac); break;
                case tOff: ok = c_.boolean(t.off); break;
                case tPath: ok = text(t.path); break;
                case tRepeatMode: ok = named(t.repeatMode); break;
                case tTime: ok = text(t.time); break;
                default: ok = false;
                }
                if (!ok) return false;
            }
            if (!c_.next('}', more)) return false;
        }
        if (!hasId) t.id = Uuid::random();
        return true;
    }

    bool triggers(std::vector<MacroTrigger>& out) {
        out.clear();
        bool more = false;
        if (!c_.open('[', more)) return false;
        while (more) {
            out.emplace_back(Uuid{});
            if (!trigger(out.back()) || !c_.next(']', more)) return false;
        }
        return true;
    }

    bool macro(Macro& m) {
        bool more = false;
        if (!c_.open('{', more)) return false;
        std::uint64_t seen = 0;
        std::size_t hint = 0;
        bool hasId = false;
        while (more) {
            int member = -1;
            if (!c_.member(kMacroMembers, hint, member)) return false;
            if (member < 0) {
                if (!c_.skip(2)) return false;
            } else if (!once(seen, member)) {
                return false;
            } else if (!c_.null()) {
                bool ok = true;
                switch (member) {
                case mGroup: ok = text(m.group); break;
                case mId:
                    ok = uuid(m.id);
                    hasId = true;
                    break;
                case mKmMacroUID: ok = text(m.kmMacroUID.emplace()); break;
                case mName: ok = text(m.name); break;
                case mOffMacs: ok = texts(m.offMacs); break;
                case mSteps: ok = steps(m.steps, 0); break;
                case mTriggers: ok = triggers(m.triggers); break;
                default: ok = false;
                }
                if (!ok) return false;
            }
            if (!c_.next('}', more)) return false;
        }
        if (!hasId) m.id = Uuid::random();
        return true;
    }

    JsonCursor c_;
};

} // namespace

std::optional<std::vector<Macro>> readMacrosText(std::string_view text) {
    std::vector<Macro> out;
    if (!MacrosReader(text).list(out)) return std::nullopt;
    return out;
}

} // namespace varnok
