// The remap pages recompute their list and keyboard on every change of the rules and on every
// keystroke of the search: 1,000 rules in 20 application groups with a search text. The list of all
// rules (filter, sort, parts, rows) and the keyboard's counts, off-map list and rules per key, each
// after one rule changed, after every rule changed (the bulk switch: every text made again) and per
// keystroke.

#include "support/ModelDesk.h"
#include "app/AppModel.h"
#include "app/Core.h"
#include "base/VirtualClock.h"
#include "keyboard/KeyboardTables.h"
#include "platform/virtual/VirtualPlatform.h"
#include "remap/RemapKeyboardMath.h"
#include "remap/views/RemapListing.h"
#include "remap/views/RuleTexts.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace {

using namespace varnok;

// Times how the rule list and the keyboard counts are worked out from 1,000 made-up rules under a
// fixed search text. Desk puts the rules into the model, and one RuleTexts reads that model
// through a whole run, so what it holds can carry over between iterations. listOnce and
// keyboardOnce are the two passes under measure; the benchmarks differ in what they change before
// a pass: one rule, every rule or nothing. The edits run with the timer paused, so the figures
// cover the pass alone.
std::vector<RemapRule> sample(int count) {
    std::vector<RemapRule> rules;
    // The modulus in mods[i % 7] must follow the length of this array. With 50 key codes and 20
    // applications a combination returns after 700 rules: rules 1 and 701 share key 1, mods[1] and
    // application 1.
    const std::uint64_t mods[] = {0, SideMod::lcmd, SideMod::lcmd | SideMod::lshift, SideMod::lopt | SideMod::lcmd,
                                  0x2B, SideMod::rcmd, SideMod::kana};
    for (int i = 0; i < count; ++i) {
        RemapTarget t = RemapTarget::make(i % 3 == 0 ? RemapTargetKind::text : RemapTargetKind::sequence);
        t.text = "定型文 " + std::to_string(i);
        t.keys = {KeyCombo{static_cast<std::uint32_t>(i % 40), 0x100}};
        RemapRule r = RemapRule::make(i % 9 != 0, static_cast<std::uint32_t>(i % 50), mods[i % 7], RemapTrigger::press, t);
        // Rules 0, 21, 42 and so on up to 987, 48 in all, get no application and keep the scope
        // from make. The others are spread by i % 20, so rule 22 belongs to "アプリ 2".
        if (i % 21 != 0) {
            const std::string app = "com.example.app" + std::to_string(i % 20);
            r.appScope = AppScope::only;
            r.apps = {app};
            r.appNames[app] = "アプリ " + std::to_string(i % 20);
        }
        rules.push_back(std::move(r));
    }
    return rules;
}

struct Desk : bench::ModelDesk {
    // Points into what start() built, so it must not be used after this Desk is gone.
    AppModel* model = nullptr;

    Desk() : ModelDesk("varnok-bench-remap") {
        model = &start().remakeModel();
        model->loadSample({});
        // Set after loadSample, so that these 1,000 rules are the list the benchmarks work on.
        model->rules.set(sample(1000));
        // 11 of the 20 application names contain this text: "アプリ 1" and "アプリ 10" to "アプリ 19".
        model->remapSearch.set("アプリ 1");
    }
};

void listOnce(const RuleTexts& texts) {
    auto parts = RemapListing::parts(texts, RemapGroup::all(), RemapSection::shortcut);
    // Flat rows are built only when the grouping gives no parts, so a pass costs either the
    // grouping alone or both.
    if (parts.empty()) {
        auto rows = RemapRow::rows(RemapListing::flat(texts, RemapGroup::all(), RemapSection::shortcut));
        benchmark::DoNotOptimize(rows.size());
    }
    benchmark::DoNotOptimize(parts.size());
}

void keyboardOnce(const RuleTexts& texts, const std::set<std::uint32_t>& drawn) {
    // A list of its own, so the erase below drops the rules that miss the search without touching
    // the model.
    std::vector<RemapRule> list = texts.model().rulesIn(RemapGroup::all(), RemapSection::shortcut);
    const std::string query = texts.query();
    std::erase_if(list, [&](const RemapRule& r) { return !texts.matches(r, query); });
    auto c = RemapKeyboardMath::contents(list, drawn, std::nullopt);
    benchmark::DoNotOptimize(c.byKey.size());
}

void BM_ListAfterAChange(benchmark::State& state) {
    Desk desk;
    RuleTexts texts(*desk.model);
    for (auto _ : state) {
        state.PauseTiming();
        // Rule 0 starts disabled and has no application. Flipping it makes a real change in each
        // iteration, where setting a fixed value would change something only once.
        desk.model->rules.modify([](auto& rules) { rules.front().enabled = !rules.front().enabled; });
        state.ResumeTiming();
        listOnce(texts);
    }
}
BENCHMARK(BM_ListAfterAChange)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ListAfterEveryRuleChanged(benchmark::State& state) {
    Desk desk;
    RuleTexts texts(*desk.model);
    for (auto _ : state) {
        state.PauseTiming();
        desk.model->rules.modify([](auto& rules) {
            for (RemapRule& r : rules) r.enabled = !r.enabled;
        });
        state.ResumeTiming();
        listOnce(texts);
    }
}
BENCHMARK(BM_ListAfterEveryRuleChanged)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ListPerKeystroke(benchmark::State& state) {
    Desk desk;
    RuleTexts texts(*desk.model);
    // An untimed first pass keeps first-use work out of the figures; the loop then changes neither
    // the rules nor the search text.
    listOnce(texts);
    for (auto _ : state) listOnce(texts);
}
BENCHMARK(BM_ListPerKeystroke)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_KeyboardAfterAChange(benchmark::State& state) {
    Desk desk;
    RuleTexts texts(*desk.model);
    // The drawn keys depend on the layout and not on the rules, so they are worked out once,
    // outside the measure.
    const auto drawn = KeyboardLayout::all(KeyboardLayout::usRows());
    for (auto _ : state) {
        state.PauseTiming();
        desk.model->rules.modify([](auto& rules) { rules.front().enabled = !rules.front().enabled; });
        state.ResumeTiming();
        keyboardOnce(texts, drawn);
    }
}
BENCHMARK(BM_KeyboardAfterAChange)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_KeyboardAfterEveryRuleChanged(benchmark::State& state) {
    Desk desk;
    RuleTexts texts(*desk.model);
    const auto drawn = KeyboardLayout::all(KeyboardLayout::usRows());
    for (auto _ : state) {
        state.PauseTiming();
        desk.model->rules.modify([](auto& rules) {
            for (RemapRule& r : rules) r.enabled = !r.enabled;
        });
        state.ResumeTiming();
        keyboardOnce(texts, drawn);
    }
}
BENCHMARK(BM_KeyboardAfterEveryRuleChanged)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_KeyboardPerKeystroke(benchmark::State& state) {
    Desk desk;
    RuleTexts texts(*desk.model);
    const auto drawn = KeyboardLayout::all(KeyboardLayout::usRows());
    keyboardOnce(texts, drawn);
    for (auto _ : state) keyboardOnce(texts, drawn);
}
BENCHMARK(BM_KeyboardPerKeystroke)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
