/*
 * Decides whether a macro's trigger is complete, whether it applies to a given Mac and whether its
 * time has come, and words it for display. A trigger is a plain value whose kind selects which of
 * its fields count, so validity, summary and matching each branch on the kind. Being due and being
 * applicable are separate questions: matches looks at neither off, mac nor isValid, so a caller
 * that needs both must also ask applies. Reading and writing JSON share one field table.
 */
#include "macro/MacroTrigger.h"

#include "base/JsonFields.h"
#include "base/L10n.h"
#include "base/Text.h"
#include "macro/Macro.h"
#include "macro/MacroTime.h"

#include <algorithm>

namespace varnok {

// The other fields keep their defaults, so a time trigger is valid at once (09:00, daily), while
// an app, folder or abbr trigger stays invalid until its own field is filled in.
MacroTrigger MacroTrigger::make(Kind kind, std::string machine) {
    MacroTrigger t;
    t.kind = kind;
    t.mac = std::move(machine);
    return t;
}

bool MacroTrigger::isValid() const {
    switch (kind) {
    case Kind::time:
        if (!MacroCond::minutes(time)) return false;
        if (repeatMode == Repeat::weekly && days.empty()) return false;
        // The day is checked for every repeat mode, so a daily trigger with day 0 is invalid too.
        // 31 is allowed because matches shortens it to the month's length.
        return day >= 1 && day <= 31;
    case Kind::app: return !bundleID.empty();
    case Kind::folder: return !trimWhitespace(path).empty();
    case Kind::abbr: {
        // Counted in graphemes, not bytes: one emoji built of several code points is still a
        // single character and too short.
        if (graphemeCount(abbr) < 2) return false;
        // A blank or a line break anywhere makes it no abbreviation.
        const std::u16string u = toUtf16(abbr);
        // Each blank listed is a single UTF-16 unit, and no half of a surrogate pair can equal
        // one, so comparing unit by unit is enough.
        for (char16_t c : u)
            if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\u3000' || c == u'\u00A0' ||
                (c >= u'\u2000' && c <= u'\u200A') || c == u'\u2028' || c == u'\u2029' || c == u'\u202F' ||
                c == u'\u205F' || c == u'\u1680' || c == u'\u0085' || c == u'\u000B' || c == u'\u000C')
                return false;
        return true;
    }
    case Kind::start:
    case Kind::wake:
    case Kind::menubar: return true;
    }
    return false;
}

bool MacroTrigger::applies(std::string_view machine) const {
    if (off || !isValid()) return false;
    // An empty mac is settled before macsMatch is asked.
    return mac.empty() || macsMatch({mac}, machine);
}

std::string MacroTrigger::summary() const {
    const std::string suffix = mac.empty() ? std::string() : L("（%@ だけ）", mac);
    switch (kind) {
    case Kind::time: {
        std::string repeat;
        if (repeatMode == Repeat::daily) {
            repeat = L("毎日");
        } else if (repeatMode == Repeat::weekly) {
            // Sorted in a copy: the stored order stays as it is, and it counts when two triggers
            // are compared.
            std::vector<int> sorted = days;
            std::sort(sorted.begin(), sorted.end());
            std::string names;
            for (std::size_t i = 0; i < sorted.size(); ++i) names += (i ? "・" : "") + MacroCond::dayName(sorted[i]);
            repeat = L("毎週 ") + names;
        } else {
            repeat = L("毎月 %@日", std::to_string(day));
        }
        return repeat + " " + time + suffix;
    }
    case Kind::app:
        return (appName.empty() ? L("（アプリを選択してください）") : L("%@ を%@", appName, label(event))) + suffix;
    case Kind::folder: return (path.empty() ? L("（フォルダを選択してください）") : L("%@ に入ったとき", path)) + suffix;
    case Kind::abbr: return (abbr.empty() ? L("（略語を入れてください）") : L("「%@」と打ったとき", abbr)) + suffix;
    case Kind::start:
    case Kind::wake:
    case Kind::menubar: return label(kind) + suffix;
    }
    return suffix;
}

bool MacroTrigger::matches(TimePoint t, std::string_view timeZoneId) const {
    // Tested before the calendar is worked out, so a trigger that cannot be due skips that
    // conversion.
    if (kind != Kind::time || !MacroCond::minutes(time)) return false;
    return matches(calendarDay(t, timeZoneId));
}

bool MacroTrigger::matches(const CalendarDay& c) const {
    if (kind != Kind::time) return false;
    const auto m = MacroCond::minutes(time);
    if (!m) return false;
    // Compared as minutes of the day, so "09:00" is due throughout the minute 9 * 60 + 0 = 540;
    // the seconds play no part, and a caller asking twice within it gets true twice.
    if (c.hour * 60 + c.minute != *m) return false;
    switch (repeatMode) {
    case Repeat::daily: return true;
    case Repeat::weekly: return std::find(days.begin(), days.end(), c.weekday) != days.end();
    // A day past the month's end falls on its last day: 31 in a 30-day month gives min(30, 31) =
    // 30.
    case Repeat::monthly: return c.day == std::min(c.daysInMonth, day);
    }
    return false;
}

std::string label(MacroTrigger::Kind kind) {
    using K = MacroTrigger::Kind;
    switch (kind) {
    case K::time: return L("決めた時刻に");
    case K::app: return L("アプリを開いたとき");
    case K::folder: return L("フォルダにファイルが入ったとき");
    case K::start: return L("Mac の起動のとき");
    case K::wake: return L("スリープから戻ったとき");
    case K::abbr: return L("略語を打ったとき");
    case K::menubar: return L("メニューバーから");
    }
    return {};
}

std::string_view icon(MacroTrigger::Kind kind) {
    using K = MacroTrigger::Kind;
    switch (kind) {
    case K::time: return "schedule";
    case K::app: return "apps";
    case K::folder: return "folder_open";
    case K::start: return "power_settings_new";
    case K::wake: return "wb_sunny";
    case K::abbr: return "short_text";
    case K::menubar: return "menu";
    }
    return {};
}

std::string label(MacroTrigger::Repeat repeat) {
    switch (repeat) {
    case MacroTrigger::Repeat::daily: return L("毎日");
    case MacroTrigger::Repeat::weekly: return L("毎週");
    case MacroTrigger::Repeat::monthly: return L("毎月");
    }
    return {};
}

std::string label(MacroTrigger::AppEvent event) {
    return event == MacroTrigger::AppEvent::launch ? L("開いたとき") : L("前に来たとき");
}

namespace {
// The quoted names are the keys in saved files, so renaming one here changes the file form.
constexpr auto kTriggerFields = jsonFields(
    idField("id", &MacroTrigger::id),
    field("kind", &MacroTrigger::kind),
    field("time", &MacroTrigger::time),
    field("repeatMode", &MacroTrigger::repeatMode),
    field("days", &MacroTrigger::days),
    field("day", &MacroTrigger::day),
    field("bundleID", &MacroTrigger::bundleID),
    field("appName", &MacroTrigger::appName),
    field("appPath", &MacroTrigger::appPath),
    field("event", &MacroTrigger::event),
    field("path", &MacroTrigger::path),
    field("abbr", &MacroTrigger::abbr),
    field("mac", &MacroTrigger::mac),
    field("off", &MacroTrigger::off));
} // namespace

MacroTrigger JsonTraits<MacroTrigger>::read(const JsonValue& v) { return kTriggerFields.read(v); }

Json JsonTraits<MacroTrigger>::write(const MacroTrigger& t) { return kTriggerFields.write(t); }

} // namespace varnok
