/*
 * Turns the stored data of a step into what its editor shows, and works out the small edits the
 * editor makes. Stored modes are plain strings, so a mode that is empty or unknown for its kind is
 * mapped to an option that exists, and the step itself is left as it was. The list functions take
 * or build a list and return the new one. Only duplicated changes its caller's tree, and it does
 * so by swapping in a finished copy. Labels are translated first and get their number afterwards.
 */
#include "macro/StepChoices.h"

#include "base/L10n.h"
#include "macro/MacroKinds.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <set>

namespace varnok::StepChoices {

using K = MacroStep::Kind;

namespace {

// Keeps the stored text when it is exactly the name of a case of E, else gives the name of the
// fallback case.
template <class E>
std::string knownOr(const std::string& mode, E fallback) {
    return caseNamed<E>(mode) ? mode : std::string(caseName(fallback));
}

// Replaces the first occurrence of slot only. A translated format must carry the slot letter for
// letter ("%.1f", "%g"), since a format without it comes back with no number in it.
std::string filled(std::string format, std::string_view slot, const std::string& value) {
    const auto at = format.find(slot);
    if (at != std::string::npos) format.replace(at, slot.size(), value);
    return format;
}

// seen decides whether a name is new and out keeps the order of first appearance, which the sorted
// set alone would lose. Steps without a variable name are passed over.
void collectNames(const std::vector<MacroStep>& list, std::vector<std::string>& out, std::set<std::string>& seen) {
    for (const MacroStep& s : list)
        for (const MacroStep* each : s.all())
            if (!each->varName.empty() && seen.insert(each->varName).second) out.push_back(each->varName);
}

} // namespace

// waitFor gets the waitable kinds only; every other step kind gets all the cases, in the order of
// the case table.
std::vector<MacroCond::Kind> offeredConditions(MacroStep::Kind kind) {
    if (kind == K::waitFor) return {MacroCond::waitable.begin(), MacroCond::waitable.end()};
    std::vector<MacroCond::Kind> all;
    for (const auto& c : EnumCases<MacroCond::Kind>::cases) all.push_back(c.first);
    return all;
}

// A mode can name a real condition and still fall back to front, when that condition is not among
// those offered for this kind of step.
MacroCond::Kind conditionKind(const std::string& mode, const std::vector<MacroCond::Kind>& offered) {
    const auto kind = caseNamed<MacroCond::Kind>(mode);
    if (kind && std::find(offered.begin(), offered.end(), *kind) != offered.end()) return *kind;
    return MacroCond::Kind::front;
}

std::string shownMode(const MacroStep& step) {
    const std::string& m = step.mode;
    switch (step.kind) {
    case K::editText: return m.empty() ? std::string("trim") : m;
    case K::clipboard: return m == "get" ? "get" : "set";
    case K::repeatSteps: return m == "lines" ? "lines" : "times";
    case K::chromeTab: return knownOr(m, MacroBrowser::Mode::focus);
    case K::windowOp: return knownOr(m, WindowOpMode::nextScreen);
    case K::click: return m == "screen" || m == "image" ? m : std::string("window");
    case K::fileOp: return std::string(caseName(MacroFiles::mode(step)));
    // Both go through the offered list, so the same stored mode can show as itself in an ifThen
    // and as front in a waitFor.
    case K::ifThen:
    case K::waitFor: return std::string(caseName(conditionKind(m, offeredConditions(step.kind))));
    default: return m;
    }
}

// The two sides are judged apart: 199 by 150 fills in width 1200 and leaves height unset, while
// 200 by 150 sets neither.
SizeDefaults sizeDefaults(int dx, int dy) {
    SizeDefaults d;
    if (dx < 200) d.width = 1200;
    if (dy < 150) d.height = 800;
    return d;
}

std::vector<int> toggledDay(std::vector<int> days, int day, bool on) {
    if (on) {
        if (std::find(days.begin(), days.end(), day) == days.end()) days.push_back(day);
    } else {
        days.erase(std::remove(days.begin(), days.end(), day), days.end());
    }
    return days;
}

// 540 is 9 * 60, minutes counted from midnight.
int shownMinutes(const std::string& text) { return MacroCond::minutes(text).value_or(540); }

std::string timeText(int hour, int minute) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d", hour, minute);
    return buf;
}

