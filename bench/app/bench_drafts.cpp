// The model's setting drafts at the 3 s poll: twenty drafts in the folder, unchanged (one listing)
// and changed (every draft checked again against 1,000 rules and launcher entries). Run with
// --benchmark_repetitions to get medians.

#include "LargeConfig.h"
#include "app/AppModel.h"
#include "app/Core.h"
#include "base/VirtualClock.h"
#include "claude/SettingDrafts.h"
#include "platform/virtual/VirtualPlatform.h"
#include "store/Store.h"
#include "support/ModelDesk.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>

namespace {

using namespace varnok;
namespace fs = std::filesystem;

struct Drafts : bench::ModelDesk {
    AppModel* model = nullptr;

    // The order matters: the configuration and the drafts must be on disk before the model is made
    // and loaded. All of this runs in the constructor, so a benchmark that builds a Drafts before
    // its loop leaves it out of the timing.
    Drafts() : ModelDesk("varnok-bench-drafts") {
        Store& store = start().engines().store;
        bench::writeLargeConfig(store, store.folder(), 1000);
        const fs::path folder = SettingDrafts::folder(store.folder());
        fs::create_directories(folder);
        // Draft i binds one of f1 to f12 and one letter: draft 0 has f1 and a, draft 12 has f1
        // again but m, draft 19 has f8 and t. More than 26 drafts would run past z. Each stream is
        // a temporary, closed at the end of its statement, so the text is complete before the
        // load.
        for (int i = 0; i < 20; ++i)
            std::ofstream(folder / ("draft-" + std::to_string(i) + ".json"))
                << R"({"note":"下書き","rules":[{"key":"f)" << (1 + i % 12)
                << R"(","do":{"kind":"text","text":"こんにちは"}},{"key":"ctrl+opt+k","do":{"kind":"key","key":"cmd+c"}}],)"
                << R"("entries":[{"app":"com.example.app","key":"ctrl+opt+shift+cmd+)" << char('a' + i) << R"("}]})";
        model = &core->remakeModel();
        model->load();
    }
};

void BM_UnchangedDraftsPoll(benchmark::State& state) {
    Drafts d;
    for (auto _ : state) d.model->refreshSettingDrafts(false);
    benchmark::DoNotOptimize(d.model->settingDrafts.get().size());
}
BENCHMARK(BM_UnchangedDraftsPoll)->Unit(benchmark::kMicrosecond);

void BM_ChangedDraftsPoll(benchmark::State& state) {
    Drafts d;
    // The files are not rewritten between iterations; the argument true alone asks for the full
    // check.
    for (auto _ : state) d.model->refreshSettingDrafts(true);
    benchmark::DoNotOptimize(d.model->settingDrafts.get().size());
}
BENCHMARK(BM_ChangedDraftsPoll)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
