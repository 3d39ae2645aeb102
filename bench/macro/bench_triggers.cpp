// The trigger work that runs per key or per edit: one key through the abbreviation buffer with 50
// abbreviations and a full buffer (every key the user types), the watch signature of 1,000 macros
// with two triggers each (every change of the macro list), and the run-by-name filter over 1,000
// macros with a two-term query (every keystroke in the panel), and the 15 s tick over 5,000 macros
// with a time trigger each, none of them due (the idle program's work every 15 s).

#include "base/VirtualClock.h"
#include "macro/AbbrWatch.h"
#include "macro/FinderFilter.h"
#include "macro/MacroTriggerCenter.h"
#include "platform/KeyCodes.h"

#include <benchmark/benchmark.h>

namespace {

using namespace varnok;

void BM_FeedOneKey(benchmark::State& state) {
    AbbrWatch::Abbrs abbrs;
    for (int i = 0; i < 50; ++i) abbrs.emplace_back(";abbr" + std::to_string(i), Uuid::random());
    const std::string full(AbbrWatch::bufferLimit, 'q');
    for (auto _ : state) {
        auto fed = AbbrWatch::feed(full, KeyCode::b, false, "b", true, abbrs);
        benchmark::DoNotOptimize(fed);
    }
}
BENCHMARK(BM_FeedOneKey);

std::vector<Macro> sample() {
    std::vector<Macro> list;
    for (int i = 0; i < 1000; ++i) {
        Macro m = Macro::make((i % 2 ? "A社 - 月次提出フォーマット " : "B社 - 週次のまとめ ") + std::to_string(i));
        MacroTrigger t = MacroTrigger::make(MacroTrigger::Kind::time, "TEST-MAC");
        MacroTrigger f = MacroTrigger::make(MacroTrigger::Kind::folder, "TEST-MAC");
        f.path = "~/Downloads/受け取り";
        m.triggers = {t, f};
        list.push_back(m);
    }
    return list;
}

void BM_Signature1000(benchmark::State& state) {
    const auto list = sample();
    for (auto _ : state) benchmark::DoNotOptimize(MacroTriggerCenter::signature(list));
}
BENCHMARK(BM_Signature1000)->Unit(benchmark::kMillisecond);

void BM_Filter1000(benchmark::State& state) {
    const auto list = sample();
    for (auto _ : state) benchmark::DoNotOptimize(FinderFilter::filter(list, "a社 月次"));
}
BENCHMARK(BM_Filter1000)->Unit(benchmark::kMillisecond);

// A gate that never runs anything: the tick's own work is measured, and no trigger is due.
struct IdleGate final : TriggerGate {
    MacroSeries list;
    const MacroSeries& macros() const override { return list; }
    bool isRunning(const Uuid&) const override { return false; }
    void run(const Macro&, const std::string&, MacroCenter::Done, MacroVariables) override {}
    void run(const Uuid&, const std::string&) override {}
};

void BM_TimeTick5000(benchmark::State& state) {
    VirtualClock clock;
    IdleGate gate;
    TriggerServices services;
    services.scheduler = &clock;
    services.gate = &gate;
    services.machine = "TEST-MAC";
    services.timeZone = "Asia/Tokyo";
    MacroTriggerCenter center(services);
    std::vector<Macro> list;
    for (int i = 0; i < 5000; ++i) {
        Macro m = Macro::make("毎日の報告 " + std::to_string(i));
        MacroTrigger t = MacroTrigger::make(MacroTrigger::Kind::time, "");
        t.time = "03:" + std::string(i % 60 < 10 ? "0" : "") + std::to_string(i % 60);
        m.triggers = {t};
        list.push_back(m);
    }
    center.update(MacroSeries(list));
    // 12:00 in Tokyo: no trigger is due.
    const TimePoint noon = 1798772400;
    for (auto _ : state) center.tick(noon);
}
BENCHMARK(BM_TimeTick5000)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
