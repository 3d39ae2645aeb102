/*
 * Decides the conditions that steps branch on or wait for. The step's mode names the kind, and
 * label, check, valid and summary each switch over it, so a new kind needs a case in all four.
 * check answers from the step and the Context it is given, which brings the variables, the time
 * and the look-ups, and it keeps no state. A look-up that is not set makes its condition false.
 */
#include "macro/MacroCond.h"

#include "platform/AppID.h"
#include "base/L10n.h"
#include "base/Text.h"
#include "macro/MacroKinds.h"

#include <algorithm>

namespace varnok::MacroCond {

std::string label(Kind kind) {
    switch (kind) {
    case Kind::front: return L("前にあるアプリ");
    case Kind::running: return L("開いているアプリ");
    case Kind::window: return L("ウインドウの名前");
    case Kind::file: return L("ファイルがある");
    case Kind::variable: return L("変数の中身");
    case Kind::time: return L("時刻");
    case Kind::weekday: return L("曜日");
    }
    return {};
}

// A mode that names no kind falls back to front, so the switches below always have a kind to work
// with.
Kind kind(const MacroStep& step) { return caseNamed<Kind>(step.mode).value_or(Kind::front); }

namespace {
// An empty part would be found in every text, so check turns that case away beforehand.
bool containsCaseless(const std::string& text, const std::string& part) {
    return toLowerFull(text).find(toLowerFull(part)) != std::string::npos;
}
} // namespace

bool check(const MacroStep& step, const Context& ctx) {
    switch (kind(step)) {
    case Kind::front: return step.bundleID && ctx.front && platform::sameApp(*step.bundleID, *ctx.front);
    case Kind::running: return step.bundleID && ctx.running && ctx.running(*step.bundleID);
    case Kind::window: {
        const std::string part = MacroVars::expand(step.text, ctx.vars, ctx.around);
        // Tested after expansion: a text made only of an empty variable gives false instead of
        // matching every window.
        if (part.empty() || !ctx.windowTitle) return false;
        const auto title = ctx.windowTitle();
        return title && containsCaseless(*title, part);
    }
    case Kind::file: {
        const std::string path = MacroFiles::resolve(step.path, ctx.vars, ctx.around, ctx.home);
        return ctx.exists && ctx.exists(path);
    }
    case Kind::variable: {
        auto it = ctx.vars.find(step.varName);
        // A variable never set is treated like an empty one.
        const std::string value = it == ctx.vars.end() ? std::string() : it->second;
        const std::string part = MacroVars::expand(step.find, ctx.vars, ctx.around);
        // Without a search text this asks whether the variable has content. Otherwise case counts,
        // unlike for window titles: "Report" contains "port" but not "PORT".
        return part.empty() ? !value.empty() : value.find(part) != std::string::npos;
    }
    case Kind::time: {
        const auto s = minutes(step.start), e = minutes(step.end);
        if (!s || !e) return false;
        const CalendarDay c = calendarDay(ctx.now, ctx.around.timeZone);
        const int t = c.hour * 60 + c.minute;
        // The start belongs to the span, the end does not. From 22:00 to 06:00 is 1320 to 360, so
        // the next line handles it as crossing midnight: 23:30 (1410) is inside, 06:00 (360) is
        // not. Equal times match nothing.
        if (*s < *e) return *s <= t && t < *e;
        if (*e < *s) return t >= *s || t < *e;
        return false;
    }
    case Kind::weekday: {
        const CalendarDay c = calendarDay(ctx.now, ctx.around.timeZone);
        return std::find(step.days.begin(), step.days.end(), c.weekday) != step.days.end();
    }
    }
    return false;
}

bool valid(const MacroStep& step) {
    switch (kind(step)) {
    case Kind::front:
    case Kind::running: return step.bundleID.has_value();
    case Kind::window: return filled(step.text);
    case Kind::file: return filled(step.path);
    case Kind::variable: return filled(step.varName);
    // Times and weekdays are accepted only for ifThen, so a waitFor step with either mode is
    // invalid.
    case Kind::time: return minutes(step.start) && minutes(step.end) && step.kind == MacroStep::Kind::ifThen;
    case Kind::weekday: return !step.days.empty() && step.kind == MacroStep::Kind::ifThen;
    }
    return false;
}

std::string summary(const MacroStep& step) {
    switch (kind(step)) {
    case Kind::front: return step.bundleID ? L("前にあるアプリが %@", step.appName()) : L("（アプリがありません）");
    case Kind::running: return step.bundleID ? L("%@ が開いている", step.appName()) : L("（アプリがありません）");
    case Kind::window: return step.text.empty() ? L("（名前がありません）") : L("ウインドウの名前に「%@」", step.text);
    case Kind::file: return step.path.empty() ? L("（場所がありません）") : L("%@ がある", lastPathComponent(step.path));
    case Kind::variable:
        if (step.varName.empty()) return L("（変数の名前がありません）");
        return step.find.empty() ? L("%@ が空でない", step.varName) : L("%@ に「%@」", step.varName, step.find);
    case Kind::time: return step.start + "〜" + step.end;
    case Kind::weekday: {
        if (step.days.empty()) return L("（曜日がありません）");
        // Sorts a copy, so days stored as 5, 2 are shown as 2, 5 while the step keeps its order.
        std::vector<int> sorted = step.days;
        std::sort(sorted.begin(), sorted.end());
        std::string s;
        for (std::size_t i = 0; i < sorted.size(); ++i) s += (i ? "・" : "") + dayName(sorted[i]);
        return s;
    }
    }
    return {};
}

} // namespace varnok::MacroCond
