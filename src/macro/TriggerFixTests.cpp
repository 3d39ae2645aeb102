/*
 * Runs the trigger rules of MacroTriggerCenter and AbbrWatch on macros built in memory and gathers
 * one titled result per check. The small helpers at the top build macros and triggers and print
 * found values, so that a failing check shows what came back and not just that it failed. Each
 * block stands alone apart from the shared macros A, B and C, and results are added in the order
 * they are listed. Times are plain offsets from a fixed moment and file existence is answered by a
 * function passed in, so nothing outside is consulted.
 */
#include "macro/TriggerFixTests.h"

#include "macro/MacroTriggerCenter.h"
#include "platform/KeyCodes.h"

#include <algorithm>
#include <set>

namespace varnok::TriggerFixTests {

namespace {

using K = MacroTrigger::Kind;
using Arrival = MacroTriggerCenter::Arrival;

// The Mac name handed to the rules as the one they run on; other stands for a different Mac whose
// triggers must not count here.
constexpr const char* here = "TEST-MAC";
constexpr const char* other = "OTHER-MAC";
// An arbitrary base time. The checks use only distances from it, such as T + 3 for a run that
// ended three later.
constexpr TimePoint T = 1'000'000;

// The platform's default printing of the values the details show.
std::string quoted(const std::string& s) { return "\"" + s + "\""; }
std::string list(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + quoted(items[i]);
    return out + "]";
}
std::string counts(const std::vector<std::size_t>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + std::to_string(items[i]);
    return out + "]";
}
// An empty table prints as "[:]", which sets it apart from an empty list, "[]".
std::string table(const std::map<std::string, std::vector<std::string>>& t) {
    if (t.empty()) return "[:]";
    std::string out = "[";
    bool first = true;
    for (const auto& [k, v] : t) {
        out += (first ? "" : ", ") + quoted(k) + ": " + list(v);
        first = false;
    }
    return out + "]";
}
std::string optional(const std::optional<std::string>& s) { return s ? quoted(*s) : "nil"; }
std::string plan(const MacroTriggerCenter::HeldPlan& p) {
    return "(run: " + list(p.run) + ", depth: " + std::to_string(p.depth) + ", stopped: " + list(p.stopped) + ")";
}

MacroTrigger abbr(std::string text, bool off = false, std::string mac = "") {
    MacroTrigger t = MacroTrigger::make(K::abbr, std::move(mac));
    t.abbr = std::move(text);
    t.off = off;
    return t;
}
Macro macro(std::string name, std::vector<MacroTrigger> triggers) {
    Macro m = Macro::make(std::move(name));
    m.triggers = std::move(triggers);
    return m;
}

// The found table must equal the expected one exactly, so an extra overlap fails the check as much
// as a lacking one.
SelfTest::Result overlaps(std::string title, const std::vector<Macro>& macros,
                          const std::map<std::string, std::vector<std::string>>& expected) {
    const auto found = MacroTriggerCenter::duplicateAbbrs(macros, here);
    return {std::move(title), found == expected, table(found)};
}

// Types the keys one at a time, handing the buffer that feed returns to the next call as a real
// run of typing would. codes and chars must have the same length, because one index reads both.
// When several keys hit, the last hit is returned.
std::optional<std::string> hitOf(const std::vector<std::int64_t>& codes, const std::vector<std::string>& chars,
                                 const AbbrWatch::Abbrs& abbrs) {
    std::string buffer;
    std::optional<std::string> hit;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        auto fed = AbbrWatch::feed(buffer, codes[i], false, chars[i], true, abbrs);
        buffer = std::move(fed.buffer);
        if (fed.hit) hit = fed.hit;
    }
    return hit;
}

} // namespace

