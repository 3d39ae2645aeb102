// The self-test's first suites, one call each over the production core on the simulated desktop,
// and the macro history's and library's built-in checks: each runs on the main thread while the
// test window must stay live.

#include "app/Core.h"
#include "base/VirtualClock.h"
#include "macro/MacroHistory.h"
#include "macro/MacroLibraryTests.h"
#include "macro/views/MacroFeature.h"
#include "platform/virtual/VirtualPlatform.h"
#include "selftest/Runner.h"
#include "selftest/suites/Suites.h"
#include "support/BenchFolder.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace {

using namespace varnok;

// Builds a core with the macro feature on a simulated desktop and times one suite at a time
// against it. Suite takes the suite as a function pointer, so a single body serves the captured
// benchmarks, and one Program lasts for the whole run of iterations. The two check benchmarks at
// the end call their functions directly, without a Program.
struct Program {
    explicit Program(const std::filesystem::path& root) : simulated(clock, root) {
        Core::Options options;
        options.features.push_back(macroFeature());
        core = std::make_unique<Core>(simulated.platform, std::move(options));
        // The result is not used; the call puts the first access to the model into the setup,
        // ahead of the timed loop.
        core->model();
        runner = std::make_unique<SelfTest::Runner>(clock, simulated.services.env, simulated.memory, state);
        runner->core = core.get();
    }
    // The order of the members matters: simulated is built from clock, and the core from
    // simulated. Destruction runs the other way, so the runner goes before the state and the core
    // it was given.
    VirtualClock clock;
    platform::VirtualPlatform simulated;
    std::unique_ptr<Core> core;
    SelfTestState state;
    std::unique_ptr<SelfTest::Runner> runner;
};

void Suite(benchmark::State& state, void (*suite)(SelfTest::Runner&)) {
    const auto root = bench::freshFolder("varnok-bench-suites");
    {
        Program p(root);
        for (auto _ : state) {
            suite(*p.runner);
            p.runner->lines.clear();
            // Only the clock step is left out of the measure; emptying the lines above still
            // counts.
            state.PauseTiming();
            // The settings suite's accepted trial run ends by itself.
            p.clock.advance(0.1);
            state.ResumeTiming();
        }
        if (p.runner->failed) state.SkipWithError("a check failed");
    }
    std::filesystem::remove_all(root);
}

// Suite accepts one function, so the two suites are joined here and timed as a pair.
void group(SelfTest::Runner& r) {
    SelfTest::groupTests(r);
    SelfTest::swapTests(r);
}

// The second argument is only the label, giving the name "Suite/conflict"; the third is passed on
// as the suite.
BENCHMARK_CAPTURE(Suite, conflict, SelfTest::conflictTests)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Suite, km, SelfTest::kmImportTests)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Suite, heading, SelfTest::headingTests)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Suite, group, group)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Suite, palette, SelfTest::paletteTests)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Suite, macro, SelfTest::macroTests)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Suite, settings, SelfTest::settingsTests)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Suite, ai, SelfTest::macroAITests)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Suite, claude, SelfTest::claudeTests)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Suite, draft, SelfTest::settingDraftTests)->Unit(benchmark::kMillisecond);

// The time includes building the returned results, which DoNotOptimize keeps from being dropped as
// unused.
void HistoryChecks(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(MacroHistory::selfTestResults());
}
BENCHMARK(HistoryChecks)->Unit(benchmark::kMillisecond);

void LibraryChecks(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(MacroLibraryTests::results("Mac-A1"));
}
BENCHMARK(LibraryChecks)->Unit(benchmark::kMillisecond);

} // namespace
