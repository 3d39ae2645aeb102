// The running program's memory under a long stream of simulated key events: the resident size after
// a thousand key presses and after a million, with the history limit the Linux platform sets on
// its simulated desktop. The growth between the two stays within a few megabytes.

#include "support/BenchFolder.h"
#include "app/AppModel.h"
#include "app/Core.h"
#include "base/VirtualClock.h"
#include "platform/KeyCodes.h"
#include "platform/virtual/VirtualPlatform.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace {

using namespace varnok;
namespace fs = std::filesystem;

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}


void BM_MemoryOverAMillionKeyEvents(benchmark::State& state) {
    const fs::path root = bench::freshFolder("varnok-bench-memory");
    double afterThousand = 0;
    double afterMillion = 0;
    for (auto _ : state) {
        VirtualClock clock;
        platform::VirtualPlatform simulated(clock, root);
        simulated.desktop.historyLimit = platform::VirtualDesktop::kRunningHistoryLimit;
        simulated.desktop.keepsJournal = false;
        simulated.desktop.permissions.set(platform::Permission::accessibility, true);
        simulated.desktop.addEditor();
        simulated.desktop.workspace.launchNow(platform::VirtualDesktop::kEditorBundleID, true);
        Core core(simulated.platform);
        AppModel& model = core.model();
        model.load();
        // a types b; x passes as it is.
        RemapTarget b = RemapTarget::make(RemapTargetKind::key);
        b.key = KeyCombo{static_cast<std::uint32_t>(KeyCode::b), 0};
        model.rules.set({RemapRule::make(true, KeyCode::a, 0, RemapTrigger::press, b)});
        clock.runPending();
        auto press = [&](long events) {
            for (long i = 0; i < events; i += 4) {
                simulated.desktop.press(KeyCode::a);
                simulated.desktop.release(KeyCode::a);
                simulated.desktop.press(KeyCode::x);
                simulated.desktop.release(KeyCode::x);
                if (i % 4096 == 0) clock.advance(0.01);
            }
            clock.runPending();
        };
        press(1000);
        afterThousand = residentMegabytes();
        press(1000000 - 1000);
        afterMillion = residentMegabytes();
    }
    std::error_code ec;
    fs::remove_all(root, ec);
    state.counters["rss_after_1k_MB"] = afterThousand;
    state.counters["rss_after_1M_MB"] = afterMillion;
    state.counters["growth_MB"] = afterMillion - afterThousand;
}
BENCHMARK(BM_MemoryOverAMillionKeyEvents)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
