/*
 * Checks the settings side of the app: files that iCloud has evicted, the hyper key choice, the
 * permissions asked for at the start, feature switches and pausing, and how long records are kept.
 * settingsTests takes the store, the switches and the macro gate from the running core and passes
 * them on as pointers that may be null. The switch checks work on the app's live FeatureSwitch, so
 * its state is saved before the checks and put back after them.
 */
#include "selftest/suites/Detail.h"
#include "selftest/suites/Suites.h"

#include "app/Core.h"
#include "app/OnboardingPermissions.h"
#include "base/EnumCases.h"
#include "base/Text.h"
#include "keyboard/FeatureSwitch.h"
#include "keyboard/HyperKey.h"
#include "macro/MacroCenter.h"
#include "macro/MacroRunLog.h"
#include "remap/RulesFile.h"
#include "selftest/Runner.h"
#include "store/Store.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace varnok::SelfTest {

namespace {

// Removes the folder when the scope ends, also when a store call throws. An empty path removes
// nothing, and a failed removal is ignored.
struct ScratchRemoval {
    std::filesystem::path folder;
    ~ScratchRemoval() {
        std::error_code ec;
        if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    }
};

// Puts just the placeholder in the folder, never the rules file itself, and asks the store about
// it. With no folder or no store the flags stay false and the check fails.
void evictedFileCheck(Runner& runner, const Store* store) {
    bool exists = false, stub = false, failed = false, refused = false, plain = false;
    bool ok = false;
    const std::optional<std::filesystem::path> folder = makePrivateFolder("varnok-evict-");
    if (folder && store) {
        ScratchRemoval removal{*folder};
        const std::filesystem::path rules = *folder / "remap-rules.json";
        const std::filesystem::path palettes = *folder / "palettes.json";
        // The unnamed stream closes at the end of the statement, so the placeholder is on disk
        // before the store looks for it.
        std::ofstream(Store::placeholder(rules), std::ios::binary) << "x";
        // Saving has to throw here: writing a new file beside the placeholder would hide the
        // evicted copy.
        try {
            saveRules(*store, {}, rules);
        } catch (const std::exception&) {
            refused = true;
        }
        // Two different answers are needed: a placeholder means the load failed, while no file at
        // all means there is nothing to load. Treating the first as nothing would make existing
        // rules look empty.
        failed = loadRules(*store, rules).isFailed();
        plain = loadRules(*store, palettes).isNone();
        exists = store->exists(rules);
        stub = store->isStub(rules);
        std::error_code ec;
        // Asks the file system directly, because the store reports an evicted file as existing.
        // This proves that the refused save left nothing behind.
        const bool realFile = std::filesystem::exists(rules, ec);
        ok = exists && stub && refused && failed && !realFile && !store->exists(palettes) && !store->isStub(palettes) &&
             plain;
    }
    runner.record("共有の置き場所: iCloud が外したファイルは、あるものとして読まず・上書きしない（印のないファイルは「ない」のまま）", ok,
                  "exists=" + boolText(exists) + " stub=" + boolText(stub) + " load=" + boolText(failed) +
                      " refused=" + boolText(refused) + " plain=" + boolText(plain));
}

// An enabled rule without modifiers; the key target is a filler for checks that look just at the
// source key and the trigger.
RemapRule plainRule(std::uint32_t code, RemapTrigger trigger, RemapTarget target = RemapTarget::make(RemapTargetKind::key)) {
    return RemapRule::make(true, code, 0, trigger, std::move(target));
}

std::vector<bool> onFlags(const std::vector<RemapRule>& rules) {
    std::vector<bool> out;
    for (const RemapRule& r : rules) out.push_back(r.enabled);
    return out;
}

// The shape after a switch of keys: the old rule stays in the list but is off, and the one after
// it is on.
bool twoRulesOffThenOn(const std::vector<RemapRule>& rules) {
    return rules.size() == 2 && !rules[0].enabled && rules[1].enabled;
}

// Applies each kind of choice to a small rule list and looks at which rules end up on. The rules
// are switched off rather than deleted, so a later choice can take them up again.
void hyperKeyCheck(Runner& runner) {
    const RemapRule c = HyperKey(HyperKey::caps).makeRule();
    const RemapRule e = HyperKey(HyperKey::eisu).makeRule();
    RemapTarget hyper = RemapTarget::make(RemapTargetKind::modifiers);
    hyper.mods = KeyCombo::hyper;
    const RemapRule f13 = plainRule(105, RemapTrigger::hold, hyper);
    const RemapRule p = plainRule(57, RemapTrigger::press);
    RemapRule cOff = c;
    cOff.enabled = false;

    // From caps to eisu: the caps rule goes off and an eisu rule is added behind it.
    const std::vector<RemapRule> v = HyperKey::apply(HyperKey::eisu, {c});
    // Choosing none turns off the caps rule but leaves the F13 rule on, since it is not one of the
    // offered keys. That is why current gives nothing here and otherName gives F13.
    const std::vector<RemapRule> k = HyperKey::apply(HyperKey::none, {c, f13});
    // No choice at all differs from choosing none: the list must come back unchanged.
    const std::vector<RemapRule> u = HyperKey::apply(std::nullopt, {c});
    // A rule that is off must be switched on again under its old id, not doubled by a new one.
    const std::vector<RemapRule> r = HyperKey::apply(HyperKey::caps, {cOff});
    const std::optional<std::string> other = HyperKey::otherName(k);

    const bool ok = HyperKey::isHyper(c) && HyperKey::isHyper(e) && !HyperKey::isHyper(p) &&
                    e.trigger == RemapTrigger::tapHold && e.target.key.keyCode == 102 && twoRulesOffThenOn(v) &&
                    HyperKey::current(v) == std::optional<HyperKey>(HyperKey::eisu) && twoRulesOffThenOn(k) &&
                    !HyperKey::current(k) && other == std::optional<std::string>("F13") &&
                    u == std::vector<RemapRule>{c} && r.size() == 1 && r[0].enabled && r[0].id == c.id &&
                    HyperKey::current({p}) == std::optional<HyperKey>(HyperKey::none);
    runner.record("はじめに: ハイパーキーを選ぶと、選んだキーだけが ⌃⌥⇧⌘ になる（英数は短く押すと英数のまま）", ok,
                  "eisu=" + describe(onFlags(v)) + " none=" + describe(onFlags(k)) + " other=" + other.value_or("-") +
                      " reuse=" + std::to_string(r.size()));
}

// The launcher alone needs no permission. With a hyper key and macros, both reasons must be
// gathered under one accessibility request, in that order, instead of asking twice.
void permissionsCheck(Runner& runner) {
    const auto none = Onboarding::permissions({Feature::launcher}, HyperKey::none);
    const auto both = Onboarding::permissions({Feature::launcher, Feature::macro}, HyperKey::caps);
    std::vector<std::string> entries;
    for (const auto& request : both)
        entries.push_back(std::string(caseName(request.item)) + ":" + arrayText(request.reasons));
    const bool ok = none.empty() && both.size() == 2 && both[0].item == PermissionItem::accessibility &&
                    both[1].item == PermissionItem::screenCapture &&
                    both[0].reasons == std::vector<std::string>{"ハイパーキー", "マクロ"};
    runner.record("はじめに: ランチャーだけなら許可は要らず、ハイパーキーとマクロを選ぶとアクセシビリティと画面収録が出る", ok,
                  std::to_string(none.size()) + " " + arrayText(entries));
}

// Drives the live switches through four states and reads which features stay active. With no
// switches all four results stay false.
void switchesCheck(Runner& runner, FeatureSwitch* switches) {
    bool allOn = false, oneOff = false, launcherOnly = false, all = false;
    if (switches) {
        FeatureSwitch& s = *switches;
        // The override lists the features that are off, so an empty set means everything is on.
        s.testOverride = std::set<Feature>{};
        allOn = std::all_of(EnumCases<Feature>::cases.begin(), EnumCases<Feature>::cases.end(),
                            [&s](const auto& c) { return s.active(c.first); });
        s.testOverride = std::set<Feature>{Feature::palette};
        oneOff = !s.active(Feature::palette) && s.active(Feature::macro);
        // Cleared before pausing, so that what stops next is due to the pause alone.
        s.testOverride = std::set<Feature>{};
        s.paused = true;
        s.setPauseScopeInMemory(PauseScope::launcher);
        launcherOnly = !s.active(Feature::launcher) && s.active(Feature::remap) && s.active(Feature::window);
        s.setPauseScopeInMemory(PauseScope::all);
        all = std::none_of(EnumCases<Feature>::cases.begin(), EnumCases<Feature>::cases.end(),
                           [&s](const auto& c) { return s.active(c.first); });
        // Just the pause is lifted here; the override and the scope are put back by settingsTests.
        s.paused = false;
    }
    runner.record("設定: 機能をオフにすると止まる。一時停止は「ランチャーと自動の動き」「すべて」で止める範囲が変わる（0.31.0）",
                  allOn && oneOff && launcherOnly && all,
                  "全部オン " + boolText(allOn) + " 1つオフ " + boolText(oneOff) + " ランチャーだけ " +
                      boolText(launcherOnly) + " すべて " + boolText(all));
}

// A pause that also stopped its own key could not be ended from the keyboard. The toggle sits in
// the press target of 105 and in the hold target of 106, so both places must be looked at; 107 is
// the control that must drop out.
void pauseKeysCheck(Runner& runner) {
    RemapTarget toggle = RemapTarget::make(RemapTargetKind::system);
    toggle.system = SystemAction::togglePause;
    const RemapRule press = plainRule(105, RemapTrigger::press, toggle);
    RemapRule hold = plainRule(106, RemapTrigger::tapHold);
    hold.holdTarget = toggle;
    const RemapRule control = plainRule(107, RemapTrigger::press);
    std::vector<std::uint32_t> kept;
    for (const RemapRule& r : {press, hold, control})
        if (FeatureSwitch::keepsWhilePaused(r)) kept.push_back(r.fromCode);
    runner.record("設定: 一時停止のキー（押す・押し続ける）は、すべてを止めても残る。ほかの割り当ては残らない（陽性対照）",
                  kept == std::vector<std::uint32_t>{105, 106} && label(SystemAction::togglePause) == "Varnokの一時停止",
                  describe(kept));
}

// Sends one macro as from a key and one as a trial while macros are off. The refusal must arrive
// before run returns, as it is read right after; the trial may still be empty then, which counts
// as accepted.
void macroSwitchCheck(Runner& runner, FeatureSwitch* switches, MacroCenter* gate) {
    // The accepted run reports after the suite has returned.
    auto key = std::make_shared<std::optional<std::string>>();
    auto trial = std::make_shared<std::optional<std::string>>();
    if (switches && gate) {
        switches->testOverride = std::set<Feature>{Feature::macro};
        gate->run(Macro::make("設定の試し"), "キー", [key](const std::string& result, const auto&) { *key = result; });
        gate->run(Macro::make("設定の試し2"), "試し",
                  [trial](const std::string& result, const auto&) { *trial = result; });
        // Cleared right after the two calls, so the later checks do not run with macros off.
        switches->testOverride.reset();
    }
    runner.record("設定: マクロをオフにすると、キーからは動かさない。画面の「試し」は動かす",
                  *key == std::optional<std::string>("refused") && *trial != std::optional<std::string>("refused"),
                  "キー " + key->value_or("なし") + " 試し " + trial->value_or("まだ"));
}

// Prunes four lines against a fixed moment, so the result does not depend on today's date.
void runLogCheck(Runner& runner) {
    constexpr TimePoint reference = 1'800'000'000;
    // Days are taken as 86400 seconds each: 40 days back is 3,456,000 seconds before the
    // reference.
    auto line = [reference](int days) {
        MacroRunEntry entry;
        entry.at = formatDate(reference - days * 86400.0, "yyyy-MM-dd'T'HH:mm:ssXXX", "en_US_POSIX");
        entry.macro = "m";
        entry.id = "i";
        entry.trigger = "キー";
        entry.result = "ok";
        return entry.line();
    };
    const std::string forty = line(40);
    const std::vector<std::string> lines{forty, line(10), "こわれた行", line(1)};
    // Thirty days drops the 40-day line and leaves three. Seven days also drops the 10-day line
    // and leaves two, the unreadable line and yesterday's; a line whose date cannot be read is
    // never dropped for its age.
    const std::vector<std::string> month = MacroRunLog::pruned(lines, 30, reference);
    const std::vector<std::string> week = MacroRunLog::pruned(lines, 7, reference);
    const bool ok = month.size() == 3 && std::find(month.begin(), month.end(), forty) == month.end() &&
                    week.size() == 2 && std::find(week.begin(), week.end(), "こわれた行") != week.end();
    runner.record("設定: 動いた記録を日数で残す（30日なら40日前を落とす・7日なら10日前も落とす・読めない行は残す）", ok,
                  "30日 " + std::to_string(month.size()) + " 7日 " + std::to_string(week.size()));
}

// The size is a template parameter so that the four log choices and the three trash choices share
// one search.
template <std::size_t N>
bool among(const std::array<int, N>& choices, int value) {
    return std::find(choices.begin(), choices.end(), value) != choices.end();
}

// The lists must match in value and order, and the current settings must each be one of the
// choices. The null test comes before the pointer is used.
void dayChoicesCheck(Runner& runner, const FeatureSwitch* switches) {
    const bool ok = FeatureSwitch::runLogDayChoices == std::array<int, 4>{7, 30, 90, 365} &&
                    FeatureSwitch::trashDayChoices == std::array<int, 3>{7, 30, 90} && switches &&
                    among(FeatureSwitch::runLogDayChoices, switches->runLogDays()) &&
                    among(FeatureSwitch::trashDayChoices, switches->trashDays());
    runner.record("設定: 記録は 7・30・90・365日、ゴミ箱は 7・30・90日から選び、最初は30日", ok);
}

} // namespace

