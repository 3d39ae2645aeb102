// The model started headless on a large configuration (1,000 launcher entries and 1,000 rules in
// the shared folder): the time from creation to loaded, one poll tick when nothing changed, and the
// decoding of the rules from their cached text, the largest part of a start.

#include "base/Json.h"
#include "support/ModelDesk.h"
#include "LargeConfig.h"
#include "app/AppModel.h"
#include "app/Core.h"
#include "base/VirtualClock.h"
#include "platform/virtual/VirtualPlatform.h"
#include "store/Store.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace {

using namespace varnok;

struct Desk : bench::ModelDesk {
    explicit Desk(int count) : ModelDesk("varnok-bench-model") {
        simulated.services.defaults.set("syncMode", std::string("dropbox"));
        Store& store = start().engines().store;
        bench::writeLargeConfig(store, store.folder(SyncMode::dropbox), count);
    }

    AppModel& model() { return core->remakeModel(); }
};

void BM_TimeToLoaded(benchmark::State& state) {
    Desk desk(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        AppModel& model = desk.model();
        model.load();
        benchmark::DoNotOptimize(model.entries.get().size());
        state.PauseTiming();
        desk.core->dropModel();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TimeToLoaded)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_QuietPollTick(benchmark::State& state) {
    Desk desk(static_cast<int>(state.range(0)));
    AppModel& model = desk.model();
    model.load();
    for (auto _ : state) desk.clock.advance(AppModel::pollInterval);
    benchmark::DoNotOptimize(model.entries.get().size());
}
BENCHMARK(BM_QuietPollTick)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_DecodeRules(benchmark::State& state) {
    const std::string text = writeJson(bench::largeRules(static_cast<int>(state.range(0)))).dump();
    for (auto _ : state) benchmark::DoNotOptimize(decodeJson<std::vector<RemapRule>>(text));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_DecodeRules)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_EncodeRules(benchmark::State& state) {
    const auto rules = bench::largeRules(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(writeJson(rules));
}
BENCHMARK(BM_EncodeRules)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