SelfTest::Results selfTestResults() {
    SelfTest::Results out;
    // A and B share ";a" and C has ";b": one clash and one macro without any, used by several
    // checks below.
    const Macro A = macro("A", {abbr(";a")}), B = macro("B", {abbr(";a")}), C = macro("C", {abbr(";b")});

    // This one must find something. Without it, the empty tables expected below would also pass
    // with a rule that never finds an overlap.
    out.push_back(overlaps("略語の重なり: 重ねたものを拾う（陽性対照）", {A, B, C}, {{";a", {"A", "B"}}}));
    out.push_back(overlaps("略語の重なり: 重ならなければ空", {A, C}, {}));
    // The table holds one entry per trigger and not per macro, so D is named twice for its two
    // equal abbreviations.
    out.push_back(overlaps("略語の重なり: 同じマクロに2つ", {macro("D", {abbr(";c"), abbr(";c")})}, {{";c", {"D", "D"}}}));
    // E's trigger is switched off and F's belongs to the other Mac, so ";a" is left with A alone
    // and there is no overlap.
    out.push_back(overlaps("略語の重なり: 止めたもの・ほかの Mac のものは数えない",
                           {A, macro("E", {abbr(";a", true)}), macro("F", {abbr(";a", false, other)})}, {}));

    {
        // A's notice must name B and must not name A itself. C's abbreviation is used nowhere
        // else, so it must give no notice at all.
        const auto first = MacroTriggerCenter::abbrNotice(A.triggers[0], A.triggers, {A, B, C}, here);
        const auto second = MacroTriggerCenter::abbrNotice(C.triggers[0], C.triggers, {A, B, C}, here);
        const bool ok = first && first->find("「B」") != std::string::npos &&
                        first->find("「A」") == std::string::npos && !second;
        out.push_back({"略語の欄の注意: ほかのマクロの名前を出し、自分は数えない", ok,
                       optional(first) + " / " + optional(second)});
    }
    {
        // Typing x ; a ends in both abbreviations and the longer one must win. Typing y ; a ends
        // only in ";a", which shows that the shorter one still works on its own.
        AbbrWatch::Abbrs abbrs{{"x;a", Uuid::random()}, {";a", Uuid::random()}};
        const auto first = hitOf({KeyCode::x, KeyCode::semicolon, KeyCode::a}, {"x", ";", "a"}, abbrs);
        const auto second = hitOf({KeyCode::y, KeyCode::semicolon, KeyCode::a}, {"y", ";", "a"}, abbrs);
        out.push_back({"略語: 「x;a」と打てば長いほう、「y;a」なら短いほう", first == "x;a" && second == ";a",
                       optional(first) + " / " + optional(second)});
    }
    {
        struct Sub {
            const char* title;
            TimePoint seen;
            bool running;
            std::optional<TimePoint> start, end;
            Arrival expected;
        };
        // Where a run is given with an end, it lasts from T to T + 3. A file seen at T + 4 is one
        // past the end and waits its turn as afterRun, while one seen at T + 7 is four past it and
        // counts as new. T - 3 lies before the start, so the run cannot have made that file.
        const Sub subs[] = {
            {"動いている間 → 保留", T + 1, true, T, std::nullopt, Arrival::hold},
            {"終わって1秒（知らせが遅れて届いた） → 終わったあとに動かす", T + 4, false, T, T + 3, Arrival::afterRun},
            {"終わって4秒 → すぐ動かす", T + 7, false, T, T + 3, Arrival::now},
            {"動く前に入った → すぐ動かす", T - 3, false, T, T + 3, Arrival::now},
            {"一度も動いていない → すぐ動かす", T + 5, false, std::nullopt, std::nullopt, Arrival::now},
        };
        // All rows make up one result. The titles of those that fail are collected, so the detail
        // names each wrong case.
        std::vector<std::string> wrong;
        for (const Sub& s : subs)
            if (MacroTriggerCenter::classifyArrival(s.seen, s.running, s.start, s.end) != s.expected) wrong.push_back(s.title);
        std::string detail;
        if (wrong.empty()) {
            detail = std::to_string(std::size(subs)) + "件 OK";
        } else {
            detail = "違う: ";
            for (std::size_t i = 0; i < wrong.size(); ++i) detail += (i ? "、" : "") + wrong[i];
        }
        out.push_back({"フォルダ: 動いている間に入ったものは保留、それ以外はすぐ動かす", wrong.empty(), detail});
    }
    // Stands in for the question whether a held file is still there, answering yes for any path.
    const auto all = [](const std::string&) { return true; };
    {
        const auto p = MacroTriggerCenter::planHeld({"/x/Downloads/2.pdf"}, 0, 3, all);
        out.push_back({"フォルダ: 動いている間に入った本物の新着は、終わったあとに1回動かす（捨てない）",
                       p.run == std::vector<std::string>{"/x/Downloads/2.pdf"} && p.depth == 1 && p.stopped.empty(), plan(p)});
    }
    {
        // Three held entries, of which 1.pdf is reported gone and 2.pdf appears twice, must come
        // down to a single run.
        const auto p = MacroTriggerCenter::planHeld({"/x/Downloads/1.pdf", "/x/Downloads/2.pdf", "/x/Downloads/2.pdf"}, 0, 3,
                                                    [](const std::string& path) { return path == "/x/Downloads/2.pdf"; });
        out.push_back({"フォルダ: 保留のうち、終わったときに残っていないもの（移した・自分で消したもの）は動かさない。同じファイルは1回",
                       p.run == std::vector<std::string>{"/x/Downloads/2.pdf"} && p.stopped.empty(), plan(p)});
    }
    {
        // Plays a macro whose every run drops another file into its own folder. The depth returned
        // by one plan goes into the next: 0, 1 and 2 each allow a run, then the fourth turn starts
        // at depth 3 and must stop out4.txt. The limit of ten turns ends the loop even if the rule
        // never stops the chain, and runs then comes out wrong.
        int depth = 0, runs = 0;
        std::vector<std::string> stopped;
        for (int turn = 1; turn <= 10 && stopped.empty(); ++turn) {
            const auto p = MacroTriggerCenter::planHeld({"/x/Downloads/out" + std::to_string(turn) + ".txt"}, depth,
                                                        MacroTriggerCenter::maxHeldChain, all);
            runs += static_cast<int>(p.run.size());
            depth = p.depth;
            stopped = p.stopped;
        }
        out.push_back({"フォルダ: 保留から続けて動くのは 3 回まで、4 回目は止めて記録に回す（陽性対照）",
                       runs == 3 && stopped == std::vector<std::string>{"/x/Downloads/out4.txt"},
                       "動いた " + std::to_string(runs) + " 回 / 止めた " + list(stopped)});
    }
    {
        // The depth is already at its limit of 3, yet with nothing held there is nothing to stop,
        // so stopped must stay empty.
        const auto p = MacroTriggerCenter::planHeld({}, 3, 3, all);
        out.push_back({"フォルダ: 保留が空なら何もしない（止めた記録も出さない）", p.run.empty() && p.stopped.empty(), plan(p)});
    }
    {
        // The macro has one trigger of each watched kind. Switched off here, each kind must count
        // 0; switched off on the other Mac only, each must count 1. The second half proves that
        // the triggers themselves are valid.
        MacroTrigger folder = MacroTrigger::make(K::folder, "");
        folder.path = "~/Downloads";
        Macro off = macro("止めた", {abbr(";z"), MacroTrigger::make(K::menubar, ""), folder, MacroTrigger::make(K::time, "")});
        off.offMacs = {here};
        Macro copy = off.renewed();
        copy.offMacs = {other};
        const auto count = [](const Macro& m) {
            std::vector<std::size_t> c;
            for (K kind : {K::abbr, K::menubar, K::folder, K::time}) c.push_back(m.triggersOf(kind, here).size());
            return c;
        };
        const auto a = count(off), b = count(copy);
        const bool ok = std::all_of(a.begin(), a.end(), [](std::size_t n) { return n == 0; }) &&
                        std::all_of(b.begin(), b.end(), [](std::size_t n) { return n == 1; });
        out.push_back({"この Mac では動かさない: 略語・メニューバー・フォルダ・時刻を見張らない（ほかの Mac で止めたものは見張る）", ok,
                       "止めた " + counts(a) + " / ほかの Mac " + counts(b)});
    }
    {
        // The switched-off macro shares ";a" with A, so both the table and the notice would report
        // it if offMacs were not looked at.
        Macro off = macro("止めた略語", {abbr(";a")});
        off.offMacs = {here};
        const auto t = MacroTriggerCenter::duplicateAbbrs({A, off}, here);
        const auto notice = MacroTriggerCenter::abbrNotice(A.triggers[0], A.triggers, {A, off}, here);
        out.push_back({"この Mac では動かさない: 略語の重なりに数えない", t.empty() && !notice,
                       table(t) + " / " + optional(notice)});
    }
    {
        Macro off = macro("止めた", {abbr(";z")});
        off.offMacs = {here};
        // A plain copy, not renewed(), keeps the same ids. offMacs is then the only difference,
        // and a changed signature can come from nothing else.
        Macro on = off;
        on.offMacs.clear();
        out.push_back({"この Mac では動かさない: 切り替えると見張りを張り直す（signature が変わる）",
                       MacroTriggerCenter::signature({off}) != MacroTriggerCenter::signature({on}), "offMacs だけ変えて比べた"});
    }
    return out;
}

} // namespace varnok::TriggerFixTests