// Anything below 1 takes the one-decimal form, so 0.5 gives "0.5 秒". to_chars ignores the locale
// and keeps the point a point. It reports an error when the digits do not fit in buf, which a huge
// negative number can cause, and the label then shows 0.0.
std::string waitLabel(double seconds) {
    if (seconds < 1) {
        char buf[64];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, seconds, std::chars_format::fixed, 1);
        const std::string number = ec == std::errc() ? std::string(buf, end) : std::string("0.0");
        return filled(L("%.1f 秒"), "%.1f", number);
    }
    return secondsLabel(seconds);
}

std::string secondsLabel(double seconds) { return filled(L("%g 秒"), "%g", formatG(seconds)); }

std::vector<std::string> variableNames(const std::vector<MacroStep>& root, const std::string& current) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    collectNames(root, out, seen);
    // The current name goes only after the whole tree is read, so it is missing from the result
    // however many steps use it.
    out.erase(std::remove(out.begin(), out.end(), current), out.end());
    return out;
}

std::vector<std::string> offeredMacs(const std::vector<std::string>& known, const std::vector<std::string>& macs) {
    std::vector<std::string> out = known;
    // The search runs over out as it grows, so a name repeated in macs is added once. Repeats
    // already in known stay.
    for (const std::string& m : macs)
        if (std::find(out.begin(), out.end(), m) == out.end()) out.push_back(m);
    return out;
}

std::vector<std::string> toggledMac(std::vector<std::string> macs, const std::string& name, bool on) {
    if (on) {
        if (std::find(macs.begin(), macs.end(), name) == macs.end()) macs.push_back(name);
    } else {
        macs.erase(std::remove(macs.begin(), macs.end(), name), macs.end());
    }
    return macs;
}

std::vector<std::pair<std::optional<Uuid>, std::string>> callMacroRows(const MacroSeries& macros,
                                                                       const std::optional<Uuid>& shown) {
    std::vector<std::pair<std::optional<Uuid>, std::string>> rows{{std::nullopt, L("選択してください")}};
    for (const Macro& m : macros)
        if (!shown || m.id != *shown) rows.emplace_back(m.id, m.name);
    return rows;
}

// Finds the step by id, renews a copy of it, and uses the id of the step that follows it in the
// slot's list as the insertion point. For a list a, b, c and the step a, before is b.
bool duplicated(std::vector<MacroStep>& root, const StepSlot& slot, const Uuid& id) {
    const MacroStep* now = StepTree::find(root, id);
    if (!now) return false;
    MacroStep copy = now->renewed();
    std::optional<Uuid> before;
    // before stays empty when the step is the last one or is not in this list. Writing i + 1 <
    // size() also keeps an empty list from wrapping around below zero.
    if (const auto* mine = StepTree::list(root, slot))
        for (std::size_t i = 0; i + 1 < mine->size(); ++i)
            if ((*mine)[i].id == id) before = (*mine)[i + 1].id;
    // The insertion is tried on a copy of the tree, so a slot that is gone leaves root untouched.
    std::vector<MacroStep> changed = root;
    if (!StepTree::insert(changed, std::move(copy), slot, before)) return false;
    root = std::move(changed);
    return true;
}

// A selection whose macro is no longer in the list counts as no selection. Only an empty list
// gives no macro at all.
std::optional<Uuid> shownMacro(const MacroSeries& macros, const std::optional<Uuid>& selection) {
    if (selection)
        for (const Macro& m : macros)
            if (m.id == *selection) return m.id;
    if (macros.empty()) return std::nullopt;
    return macros.front().id;
}

} // namespace varnok::StepChoices