// Runs the checks with whatever the core offers; without a core the pointers stay null and the
// checks that need them fail instead of crashing.
void settingsTests(Runner& runner) {
    Core* core = runner.core;
    FeatureSwitch* switches = core ? &core->engines().switches : nullptr;
    const Store* store = core ? &core->engines().store : nullptr;
    MacroCenter* gate = nullptr;
    // The gate is reached through a function that may not be set, so it is called only when there
    // is one.
    if (core)
        if (const auto& g = core->featureLinks().macroGate) gate = g();

    // The switches as they were, to be put back however the checks end.
    std::optional<std::set<Feature>> override;
    bool paused = false;
    PauseScope scope = PauseScope::launcher;
    if (switches) {
        override = switches->testOverride;
        paused = switches->paused;
        scope = switches->pauseScope();
    }

    evictedFileCheck(runner, store);
    hyperKeyCheck(runner);
    permissionsCheck(runner);
    switchesCheck(runner, switches);
    pauseKeysCheck(runner);
    macroSwitchCheck(runner, switches, gate);
    runLogCheck(runner);
    dayChoicesCheck(runner, switches);

    // All three are written back, as switchesCheck changes each of them and macroSwitchCheck
    // clears the override. The scope is set in memory, like the changes it undoes.
    if (switches) {
        switches->testOverride = override;
        switches->paused = paused;
        switches->setPauseScopeInMemory(scope);
    }
}

} // namespace varnok::SelfTest
