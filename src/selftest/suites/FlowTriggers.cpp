// Checks 8, 9 and 10 of the flow suite: the time rule and the Mac rule of triggers, new files of a
// folder, typed abbreviations, the run-by-name search, and stored and older forms.

#include "base/Json.h"
#include "macro/AbbrWatch.h"
#include "macro/FinderFilter.h"
#include "macro/FolderWatch.h"
#include "macro/MacroTime.h"
#include "macro/MacroTrigger.h"
#include "selftest/suites/Detail.h"
#include "selftest/suites/FlowChecks.h"
#include "selftest/suites/SuiteHelpers.h"

#include <optional>

namespace varnok::SelfTest::Flow {

namespace {

// Used both to build the moments and to match them, so the results do not depend on the machine's
// own zone.
constexpr const char* kTriggerZone = "Asia/Tokyo";

struct DateCase {
    // Not owned: it points at a trigger local to timeAndMac, which outlives the table.
    const MacroTrigger* trigger;
    int month;
    int day;
    int minute;
    bool expected;
};

std::vector<std::string> namesOf(const std::vector<Macro>& macros) {
    std::vector<std::string> out;
    for (const Macro& m : macros) out.push_back(m.name);
    return out;
}

} // namespace

Result timeAndMac() {
    MacroTrigger daily = MacroTrigger::make(MacroTrigger::Kind::time, "");
    daily.time = "09:30";
    MacroTrigger weekly = daily;
    weekly.repeatMode = MacroTrigger::Repeat::weekly;
    weekly.days = {2, 4};
    MacroTrigger monthly = daily;
    monthly.repeatMode = MacroTrigger::Repeat::monthly;
    monthly.day = 31;
    // The hour is fixed at 9, so minute 30 fits and 31 does not. 7 December 2026 is a Monday, day
    // 2 of the weekly rule; the 8th is a Tuesday, day 3, and is not listed. Day 31 falls on 30
    // November, the month's last day, but not on 30 December.
    const std::vector<DateCase> cases{
        {&daily, 12, 8, 30, true},   {&daily, 12, 8, 31, false},   {&weekly, 12, 7, 30, true},
        {&weekly, 12, 8, 30, false}, {&monthly, 11, 30, 30, true}, {&monthly, 11, 29, 30, false},
        {&monthly, 12, 31, 30, true}, {&monthly, 12, 30, 30, false},
    };
    bool time = true;
    for (const DateCase& c : cases) {
        const auto at = calendarMoment(2026, c.month, c.day, 9, c.minute, kTriggerZone);
        if (!at || c.trigger->matches(*at, kTriggerZone) != c.expected) {
            time = false;
            break;
        }
    }
    // Asked only when the whole table held, so an earlier wrong answer is not overwritten.
    if (time) time = !validWithoutDays(weekly);
    MacroTrigger oneMac = MacroTrigger::make(MacroTrigger::Kind::wake, "Studio-Mac");
    oneMac.mac = "Studio-Mac";
    MacroTrigger anyMac = MacroTrigger::make(MacroTrigger::Kind::wake, "");
    // An empty Mac name means no restriction, so this trigger must apply to any name, here X.
    anyMac.mac.clear();
    const bool other = oneMac.applies("Travel-Book");
    const bool here = oneMac.applies("Studio-Mac");
    return {"マクロの動かし方: 時刻（毎日・毎週の曜日・毎月の日。月にない日は月末）と、動かす Mac の絞り込み",
            time && !other && here && anyMac.applies("X"),
            "time=" + boolText(time) + " other=" + boolText(other) + " here=" + boolText(here)};
}

Result foldersAbbrSearch() {
    // The second listing has the known files in another order; only 3.pdf is new, so position must
    // not matter.
    const std::vector<std::string> added =
        FolderWatch::added({"/a/1.pdf", "/a/2.pdf"}, {"/a/2.pdf", "/a/3.pdf", "/a/1.pdf"});
    // One abbreviation is the beginning of the other. The shorter is complete first, so typing
    // x;adr is expected to give ;ad before the r arrives.
    const AbbrWatch::Abbrs abbrs{{";adr", Uuid::random()}, {";ad", Uuid::random()}};
    struct Typed {
        const char* text;
        bool ascii;
        std::optional<std::string> expected;
    };
    // With ascii true, the abbreviation may follow other characters, and a return in the middle
    // breaks it. With ascii false, it must be all that was typed since the last space or return:
    // x;ad fails, ka␣;ad works. A deleted k still spoils the latter case until a return clears it.
    const std::vector<Typed> table{
        {"x;adr", true, ";ad"},   {";a⏎dr", true, std::nullopt}, {";a⌫;ad", true, ";ad"},
        {";ad", false, ";ad"},    {"x;ad", false, std::nullopt}, {"ka␣;ad", false, ";ad"},
        {"ka⏎;ad", false, ";ad"}, {"k⌫;ad", false, std::nullopt}, {"k⌫⏎;ad", false, ";ad"},
    };
    bool abbr = true;
    for (const Typed& t : table)
        if (typeIn(t.text, abbrs, t.ascii) != t.expected) {
            abbr = false;
            break;
        }
    const std::vector<Macro> macros{Macro::make("A社 - 月次"), Macro::make("B社 - 月次"), Macro::make("朝のアプリ")};
    const auto f1 = namesOf(FinderFilter::filter(macros, "月次"));
    // The reading あさ must not find 朝, since names are searched as written.
    const auto f2 = namesOf(FinderFilter::filter(macros, "あさ"));
    // The name has a dash between the two words, so the words are looked for separately and not as
    // one phrase.
    const auto f3 = namesOf(FinderFilter::filter(macros, "B社 月次"));
    const auto all = FinderFilter::filter(macros, "");
    const bool ok = added == std::vector<std::string>{"/a/3.pdf"} && abbr && f1.size() == 2 && f2.empty() &&
                    f3 == std::vector<std::string>{"B社 - 月次"} && all.size() == 3;
    return {"マクロの動かし方: フォルダに新しく入ったものだけ数える・略語は打ち終えたときだけ（改行で切れる・消して打ち直せる・日本語の入力は変換前の文字が略語だけのとき）・名前で探す",
            ok,
            "added=" + arrayText(added) + " abbr=" + boolText(abbr) + " f1=" + arrayText(f1) + " f2=" + arrayText(f2) +
                " f3=" + arrayText(f3)};
}

Result storedForms() {
    Macro stored = Macro::make("t");
    MacroTrigger folder = MacroTrigger::make(MacroTrigger::Kind::folder, "");
    folder.path = "~/Downloads";
    stored.triggers = {folder, MacroTrigger::make(MacroTrigger::Kind::menubar, "")};
    bool back = false;
    try {
        back = decodeJson<Macro>(writeJson(stored).dump()) == stored;
    } catch (const std::exception&) {
    }
    // An older form with no triggers entry must still be read, and give an empty list.
    const std::optional<Macro> old = macroFromData(R"({"name":"古い","steps":[]})");
    std::optional<MacroTrigger> partial;
    try {
        partial = decodeJson<MacroTrigger>(R"({"kind":"abbr","abbr":";x"})");
    } catch (const std::exception&) {
    }
    // The optionals are tested before they are dereferenced. The missing Mac name must come back
    // empty, and the trigger must be usable as it is.
    const bool ok = back && old && old->triggers.empty() && partial && partial->abbr == ";x" && partial->mac.empty() &&
                    partial->isValid();
    // Here -1 means the old form could not be read, while 0 means it was read without triggers.
    return {"マクロの動かし方: 保存して読み直すと同じ。動かし方のない古い形も読める。足りない項目は初めの値", ok,
            "back=" + boolText(back) + " old=" + std::to_string(old ? static_cast<long>(old->triggers.size()) : -1L) +
                " partial=" + describe(partial ? std::optional(partial->summary()) : std::nullopt)};
}

} // namespace varnok::SelfTest::Flow
