// The self-test's "layout" area over the production core with every pane on the simulated desktop:
// one call builds and measures the ten views (eight panes with the macro page twice, the sidebar and
// the whole content) and runs the seven rules after them, on the main thread while the test window
// must stay live.

#include "app/Core.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/FrontApp.h"
#include "app/views/main/WindowWiring.h"
#include "base/VirtualClock.h"
#include "platform/virtual/VirtualPlatform.h"
#include "selftest/Runner.h"
#include "selftest/views/LayoutSuite.h"
#include "support/BenchFolder.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace {

using namespace varnok;

struct Program {
    explicit Program(const std::filesystem::path& root) : simulated(clock, root) {
        simulated.platform.statusBar = nullptr;
        Core::Options options;
        for (FeatureMaker& f : WindowWiring::features()) options.features.push_back(std::move(f));
        core = std::make_unique<Core>(simulated.platform, std::move(options));
        front = std::make_unique<FrontApp>(simulated.desktop.workspace, clock, simulated.desktop.workspace.own().info.pid);
        delegate = std::make_unique<AppDelegate>(*core, *front);
        if (core->shellLinks().mainMenu) core->shellLinks().mainMenu->build();
        runner = std::make_unique<SelfTest::Runner>(clock, simulated.services.env, simulated.memory, state);
        runner->core = core.get();
    }
    ~Program() {
        runner.reset();
        delegate.reset();
        front.reset();
        core.reset();
    }
    VirtualClock clock;
    platform::VirtualPlatform simulated;
    std::unique_ptr<Core> core;
    std::unique_ptr<FrontApp> front;
    std::unique_ptr<AppDelegate> delegate;
    SelfTestState state;
    std::unique_ptr<SelfTest::Runner> runner;
};

void LayoutArea(benchmark::State& state) {
    const auto root = bench::freshFolder("varnok-bench-layout");
    {
        Program p(root);
        for (auto _ : state) {
            SelfTest::layoutTests(*p.runner);
            state.PauseTiming();
            p.runner->lines.clear();
            // The panes' own deferred deletions and timers, outside the measure.
            p.clock.advance(0.1);
            state.ResumeTiming();
        }
        if (p.runner->failed) state.SkipWithError("a check failed");
    }
    std::filesystem::remove_all(root);
}
BENCHMARK(LayoutArea)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace
