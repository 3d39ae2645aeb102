// One keystroke in the break timer's message: the settings assigned to the model, which compares
// them, hands them to the presentation tools (idle) and writes "present-settings.json". Run with
// --benchmark_repetitions to get the median.

#include "app/AppModel.h"
#include "app/Core.h"
#include "base/VirtualClock.h"
#include "platform/virtual/VirtualPlatform.h"
#include "present/views/PresentFeature.h"
#include "support/ModelDesk.h"


#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace {

using namespace varnok;

// The production core with the presentation tools over the simulated desktop.
struct Desk : bench::ModelDesk {
    Desk() : ModelDesk("varnok-bench-present") {
        Core::Options options;
        options.features.push_back(PresentFeature::feature());
        start(std::move(options));
    }
};

void BM_MessageKeystroke(benchmark::State& state) {
    Desk desk;
    AppModel& model = desk.core->model();
    model.load();
    PresentSettings settings = model.presentSettings.get();
    settings.timer.savedMessages = {"発表の準備中です", "質疑応答の前に休憩します"};
    model.presentSettings.set(settings);
    std::size_t n = 0;
    for (auto _ : state) {
        settings.timer.message = (n++ % 2 ? "休憩中です。{再開}に再開します" : "休憩中です。{再開}に再開しま");
        model.presentSettings.set(settings);
        benchmark::DoNotOptimize(model.presentSettings.get().timer.message.size());
    }
}
BENCHMARK(BM_MessageKeystroke)->Unit(benchmark::kMillisecond);

} // namespace
