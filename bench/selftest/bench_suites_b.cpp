// The self-test areas that run on the main thread while the test window stays live: each
// synchronous suite, the flow suite on the virtual clock (its waits cost no time there), and the
// image search of the flow's sixth check, a 120 × 80 cut in a 2,880 × 1,800 picture.

#include "base/VirtualClock.h"
#include "keyboard/FeatureSwitch.h"
#include "macro/MacroCenter.h"
#include "macro/MacroImage.h"
#include "platform/posix/PosixProcesses.h"
#include "platform/virtual/VirtualAlerts.h"
#include "platform/virtual/VirtualPlatform.h"
#include "selftest/Runner.h"
#include "selftest/suites/FlowSuite.h"
#include "selftest/suites/PlaceSuite.h"
#include "selftest/suites/StepOptionSuite.h"
#include "selftest/suites/SuiteHelpers.h"
#include "selftest/suites/TrashSuite.h"
#include "store/Store.h"
#include "support/BenchFolder.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

using namespace varnok;

// Wires a macro center and a self-test runner to a simulated desktop and times suites on them.
// Synchronous suites go through sync, which builds one Machine, repeats the suite and removes the
// folder once the Machine is gone. The flow suite is a coroutine and needs its own loop to move
// the clock. The image search uses no Machine, just two pictures in memory.
struct Machine {
    explicit Machine(const std::filesystem::path& root)
        : simulated(clock, root),
          store(simulated.platform),
          switches(&simulated.services.defaults, nullptr, nullptr),
          log(store, clock, "BENCH", [] { return 30; }, "UTC"),
          processes(clock),
          center(services()),
          runner(clock, simulated.services.env, simulated.memory, state) {}

    // Called while the constructor is still building center, so what it points to must be declared
    // above center. The pointers lead into this object, so a Machine has to stay where it was
    // built.
    MacroServices services() {
        MacroServices s = MacroServices::over(simulated.platform);
        // These assignments come after over(), so they replace whatever it filled into the same
        // fields.
        s.switches = &switches;
        s.processes = &processes;
        s.scripts = &simulated.desktop.scripts;
        s.alerts = &alerts;
        s.log = &log;
        s.machine = "BENCH";
        s.selfTest = true;
        return s;
    }

    VirtualClock clock;
    platform::VirtualPlatform simulated;
    Store store;
    FeatureSwitch switches;
    MacroRunLog log;
    platform::PosixProcesses processes;
    platform::VirtualAlerts alerts;
    MacroCenter center;
    SelfTestState state;
    SelfTest::Runner runner;
};

template <class Suite>
void sync(benchmark::State& state, const char* prefix, Suite suite) {
    const auto root = bench::freshFolder(prefix);
    {
        Machine m(root);
        for (auto _ : state) {
            suite(m);
            m.runner.lines.clear();
        }
    }
    std::filesystem::remove_all(root);
}

void PlaceSuite(benchmark::State& state) {
    sync(state, "varnok-bench-place", [](Machine& m) {
        SelfTest::localFolderTests(m.runner, {&m.store, &m.simulated.services.files, &m.simulated.services.bundle});
    });
}
BENCHMARK(PlaceSuite)->Unit(benchmark::kMillisecond);

void StepOptionSuite(benchmark::State& state) {
    sync(state, "varnok-bench-stepoption", [](Machine& m) { SelfTest::stepOptionTests(m.runner); });
}
BENCHMARK(StepOptionSuite)->Unit(benchmark::kMillisecond);

void TrashSuite(benchmark::State& state) {
    // A fixed number, so that the suite gets the same input in each iteration.
    sync(state, "varnok-bench-trash", [](Machine& m) { SelfTest::macroTrashTests(m.runner, 1.8e9); });
}
BENCHMARK(TrashSuite)->Unit(benchmark::kMillisecond);

// The main thread's own work: the clock only stands in for the waits.
void FlowSuite(benchmark::State& state) {
    const auto root = bench::freshFolder("varnok-bench-flow");
    {
        Machine m(root);
        for (auto _ : state) {
            TaskScope scope;
            bool done = false;
            // The lambda is named because the coroutine uses its captures after the first wait,
            // when a temporary lambda would be gone.
            auto run = [&]() -> Task<void> {
                co_await SelfTest::flowTests(m.runner, {&m.center.runner(), &m.clock, &m.simulated.desktop.images});
                done = true;
            };
            // The clock moves in steps of 0.05, so a wait of 1 second takes about 20 turns of the
            // loop below; those turns are part of the measured time.
            scope.start(run());
            while (!done) m.clock.advance(0.05);
            m.runner.lines.clear();
        }
    }
    std::filesystem::remove_all(root);
}
BENCHMARK(FlowSuite)->Unit(benchmark::kMillisecond);

void ImageMatchScreenSize(benchmark::State& state) {
    const GrayImage big = SelfTest::pattern(2880, 1800, 3);
    // Starts with no pixels; the loops append 80 rows of 120, which gives the 9,600 values that
    // the size calls for.
    GrayImage cut{120, 80, {}};
    // Copies the area whose top left corner is x 2001, y 1333. The first value comes from index
    // 1333 × 2880 + 2001 = 3,841,041, and the last from column 2120 of row 1412, still inside the
    // picture. A new size or corner must keep to these limits.
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x) cut.px.push_back(big.px[static_cast<std::size_t>(1333 + y) * 2880 + 2001 + x]);
    for (auto _ : state) benchmark::DoNotOptimize(MacroImage::match(big, cut));
}
BENCHMARK(ImageMatchScreenSize)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
