// One round of the self-test's 46 live key cases on the simulated desktop and the virtual clock,
// through the production core's key tap: what a test of many rounds pays per round.

#include "app/Core.h"
#include "base/VirtualClock.h"
#include "keyboard/KeyTap.h"
#include "platform/virtual/VirtualPlatform.h"
#include "selftest/Fixture.h"
#include "selftest/KeyInput.h"
#include "selftest/Runner.h"
#include "selftest/keys/KeyArea.h"
#include "support/BenchFolder.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

using namespace varnok;

// Sets up one desktop, core and test window, then times full rounds of the key area on them. Each
// round is a coroutine that waits on the virtual clock, and the benchmark drives it by advancing
// that clock until the round reports its end. The setup is shared by the rounds, so only the
// result lines are emptied between them. The inner block destroys the core and the desktop before
// their folder is removed.
void KeyAreaRound(benchmark::State& state) {
    const auto root = bench::freshFolder("varnok-bench-keys");
    {
        VirtualClock clock;
        platform::VirtualPlatform simulated(clock, root);
        auto& desktop = simulated.desktop;
        desktop.marker = KeyTap::mark;
        Core core(simulated.platform);
        desktop.workspace.bringToFront(desktop.workspace.ownBundleID);
        platform::OwnWindow w;
        w.kind = "SelfTestWindow";
        w.frame = {360, 170, 720, 560};
        w.visible = true;
        const auto id = desktop.ownWindows.add(w, {}, {});
        desktop.ownWindows.update(id, w);
        SelfTestState st;
        SelfTest::Runner runner(clock, simulated.services.env, simulated.memory, st);
        SelfTest::KeyInput input(clock, desktop, desktop);
        input.isTestWindow = [id](std::uint64_t w) { return w == id; };
        input.installMonitor();
        SelfTest::KeyAreaLinks links;
        links.workspace = &desktop.workspace;
        links.ownBundleID = desktop.workspace.ownBundleID;
        links.pasteboard = &desktop.pasteboard;
        links.screens = &desktop.screens;
        // Holds a copy of w, so the area is told the 720 × 560 frame from above even if the
        // desktop's own record of the window changes.
        links.windowFrame = [w] { return std::optional(w.frame); };
        SelfTest::KeyArea area(runner, input, links);
        core.engines().keyTap.configure({}, {}, SelfTest::rules());
        for (auto _ : state) {
            TaskScope scope;
            bool done = false;
            // The coroutine reaches area and done through this lambda's captures, which live in
            // the lambda and not in the coroutine. It therefore needs a name that lasts until the
            // round is over.
            auto round = [&]() -> Task<void> {
                co_await area.run();
                done = true;
            };
            scope.start(round());
            while (!done) clock.advance(0.01);
            runner.lines.clear();
        }
        // Read once after the last round; a failure turns the result into an error instead of a
        // time.
        if (runner.failed) state.SkipWithError("a case failed");
    }
    std::filesystem::remove_all(root);
}
BENCHMARK(KeyAreaRound)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
