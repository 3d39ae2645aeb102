/*
 * Checks key remapping rules: how a list is grouped into rows, what removing an app does, how a
 * rule reads as a sentence and which rules count as a swap rather than a shortcut. The first suite
 * works on rules built here. The second starts with made-up rules as well, then counts the rules
 * of the running model and asks the platform about the dock, so those parts fail when the core is
 * absent. Each check builds its own list, and rules are recognised in the results by the id they
 * were made with.
 */
#include "selftest/suites/Detail.h"
#include "selftest/suites/Suites.h"

#include "app/AppModel.h"
#include "app/Core.h"
#include "base/EnumCases.h"
#include "platform/Workspace.h"
#include "remap/RemapRow.h"
#include "remap/RemapRule.h"
#include "selftest/Runner.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace varnok::SelfTest {

namespace {

constexpr const char* kApp = "jp.example.app";

RemapRule fixtureRule(std::uint32_t code) { return RemapRule::make(true, code, 0, RemapTrigger::press); }

// The rule applies only in the given apps unless the caller passes another scope, such as except,
// which turns the list into exclusions.
RemapRule onlyIn(std::uint32_t code, std::vector<std::string> apps, AppScope scope = AppScope::only) {
    RemapRule r = fixtureRule(code);
    r.appScope = scope;
    r.apps = std::move(apps);
    return r;
}

std::vector<RemapRule> headingRules() {
    std::vector<RemapRule> out;
    // Listed one by one because the codes do not rise with the level: level 5 uses 23 and level 6
    // uses 22.
    const std::uint32_t codes[] = {18, 19, 20, 21, 23, 22};
    for (int level = 1; level <= 6; ++level) {
        RemapRule r = onlyIn(codes[level - 1], {kApp});
        r.requiredMods = SideMod::lopt | SideMod::lcmd;
        r.anySide = true;
        // The target is replaced first and its level set afterwards; the other way round the level
        // would be lost.
        r.target = RemapTarget::make(RemapTargetKind::heading);
        r.target.amount = level;
        out.push_back(r);
    }
    return out;
}

bool endsWith(const std::string& s, std::string_view tail) { return s.ends_with(tail); }
bool has(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

} // namespace

void groupTests(Runner& runner) {
    const std::vector<RemapRule> headings = headingRules();
    const RemapRule r7 = onlyIn(26, {kApp});
    // The four rules from r7 to r0 cover the scopes: this app alone, this app and another, every
    // app except this one, and no app list at all.
    const RemapRule r8 = onlyIn(28, {kApp, "jp.example.other"});
    const RemapRule r9 = onlyIn(25, {kApp}, AppScope::except);
    const RemapRule r0 = fixtureRule(29);

    std::vector<RemapRule> withR7 = headings;
    withR7.push_back(r7);
    // Seven rules must give two rows: the six heading levels fold into one and r7 keeps its own,
    // so the sizes are 6 and 1.
    const std::vector<RemapRow> rows = RemapRow::rows(withR7);
    std::vector<std::size_t> counts;
    for (const RemapRow& row : rows) counts.push_back(row.rules.size());
    runner.record("一覧: 見出しの6件は1行、ほかの置き換えは別の行", rows.size() == 2 && rows[0].rules.size() == 6,
                  "行 " + describe(counts));

    std::vector<RemapRule> all = headings;
    for (const RemapRule& r : {r7, r8, r9, r0}) all.push_back(r);
    // Of the ten rules, the six headings and r7 served only this app and disappear. r8 stays with
    // its other app, r9 keeps its list because there the app is an exclusion, and r0 is untouched.
    // That leaves three, in their old order.
    const std::vector<RemapRule> left = RemapRule::removing(kApp, all);
    std::vector<std::vector<std::string>> apps;
    for (const RemapRule& r : left) apps.push_back(r.apps);
    // The size is tested first, so the indexes after it are valid.
    const bool removed = left.size() == 3 && left[0].id == r8.id &&
                         left[0].apps == std::vector<std::string>{"jp.example.other"} && left[1].id == r9.id &&
                         left[1].apps == std::vector<std::string>{kApp} && left[2].id == r0.id;
    runner.record("アプリを外す: そのアプリだけの割り当ては削除、ほかのアプリにも効くものは残す", removed,
                  "残り " + describe(apps));

    RemapRule s1 = onlyIn(2, {kApp});
    s1.requiredMods = SideMod::lshift | SideMod::lcmd;
    s1.anySide = true;
    // The sentence uses this display name in place of the bundle identifier, and s4 inherits it by
    // being copied from s1.
    s1.appNames[kApp] = "サンプル";
    s1.target.key = KeyCombo{2, KeyCombo::command};
    // A tap and hold rule carries two targets, the usual one for the short press and holdTarget
    // for the long one. Both must show up in the sentence.
    RemapRule s2 = RemapRule::make(true, 57, 0, RemapTrigger::tapHold);
    s2.target.key = KeyCombo{53, 0};
    s2.holdTarget = RemapTarget::make(RemapTargetKind::modifiers);
    s2.holdTarget.mods = KeyCombo::control;
    RemapRule s3 = RemapRule::make(true, 96, 0, RemapTrigger::hold, RemapTarget::make(RemapTargetKind::click));
    s3.target.button = ClickButton::left;
    RemapRule s4 = s1;
    s4.appScope = AppScope::except;
    RemapRule s5 = fixtureRule(97);
    // The unset code stands for a key not chosen yet, and the sentence has to end with the request
    // to choose one.
    s5.target.key = KeyCombo{RemapRule::unsetCode, 0};
    const std::string t1 = s1.sentence(), t2 = s2.sentence(), t3 = s3.sentence(), t4 = s4.sentence(),
                      t5 = s5.sentence();
    // Only the openings, endings and joining words are compared. The wording of the key names
    // between them is left open and can be seen in the detail.
    const bool sentences = t1.starts_with("サンプルで ") && has(t1, "を押したら、") && endsWith(t1, " を送る") &&
                           has(t2, "を短く押したら esc") && has(t2, "、押し続けたら") && endsWith(t2, "を足す") &&
                           has(t3, "を押している間、") && endsWith(t3, "マウスの左ボタンを押したままにする") &&
                           t4.starts_with("サンプル以外で ") && endsWith(t5, "（送るキーを選択してください）");
    runner.record("割り当ての1文: アプリ・押し方・すること・未選択を文にする", sentences,
                  t1 + " ／ " + t2 + " ／ " + t3 + " ／ " + t4 + " ／ " + t5);
}

void swapTests(Runner& runner) {
    using K = RemapTargetKind;
    // The hold column is set on every rule but matters for the tap and hold rows. The other rows
    // carry a plain key there.
    struct Case {
        const char* name;
        K kind;
        RemapTrigger trigger;
        K hold;
        bool swap;
    };
    // A tap and hold rule is a swap only if both halves are: key with modifiers counts, key with
    // macro does not, although its short press is a plain key.
    const Case cases[] = {
        {"キー", K::key, RemapTrigger::press, K::key, true},
        {"修飾キー", K::modifiers, RemapTrigger::hold, K::key, true},
        {"2つに分ける（キー・修飾キー）", K::key, RemapTrigger::tapHold, K::modifiers, true},
        {"2つに分ける（キー・マクロ）", K::key, RemapTrigger::tapHold, K::macro, false},
        {"システム", K::system, RemapTrigger::press, K::key, false},
        {"何もしない", K::none, RemapTrigger::press, K::key, false},
        {"キーを続けて", K::sequence, RemapTrigger::press, K::key, false},
        {"プレゼン", K::present, RemapTrigger::press, K::key, false},
        {"マクロ", K::macro, RemapTrigger::press, K::key, false},
    };
    std::vector<std::string> wrong;
    for (const Case& c : cases) {
        RemapRule r = RemapRule::make(true, 0, 0, c.trigger, RemapTarget::make(c.kind));
        r.holdTarget = RemapTarget::make(c.hold);
        const bool swap = r.isSwap();
        // Names each failing case with the answer it actually got, so an empty list means that all
        // cases agree.
        if (swap != c.swap) wrong.push_back(std::string(c.name) + " → " + (swap ? "入れ替え" : "割り当て"));
    }
    runner.record("入れ替えと割り当ての分け方: キー・修飾キーに変えるものだけが入れ替え（" +
                      std::to_string(std::size(cases)) + "通り）",
                  wrong.empty(), joined(wrong, " / "));

    bool split = true;
    // Equal answers mean that a kind is offered in both sections or in neither, and either one
    // breaks the split.
    for (K kind : RemapSections::allKinds)
        if (RemapSections::allows(RemapSection::swap, kind) == RemapSections::allows(RemapSection::shortcut, kind)) {
            split = false;
            break;
        }
    // The loop would also pass with the two sections exchanged, so three known kinds fix which
    // side is which.
    split = split && RemapSections::allows(RemapSection::swap, K::key) &&
            RemapSections::allows(RemapSection::swap, K::modifiers) && !RemapSections::allows(RemapSection::swap, K::none);
    runner.record("入れ替えと割り当てで選べる置き換え先: どの種類も片方だけに出る", split);

    if (!runner.core || !runner.core->hasModel()) {
        runner.record("入れ替えと割り当ての一覧: 本体のモデルがない", false);
    } else {
        const AppModel& model = runner.core->model();
        const std::size_t a = model.rulesIn(RemapGroup::all(), RemapSection::swap).size();
        const std::size_t b = model.rulesIn(RemapGroup::all(), RemapSection::shortcut).size();
        const auto& rules = model.rules.get();
        // Shortcuts owned by another screen's pane are counted separately, because they are
        // expected to be absent from the two lists above.
        const std::size_t c = std::size_t(std::count_if(rules.begin(), rules.end(), [](const RemapRule& r) {
            return !r.isSwap() && r.ownedByPane();
        }));
        const std::size_t t = rules.size();
        // The three counts must add up to the total. With 5 swaps, 3 shortcuts and 2 pane rules
        // the total has to be 10, and a rule that appears in none of them makes the sum fall
        // short.
        runner.record("入れ替えと割り当ての一覧: ウインドウ・クリップボードの画面のキーと合わせると全部（入れ替え " +
                          std::to_string(a) + "・割り当て " + std::to_string(b) + "・画面 " + std::to_string(c) +
                          "・全部 " + std::to_string(t) + "）",
                      a + b + c == t);
    }

    const platform::Workspace* workspace = runner.core ? runner.core->platform().workspace : nullptr;
    // Sets drop duplicates, so two actions with the same label leave fewer labels than there are
    // cases.
    std::set<std::string> labels;
    std::set<SystemAction> cases2;
    for (const auto& [action, name] : EnumCases<SystemAction>::cases) {
        labels.insert(label(action));
        cases2.insert(action);
    }
    const bool distinct = labels.size() == EnumCases<SystemAction>::cases.size();
    bool corners = true;
    for (SystemAction a : {SystemAction::appWindows, SystemAction::showDesktop, SystemAction::notificationCenter,
                           SystemAction::apps, SystemAction::quickNote, SystemAction::screenSaver,
                           SystemAction::displaySleep})
        corners = corners && cases2.contains(a);
    // The workspace test comes before the call on it, so a missing core or workspace fails the
    // check here. An unavailable dock fails it too, even when the names and the seven actions are
    // right.
    runner.record("システムの動作: ホットコーナーの7つがあり、名前が重ならない（" +
                      std::to_string(EnumCases<SystemAction>::cases.size()) + "個）",
                  workspace && workspace->dockAvailable() && distinct && corners);
}

} // namespace varnok::SelfTest
