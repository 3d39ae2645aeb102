/*
 * Checks the macro library and its neighbours: search, ids, the stored JSON, the single-macro
 * file, the steps clipboard, templates, the recorder and the per-Mac switch. results() runs the
 * checks in order and returns one named entry with a verdict and the values seen for each. The
 * fixtures are built in code by searchList() and sample(). As copies get fresh ids, contents are
 * compared through norm(), which blanks the ids, while ids() collects them for the opposite
 * question, whether any was carried over.
 */
#include "macro/MacroLibraryTests.h"

#include "base/Json.h"
#include "base/Text.h"
#include "macro/MacroFile.h"
#include "macro/MacroLibrary.h"
#include "macro/MacroRecorder.h"
#include "macro/MacroTemplate.h"
#include "platform/BundleInfo.h"
#include "platform/NamedPasteboards.h"

#include <algorithm>
#include <set>

namespace varnok::MacroLibraryTests {

namespace {

std::string q(const std::string& s) { return "\"" + s + "\""; }
std::string list(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + q(items[i]);
    return out + "]";
}
std::string flag(bool b) { return b ? "true" : "false"; }

MacroStep step(MacroStep::Kind kind) { return MacroStep::make(kind); }

// Four macros that each serve a search case: one without a group standing first, with its text
// nested in an ifMac step; one alone in its group; and two sharing 経理, of which the first can be
// found by its page address.
std::vector<Macro> searchList() {
    MacroStep hello = step(MacroStep::Kind::text);
    hello.text = "おはようございます";
    MacroStep mac = step(MacroStep::Kind::ifMac);
    mac.macs = {"Mac-A1"};
    mac.then = {hello};
    Macro morning = Macro::make("朝の準備", {mac});
    Macro mail = Macro::make("メールを書く");
    mail.group = "連絡";
    MacroStep page = step(MacroStep::Kind::openPages);
    page.urls = {"https://www.example.com/invoice"};
    Macro invoice = Macro::make("請求書を開く", {page});
    invoice.group = "経理";
    Macro expense = Macro::make("経費の入力");
    expense.group = "経理";
    return {morning, mail, invoice, expense};
}

// The names of the found macros in section order, so a comparison with the result checks the order
// as well as the choice. The list must stay alive during the call, since the sections point into
// it.
std::vector<std::string> search(const std::vector<Macro>& macros, std::string_view query) {
    std::vector<std::string> out;
    for (const MacroLibrary::Section& s : MacroLibrary::sections(macros, query))
        for (const Macro* m : s.macros) out.push_back(m->name);
    return out;
}

// Ids of the steps and of those nested in them, so that a nested id left unchanged does not go
// unnoticed.
std::vector<Uuid> flattenedIds(const std::vector<MacroStep>& steps) {
    std::vector<Uuid> out;
    for (const MacroStep& s : steps)
        for (const MacroStep* each : s.all()) out.push_back(each->id);
    return out;
}

// Top-level kinds only; nested steps are not looked at.
std::vector<std::string> kinds(const std::vector<MacroStep>& steps) {
    std::vector<std::string> out;
    for (const MacroStep& s : steps) out.emplace_back(caseName(s.kind));
    return out;
}

// Turns a throw into false. Only exceptions derived from std::exception are caught; another kind
// would leave the whole run.
template <class F>
bool attempt(F&& f) {
    try {
        return f();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

Uuid zero() { return Uuid(); }

// Works on a copy and calls itself for both branches, so steps at any depth lose their ids. The
// other fields stay and take part in the comparison.
MacroStep norm(const MacroStep& s) {
    MacroStep out = s;
    out.id = zero();
    for (MacroStep& c : out.then) c = norm(c);
    for (MacroStep& c : out.otherwise) c = norm(c);
    return out;
}

// The kmMacroUID goes too, because renewed() is expected to drop it and would otherwise make equal
// contents look different. The check on renewed ids therefore tests that field on its own.
Macro norm(const Macro& m) {
    Macro out = m;
    out.id = zero();
    out.kmMacroUID.reset();
    for (MacroStep& s : out.steps) s = norm(s);
    for (MacroTrigger& t : out.triggers) t.id = zero();
    return out;
}

// The macro's own id, then those of its steps with the nested ones, then those of its triggers.
// For sample() that is 1 + 8 + 2 = 11.
std::vector<Uuid> ids(const Macro& m) {
    std::vector<Uuid> out{m.id};
    const std::vector<Uuid> steps = flattenedIds(m.steps);
    out.insert(out.end(), steps.begin(), steps.end());
    for (const MacroTrigger& t : m.triggers) out.push_back(t.id);
    return out;
}

// A macro with nesting in both branches, a repeat inside a branch, two triggers and a kmMacroUID,
// so that copying it touches each place where an id can sit. Other checks rely on steps[1] being
// the ifMac step with a wait in its otherwise branch.
Macro sample() {
    MacroStep pages = step(MacroStep::Kind::openPages);
    pages.urls = {"https://www.example.com/"};
    pages.newWindow = true;
    MacroStep hello = step(MacroStep::Kind::text);
    hello.text = "こんにちは";
    MacroStep pause = step(MacroStep::Kind::wait);
    pause.seconds = 2;
    MacroStep mac = step(MacroStep::Kind::ifMac);
    mac.macs = {"Mac-A1"};
    mac.then = {hello};
    mac.otherwise = {pause};
    MacroStep key = step(MacroStep::Kind::key);
    key.key = KeyCombo{1, KeyCombo::command};
    MacroStep repeat = step(MacroStep::Kind::repeatSteps);
    repeat.count = 2;
    repeat.then = {key};
    MacroStep none = step(MacroStep::Kind::notify);
    none.text = "なし";
    MacroStep branch = step(MacroStep::Kind::ifThen);
    branch.then = {repeat};
    branch.otherwise = {none};
    Macro m = Macro::make("見本", {pages, mac, branch});
    m.kmMacroUID = "km-uid-1";
    MacroTrigger folder = MacroTrigger::make(MacroTrigger::Kind::folder, "");
    folder.path = "~/Downloads";
    m.triggers = {folder, MacroTrigger::make(MacroTrigger::Kind::start, "")};
    return m;
}

// machine is the name of the Mac the checks run on; it goes to the templates and to the per-Mac
// switch. Calls that may throw are mostly wrapped, so that a failure becomes a failed entry and
// the later checks still run.
SelfTest::Results results(std::string_view machine) {
    SelfTest::Results out;
    auto add = [&out](std::string name, bool ok, std::string detail = {}) {
        out.push_back({std::move(name), ok, std::move(detail)});
    };
    const std::vector<Macro> macros = searchList();
    const std::string bundleID(platform::kOwnBundleID);

    // 1, 2, 3: search and groups.
    const auto byName = search(macros, "メール"), byGroup = search(macros, "経理"), bySteps = search(macros, "example"),
               nested = search(macros, "おはよう");
    // 経理 stands in no macro's name, so only the group can find those two. おはよう stands only in the
    // text nested under ifMac.
    add("検索: 名前・まとまり・手順の要約（入れ子の中も）で当たる",
        byName == std::vector<std::string>{"メールを書く"} &&
            byGroup == std::vector<std::string>{"請求書を開く", "経費の入力"} &&
            bySteps == std::vector<std::string>{"請求書を開く"} && nested == std::vector<std::string>{"朝の準備"},
        "名前 " + list(byName) + " まとまり " + list(byGroup) + " 手順 " + list(bySteps) + " 入れ子 " + list(nested));
    const auto both = search(macros, "請求 経理"), neither = search(macros, "請求 連絡"),
               wide = search(macros, "  経費\u3000入力 ");
    // 請求 is in the name and 経理 in the group, so words may be met in different fields. 請求 and 連絡
    // each hit a macro, but no single one holds both. The wide query has outer spaces and an
    // ideographic space; its two words are not adjacent in the name it finds.
    add("検索: 空白で区切った語は、すべて含むものだけ",
        both == std::vector<std::string>{"請求書を開く"} && neither.empty() && wide == std::vector<std::string>{"経費の入力"},
        "「請求 経理」" + list(both) + " 「請求 連絡」" + list(neither) + " 全角空白まじり " + list(wide));
    std::vector<std::string> sectionNames;
    // An empty query keeps all macros. The one without a group comes first in the list, yet its
    // section is expected last; groups() leaves the empty name out.
    for (const MacroLibrary::Section& s : MacroLibrary::sections(macros, "")) sectionNames.push_back(s.group);
    const std::vector<std::string> groupNames = MacroLibrary::groups(macros);
    add("まとまり: 最初に出た順、まとまりなしは最後",
        sectionNames == std::vector<std::string>{"連絡", "経理", ""} && groupNames == std::vector<std::string>{"連絡", "経理"},
        "sections " + list(sectionNames) + " groups " + list(groupNames));

    // 4: fresh ids.
    const Macro original = sample();
    const Macro renewed = original.renewed();
    const std::vector<Uuid> oldIds = ids(original), newIds = ids(renewed);
    // As sets these serve two ends: looking up old ids, and showing by their size whether an id
    // occurs twice.
    const std::set<Uuid> oldSet(oldIds.begin(), oldIds.end()), newSet(newIds.begin(), newIds.end());
    const std::size_t shared = std::size_t(std::count_if(newIds.begin(), newIds.end(), [&oldSet](const Uuid& u) {
        return oldSet.contains(u);
    }));
    const bool sameContent = norm(original) == norm(renewed);
    // No old id may return, the new ones must differ from each other, and there must be as many as
    // before. The equal count catches a step lost on the way, and the uniqueness a single new id
    // given to several parts.
    add("id の付け直し: マクロ・入れ子の手順・動かし方の id がすべて変わり、中身は同じ。kmMacroUID は nil",
        shared == 0 && newSet.size() == newIds.size() && newIds.size() == oldSet.size() && sameContent &&
            !renewed.kmMacroUID,
        "id " + std::to_string(oldSet.size()) + "→" + std::to_string(newIds.size()) + " 重なり " +
            std::to_string(shared) + " 中身が同じ " + flag(sameContent) + " kmMacroUID " + renewed.kmMacroUID.value_or("nil"));

    // 5, 6: the stored shape.
    Macro plain = Macro::make("素", {step(MacroStep::Kind::wait)});
    std::vector<std::string> keys;
    const Json stored = writeJson(plain);
    for (const auto& [key, value] : stored.items()) keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    // The test for any keys at all comes first; without it an empty object would pass, since it
    // lacks both names too.
    add("保存の形: group・offMacs が空なら JSON にキーを書かない",
        !keys.empty() && std::find(keys.begin(), keys.end(), "group") == keys.end() &&
            std::find(keys.begin(), keys.end(), "offMacs") == keys.end(),
        "キー " + list(keys));
    Macro grouped = plain;
    grouped.group = "経理";
    grouped.offMacs = {"Mac-B1"};
    // Each stays empty if its decoding throws, and the two have separate try blocks, so one
    // failure does not hide the result of the other.
    std::optional<Macro> back, old;
    try {
        back = decodeJson<Macro>(prettyJson(writeJson(grouped)));
    } catch (const std::exception&) {
    }
    try {
        old = decodeJson<Macro>(
            R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"古い","steps":[{"kind":"wait","seconds":2}],"triggers":[]})");
    } catch (const std::exception&) {
    }
    // The first half compares the whole macro, ids included, as plain storage must keep them. The
    // second reads JSON that has neither key and expects both fields empty with the step intact.
    add("保存の形: group・offMacs を読み戻せる。キーのない古い JSON も読める",
        back && *back == grouped && old && old->name == "古い" && old->group.empty() && old->offMacs.empty() &&
            !old->steps.empty() && old->steps[0].seconds == 2,
        "読み戻し " + (back ? back->group + "/" + list(back->offMacs) : std::string("失敗")) + " 古い " +
            (old ? old->name + "/" + old->group + "/" + list(old->offMacs) + "/" + std::to_string(old->steps.size())
                 : std::string("失敗")));

    // 7, 8: the single-macro file.
    Macro exported = sample();
    exported.group = "経理";
    exported.offMacs = {"Mac-C1"};
    std::optional<Macro> imported;
    try {
        imported = MacroFile::decode(MacroFile::encode(exported, "0"));
    } catch (const std::exception&) {
    }
    // Stays false when the import failed, so the check can't pass without a macro.
    bool fresh = false;
    if (imported) {
        const std::vector<Uuid> mine = ids(exported);
        const std::set<Uuid> before(mine.begin(), mine.end());
        // An import must not bring back an id of the exported macro, or two macros in one list
        // could share it. Contents are compared through norm() for the same reason.
        const std::vector<Uuid> now = ids(*imported);
        fresh = std::none_of(now.begin(), now.end(), [&before](const Uuid& u) { return before.contains(u); });
    }
    add("書き出し→読み込み: 中身は同じ、id は新しい", imported && norm(*imported) == norm(exported) && fresh,
        imported ? "中身が同じ " + flag(norm(*imported) == norm(exported)) : std::string("読めなかった"));
    std::optional<Macro> bare;
    try {
        bare = MacroFile::decode(
            R"({"name":"下書き","steps":[{"kind":"key","keys":"cmd+shift+t"},{"kind":"wait","seconds":1}]})");
    } catch (const std::exception&) {
    }
    // The comma drops the decoded macro and returns true, so attempt() gives false only when
    // decode throws. The check passes when both the broken text and the empty object are refused.
    const bool brokenFails = !attempt([] { return (MacroFile::decode("{ これは JSON ではない"), true); });
    const bool emptyFails = !attempt([] { return (MacroFile::decode("{}"), true); });
    // The optional is tested first, and the step count before steps[0] is read. The key has to be
    // set, which shows that the written form "cmd+shift+t" was understood.
    add("読み込み: マクロ1つの素の JSON も読める。壊れた JSON・空のものは失敗する",
        bare && bare->name == "下書き" && bare->steps.size() == 2 && bare->steps[0].key && brokenFails && emptyFails,
        "素の JSON " + (bare ? bare->name + "/" + std::to_string(bare->steps.size()) : std::string("失敗")) +
            " 壊れた JSON で失敗 " + flag(brokenFails) + " 空で失敗 " + flag(emptyFails));

    // 9: the steps pasteboard, on a private board of this check's own.
    {
        platform::Pasteboard& board = platform::Pasteboards::named(pasteboardName);
        // Cleared first, so that what an earlier run left on the board can't be pasted as this
        // run's result.
        board.clearContents();
        MacroStep wait = step(MacroStep::Kind::wait);
        wait.seconds = 3;
        // The first is the ifMac step with a step in each branch, so two steps are copied at the
        // top but four ids have to be renewed.
        const std::vector<MacroStep> copied{original.steps[1], wait};
        std::optional<std::vector<MacroStep>> pasted;
        try {
            MacroClipboard::copy(copied, board, bundleID);
            pasted = MacroClipboard::paste(board, bundleID);
        } catch (const std::exception&) {
        }
        // Placed after the try block, so the board is emptied and released even when copying or
        // pasting threw.
        board.clearContents();
        platform::Pasteboards::release(pasteboardName);
        bool same = false, renewedIds = false;
        if (pasted) {
            std::vector<MacroStep> a, b;
            for (const MacroStep& s : copied) a.push_back(norm(s));
            for (const MacroStep& s : *pasted) b.push_back(norm(s));
            same = a == b;
            // norm() would hide ids that were carried over, so they are compared on their own,
            // nested ones included.
            const std::vector<Uuid> before = flattenedIds(copied), after = flattenedIds(*pasted);
            renewedIds = std::none_of(after.begin(), after.end(), [&before](const Uuid& u) {
                return std::find(before.begin(), before.end(), u) != before.end();
            });
        }
        // pasted is empty when something threw; the detail then shows -1 in place of a count.
        add("手順の貼り付け: コピーした手順が、中身は同じで id は新しく戻る", pasted && same && renewedIds,
            "貼り付け " + std::to_string(pasted ? long(pasted->size()) : -1L) + "つ");
    }

    // 10: templates.
    bool named = true;
    // Goes through every template and stays false after the first one that doesn't take the given
    // name.
    for (MacroTemplate t : MacroTemplates::all)
        named = named && MacroTemplates::make(t, "ひな形の名前", std::string(machine)).name == "ひな形の名前";
    const Macro morning = MacroTemplates::make(MacroTemplate::morning, "x", std::string(machine));
    const Macro downloads = MacroTemplates::make(MacroTemplate::downloads, "x", std::string(machine));
    auto triggerKinds = [](const Macro& m) {
        std::vector<std::string> out;
        for (const MacroTrigger& t : m.triggers) out.emplace_back(caseName(t.kind));
        return out;
    };
    // Guards against a template without triggers; the empty path then fails the comparison below.
    const std::string downloadPath = downloads.triggers.empty() ? std::string() : downloads.triggers[0].path;
    add("ひな形: どれも名前が入る。朝は起動のとき、ダウンロードはフォルダのきっかけ",
        named && triggerKinds(morning) == std::vector<std::string>{"start"} &&
            triggerKinds(downloads) == std::vector<std::string>{"folder"} && downloadPath == "~/Downloads",
        "名前 " + flag(named) + " 朝 " + list(triggerKinds(morning)) + " ダウンロード " + list(triggerKinds(downloads)) +
            " " + downloadPath);

    // 11, 12, 13: the recorder's steps.
    const std::vector<MacroStep> typed = MacroRecording::steps({RecordEvent::key(0, 0, "a", 0.0), RecordEvent::key(11, 0, "b", 0.2),
                                                                RecordEvent::key(8, KeyCombo::shift, "C", 0.4),
                                                                RecordEvent::key(1, KeyCombo::command, "s", 0.6)});
    // The kinds are compared first, so typed[0] and typed[1] are read only when there are exactly
    // two steps. Shift does not break the run of typing, which gives "abC", while the command key
    // ends it and becomes a step of its own.
    add("記録: 続けて打った文字は1つの「文字を入れる」、⌘ 付きは「キーを押す」",
        kinds(typed) == std::vector<std::string>{"text", "key"} && typed[0].text == "abC" &&
            typed[1].key == std::optional<KeyCombo>(KeyCombo{1, KeyCombo::command}),
        "手順 " + list(kinds(typed)) + " 文字 " + (typed.empty() ? std::string() : typed[0].text));
    const char* finderPath = "/System/Library/CoreServices/Finder.app";
    const std::vector<MacroStep> paused = MacroRecording::steps({RecordEvent::app("com.apple.finder", "Finder", finderPath, 0.0),
                                                                 RecordEvent::key(36, 0, "\r", 2.5),
                                                                 RecordEvent::key(48, 0, "\t", 2.7)});
    // -1 when the second step is missing or is no wait, which can't equal the expected 2.
    const double waited = paused.size() > 1 && paused[1].kind == MacroStep::Kind::wait ? paused[1].seconds : -1;
    // The gaps are 2.5 and 0.2 seconds: the first is expected to give a wait of 2, the second
    // none. Return and tab are expected as key steps and not as text.
    add("記録: 1 秒以上あくと「待つ」が入り、0.2 秒では入らない",
        kinds(paused) == std::vector<std::string>{"openApp", "wait", "key", "key"} && waited == 2,
        "手順 " + list(kinds(paused)) + " 待つ " + SelfTest::number(waited) + " 秒");
    const char* chromePath = "/Applications/Google Chrome.app";
    const std::vector<MacroStep> apps = MacroRecording::steps({RecordEvent::app("com.google.Chrome", "Chrome", chromePath, 0.0),
                                                               RecordEvent::app("com.google.Chrome", "Chrome", chromePath, 0.3),
                                                               RecordEvent::app("com.apple.finder", "Finder", finderPath, 0.5)});
    std::vector<std::string> bundles;
    // A step without a bundle id gives an empty name here, which fails the comparison instead of
    // throwing.
    for (const MacroStep& s : apps) bundles.push_back(s.bundleID.value_or(""));
    // Three events, two steps: the second Chrome event follows the first directly and adds
    // nothing. The ids are compared as well, so the steps must also be the right apps in the right
    // order.
    add("記録: 同じアプリが続けて前に出ても「アプリを開く」は1つ",
        kinds(apps) == std::vector<std::string>{"openApp", "openApp"} &&
            bundles == std::vector<std::string>{"com.google.Chrome", "com.apple.finder"},
        "手順 " + list(bundles));

    // 14: the per-Mac switch.
    Macro off = Macro::make("止める");
    off.offMacs = {std::string(machine)};
    Macro elsewhere = Macro::make("ほかの Mac");
    elsewhere.offMacs = {"存在しない-Mac-XYZ"};
    const Macro empty = Macro::make("空");
    const bool offHere = off.offHere(machine), otherHere = elsewhere.offHere(machine);
    // Three cases: this Mac listed, only another one listed, none listed. An empty machine name
    // fails the check outright, as the outcome would then say nothing about this Mac.
    add("Mac ごとの有効: offMacs にこの Mac の名前があると offHere、ほかの名前ならそうならない",
        !machine.empty() && offHere && !otherHere && !empty.offHere(machine),
        "この Mac「" + std::string(machine) + "」 " + flag(offHere) + " / ほか " + flag(otherHere));

    // 15, 16: positive controls.
    Macro changed = original.renewed();
    // Turns the nested wait of 2 seconds into 3. The copy has new ids as well, but norm() blanks
    // those, so the seconds are the only difference left to find.
    if (changed.steps.size() > 1 && !changed.steps[1].otherwise.empty()) changed.steps[1].otherwise[0].seconds += 1;
    // Shows that norm() still sees a change inside a branch; if it blanked too much, the checks
    // for equal contents above would pass whatever happened.
    add("陽性対照: 入れ子の手順を1つ変えると、中身の比べ方が違いを拾う（NG になった）", norm(changed) != norm(original));
    const auto wrong = search(macros, "請求 連絡");
    // The search finds nothing here, so it must differ from the one name that is wrongly expected.
    // This shows that the comparison of result lists can fail at all.
    add("陽性対照: わざと違う期待（「請求 連絡」で当たる）は満たされない（NG になった）",
        wrong != std::vector<std::string>{"請求書を開く"}, "当たったもの " + list(wrong));
    return out;
}

} // namespace varnok::MacroLibraryTests
