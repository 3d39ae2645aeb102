// The self-test's rule areas that run on the main thread while the test window must stay live: the
// fifteen window geometry checks and the four clipboard checks, each a whole suite with its records.

#include "base/VirtualClock.h"
#include "platform/virtual/VirtualPlatform.h"
#include "selftest/Runner.h"
#include "selftest/suites/ClipboardSuite.h"
#include "selftest/suites/WindowGeometrySuite.h"
#include "support/BenchFolder.h"

#include <benchmark/benchmark.h>

namespace {

using namespace varnok;

template <class Suite>
void runSuite(benchmark::State& state, Suite suite) {
    const auto root = bench::freshFolder("varnok-bench-rule-areas");
    {
        VirtualClock clock;
        platform::VirtualPlatform simulated(clock, root);
        SelfTestState st;
        SelfTest::Runner runner(clock, simulated.services.env, simulated.memory, st);
        for (auto _ : state) {
            suite(runner);
            runner.lines.clear();
            st.items.set({});
        }
    }
    std::filesystem::remove_all(root);
}

void WindowGeometryTests(benchmark::State& state) {
    runSuite(state, [](SelfTest::Runner& r) { SelfTest::windowGeometryTests(r); });
}
BENCHMARK(WindowGeometryTests)->Unit(benchmark::kMillisecond);

void ClipboardTests(benchmark::State& state) {
    runSuite(state, [](SelfTest::Runner& r) { SelfTest::clipboardTests(r); });
}
BENCHMARK(ClipboardTests)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
