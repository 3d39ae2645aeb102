/*
 * Runs the rules of the history on made-up macros and times and returns a named pass or fail for
 * each case, with the computed value as detail where that helps. The cases go through plan, after,
 * overflow, the file names, collapse, applying and sameContent, and write no snapshot. Some are
 * controls that compare with a deliberately wrong expectation, so that a comparison which accepts
 * anything would show up.
 */
#include "macro/MacroHistory.h"

#include "base/Text.h"

#include <algorithm>

namespace varnok {

namespace {

// A whole second, so the rounding in fileName does not move it. The other times are offsets from
// it in seconds.
constexpr TimePoint t0 = 1'800'000'000;

// Only a replacement shows a date, because the other two kinds carry 0.
std::string planText(const MacroHistory::Plan& p) {
    switch (p.kind) {
    case MacroHistory::Plan::Kind::add: return "add";
    case MacroHistory::Plan::Kind::skip: return "skip";
    case MacroHistory::Plan::Kind::replace:
        return "replace(" + formatDate(p.date, "yyyy-MM-dd'T'HH:mm:ss'Z'", "en_US_POSIX", "UTC") + ")";
    }
    return {};
}

MacroHistory::Plan replaceAt(TimePoint d) { return {MacroHistory::Plan::Kind::replace, d}; }
MacroHistory::Plan add() { return {MacroHistory::Plan::Kind::add, 0}; }
MacroHistory::Plan skip() { return {MacroHistory::Plan::Kind::skip, 0}; }

// Newest holds only a pointer to old, which therefore has to live until plan returns; a list built
// in the call itself does.
MacroHistory::Plan planFor(TimePoint newest, const std::vector<Macro>& old, const std::vector<Macro>& now, TimePoint at,
                           bool mergeable = true) {
    return MacroHistory::plan(MacroHistory::Newest{newest, &old}, now, at, mergeable);
}

// Each version as name and number of steps, such as "テスト/2": enough to tell the sample macros
// apart.
std::string described(const std::vector<MacroHistory::Version>& items) {
    std::vector<std::string> parts;
    for (const auto& v : items) parts.push_back(v.macro.name + "/" + std::to_string(v.macro.steps.size()));
    return joined(parts, ", ");
}

} // namespace

SelfTest::Results MacroHistory::selfTestResults() {
    SelfTest::Results out;
    // The underscore keeps it from hiding the helper add(), which the expectations below use.
    auto add_ = [&out](std::string name, bool ok, std::string detail = {}) {
        out.push_back({std::move(name), ok, std::move(detail)});
    };

    // The samples are copies that differ in known ways: aPlus has one step more than a, r has
    // another name, and o is aPlus under another name. Without triggers, only name and steps can
    // tell them apart.
    Macro a = Macro::make("テスト", {MacroStep::make(MacroStep::Kind::wait)});
    a.triggers.clear();
    Macro aPlus = a;
    aPlus.steps.push_back(MacroStep::make(MacroStep::Kind::notify));
    Macro r = a;
    r.name = "名前を変えた";
    Macro o = aPlus;
    o.name = "別の中身";
    std::vector<TimePoint> d65;
    // 65 dates a minute apart, oldest first, from t0 to t0 + 3840.
    for (int k = 0; k < 65; ++k) d65.push_back(t0 + 60.0 * k);
    const std::vector<Macro> onlyA{a};

    const Plan p1 = plan(std::nullopt, onlyA, t0);
    add_("履歴: 控えがなければ残す", p1 == add(), planText(p1));

    // An hour is far beyond the merge window, so only the equal content can lead to a skip.
    const Plan p2 = planFor(t0, onlyA, onlyA, t0 + 3600);
    add_("履歴: 同じ中身なら残さない", p2 == skip(), planText(p2));

    const Plan p3 = planFor(t0, onlyA, {aPlus}, t0 + 300);
    add_("履歴: 最初に作ってから10分以内は、同じ名前のまま置き換える",
         p3 == replaceAt(t0) && after(p3, t0 + 300) == std::optional<TimePoint>(t0), planText(p3));

    const Plan p4 = planFor(t0, onlyA, {aPlus}, t0 + 660);
    add_("履歴: 10分を過ぎたら足す", p4 == add() && after(p4, t0 + 660) == std::optional<TimePoint>(t0 + 660),
         planText(p4));

    // A burst of four saves, the newest snapshot following each plan that writes.
    std::vector<Plan> burst;
    // The loop carries the newest snapshot forward as record does. The saves at 240 and 480 fall
    // within 600 seconds of t0 and replace it. The one at 720 is too late and adds, and the one at
    // 960 is 240 seconds after that, so it replaces t0 + 720. Each list differs from the one
    // before, so none is skipped.
    TimePoint newestDate = t0;
    std::vector<Macro> newestList = onlyA;
    const std::pair<std::vector<Macro>, TimePoint> saves[] = {
        {{aPlus}, t0 + 240}, {{r}, t0 + 480}, {{a, aPlus}, t0 + 720}, {{aPlus, r}, t0 + 960}};
    for (const auto& [list, at] : saves) {
        const Plan p = planFor(newestDate, newestList, list, at);
        burst.push_back(p);
        if (p.kind != Plan::Kind::skip) {
            newestDate = after(p, at).value_or(newestDate);
            newestList = list;
        }
    }
    std::vector<std::string> burstTexts;
    for (const Plan& p : burst) burstTexts.push_back(planText(p));
    add_("履歴: 編集し続けても、最初の時刻から10分で新しい控えになる",
         burst == std::vector<Plan>{replaceAt(t0), replaceAt(t0), add(), replaceAt(t0 + 720)}, joined(burstTexts, ", "));
    // The saves are 240 seconds apart, so a window that started anew with each save would replace
    // t0 four times.
    add_("履歴: 陽性対照（最後の保存から数える窓とは一致しない）", burst != std::vector<Plan>(4, replaceAt(t0)));

    // At 60 seconds the age alone would allow a replacement; mergeable being false turns it into
    // an addition.
    const Plan p7 = planFor(t0, onlyA, {aPlus}, t0 + 60, false);
    add_("履歴: 起動したときの控えは置き換えず、足す", p7 == add(), planText(p7));
    const Plan p8 = planFor(t0, onlyA, onlyA, t0 + 60, false);
    add_("履歴: 起動したときの控えと同じ中身なら残さない", p8 == skip(), planText(p8));

    const std::vector<TimePoint> dropped = overflow(d65, 60);
    // The dropped dates come back newest first, so the oldest, t0, stands last.
    add_("履歴: 60個を超えたら古い5つを削除",
         dropped == std::vector<TimePoint>{t0 + 240, t0 + 180, t0 + 120, t0 + 60, t0},
         "削除 " + std::to_string(dropped.size()) + " 個");
    // Exactly 60 is the edge: nothing may go yet.
    add_("履歴: 60個以下なら削除しない", overflow(std::vector<TimePoint>(d65.begin(), d65.begin() + 60), 60).empty());

    // One formatter both ways, so the zone does not matter.
    const std::string zone = defaultTimeZoneId();
    const std::string name = fileName(t0, zone);
    const std::optional<TimePoint> back = date(name, zone);
    add_("履歴: ファイル名の日時を読み戻せる", back && std::abs(*back - t0) < 1, name);
    add_("履歴: ほかの名前のファイルは控えとみなさない",
         !date("macros.json", zone) && !date("20261208-093000.txt", zone));

    // Against a, the second r falls to its neighbour although it comes from another folder, and a
    // itself falls as the current content. The last aPlus is then compared with the last one kept,
    // also aPlus, and falls too. That leaves r and one aPlus.
    const std::vector<Version> items{{t0 + 50, "A", r}, {t0 + 40, "B", r}, {t0 + 30, "A", aPlus}, {t0 + 20, "A", a},
                                     {t0 + 10, "A", aPlus}};
    const std::vector<Version> collapsed = collapse(items, a);
    add_("履歴: 今と同じ中身を外し、続けて同じものをまとめる", described(collapsed) == "名前を変えた/1, テスト/2",
         described(collapsed));
    // With a dropped, aPlus and o become neighbours. They differ only in name, and that must keep
    // both.
    const std::vector<Version> others{{t0 + 30, "A", aPlus}, {t0 + 20, "A", a}, {t0 + 10, "A", o}};
    const std::vector<Version> kept = collapse(others, a);
    add_("履歴: 中身の違うものはまとめない（陽性対照）", kept.size() == 2, std::to_string(kept.size()) + " 行");

    // Today's macro and the version differ in their triggers too: a restore that kept today's would
    // pass with both empty.
    Macro version = r;
    MacroTrigger at = MacroTrigger::make(MacroTrigger::Kind::time, "");
    at.time = "07:15";
    version.triggers = {at};
    Macro today = aPlus;
    today.triggers = {MacroTrigger::make(MacroTrigger::Kind::start, "")};
    const Macro restored = applying(version, today);
    add_("履歴: 戻しても id はそのまま、中身は前のバージョン",
         restored.id == today.id && restored.steps == version.steps && restored.triggers == version.triggers);

    // A single changed number inside one step has to count as different content, both in
    // sameContent and in plan's comparison of the lists.
    Macro h = a;
    h.steps[0].seconds += 1;
    add_("履歴: 陽性対照（手順を1つ変えると違う中身と見なす）",
         !sameContent(a, h) && planFor(t0, onlyA, {h}, t0 + 3600) != skip());
    // The first four dates are wrong in number and in order, so they must not equal the five that
    // are dropped.
    add_("履歴: 陽性対照（壊した期待値とは一致しない）",
         overflow(d65, 60) != std::vector<TimePoint>(d65.begin(), d65.begin() + 4));
    return out;
}

} // namespace varnok
