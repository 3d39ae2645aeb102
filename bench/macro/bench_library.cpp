// The macro library at size: a two-word search over 1,000 macros of 10 steps (one keystroke's
// work), the history's record after a save that skips and one that rewrites, the versions of one
// macro over 3 Macs of 60 snapshots of 200 macros, the recorder's conversion of 10,000 events and
// the recent runs' read of a 5,000-line log. Run with --benchmark_repetitions to get medians.

#include "support/BenchFolder.h"
#include "support/SampleMacros.h"
#include "base/Files.h"
#include "base/Json.h"
#include "base/VirtualClock.h"
#include "macro/MacroHistory.h"
#include "macro/MacroLibrary.h"
#include "macro/MacroRecorder.h"
#include "macro/MacroRunLog.h"
#include "macro/MacrosFile.h"
#include "platform/virtual/VirtualPlatform.h"
#include "store/Store.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

using namespace varnok;
namespace fs = std::filesystem;

// The members are built in declaration order, and each needs the ones above it: the simulated
// platform takes the clock and the folder, and the store takes the platform. Reordering them would
// hand a constructor something not yet built.
struct Place {
    VirtualClock clock;
    fs::path root = bench::freshFolder("varnok-bench-library");
    platform::VirtualPlatform simulated{clock, root};
    Store store{simulated.platform};
    Place() { simulated.services.defaults.set("syncMode", std::string("local")); }
    ~Place() {
        // The error_code overload reports a failed removal instead of throwing, since an exception
        // leaving a destructor would end the program.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

void SectionsOfAThousandMacros(benchmark::State& state) {
    const auto list = bench::macroLibrary(1000, 12);
    for (auto _ : state) {
        auto sections = MacroLibrary::sections(list, "example 文字");
        benchmark::DoNotOptimize(sections);
    }
}
BENCHMARK(SectionsOfAThousandMacros)->Unit(benchmark::kMillisecond);

void RecordThatSkips(benchmark::State& state) {
    Place p;
    MacroHistory history(p.store, p.clock, nullptr, "Studio", "UTC");
    const auto list = bench::macroLibrary(1000, 12);
    // Recorded once untimed, so that every timed call gets the very list already recorded. Nothing
    // here moves the clock either, so the time passed in stays the same.
    history.record(list, p.clock.now());
    for (auto _ : state) history.record(list, p.clock.now());
}
BENCHMARK(RecordThatSkips)->Unit(benchmark::kMillisecond);

void RecordThatRewrites(benchmark::State& state) {
    Place p;
    MacroHistory history(p.store, p.clock, nullptr, "Studio", "UTC");
    auto list = bench::macroLibrary(1000, 12);
    history.record(list, p.clock.now());
    int n = 0;
    for (auto _ : state) {
        // The counter gives the first macro a name not used before ("改名 1", "改名 2"), so no pass
        // repeats the list recorded just before it. The other 999 macros stay as they are.
        list[0].name = "改名 " + std::to_string(++n);
        history.record(list, p.clock.now());
    }
}
BENCHMARK(RecordThatRewrites)->Unit(benchmark::kMillisecond);

void VersionsOverThreeMacs(benchmark::State& state) {
    Place p;
    MacroHistory history(p.store, p.clock, nullptr, "Studio", "UTC");
    auto list = bench::macroLibrary(200, 12);
    for (const char* mac : {"Studio", "Laptop", "Office"})
        for (int i = 0; i < 60; ++i) {
            // Each of the 180 snapshots differs from the others only in this name, from "Studio0"
            // to "Office59". Within one Mac they lie 700 seconds apart and go back in time, the
            // last about 11.5 hours before now.
            list[0].name = std::string(mac) + std::to_string(i);
            writeFileAtomically(history.root() / mac / history.fileName(p.clock.now() - i * 700.0),
                                Store::encode(encodeMacros(list)));
        }
    // Taken after the loop, so it carries the name "Office59" and equals the oldest snapshot of
    // that Mac.
    const Macro current = list[0];
    for (auto _ : state) {
        auto versions = history.versions(current.id, current, history.root());
        benchmark::DoNotOptimize(versions);
    }
}
BENCHMARK(VersionsOverThreeMacs)->Unit(benchmark::kMillisecond);

void StepsOfTenThousandEvents(benchmark::State& state) {
    std::vector<RecordEvent> events;
    double at = 0;
    for (int i = 0; i < 10000; ++i) {
        // Every 50th event follows a pause of 1.5 s, the others 0.1 s. The app events, at every
        // 100th, therefore always come after a long pause, and i % 3 makes each name another app
        // than the last: 0, 1, 2, 0.
        at += i % 50 == 0 ? 1.5 : 0.1;
        if (i % 100 == 0) events.push_back(RecordEvent::app("com.example." + std::to_string(i % 3), "App", "/A.app", at));
        else if (i % 7 == 0) events.push_back(RecordEvent::key(36, 0, "\r", at));
        else events.push_back(RecordEvent::key(0, 0, "a", at));
    }
    for (auto _ : state) {
        auto steps = MacroRecording::steps(events);
        benchmark::DoNotOptimize(steps);
    }
}
BENCHMARK(StepsOfTenThousandEvents)->Unit(benchmark::kMillisecond);

void RecentRunsOfAFullLog(benchmark::State& state) {
    Place p;
    MacroRunLog log(p.store, p.clock, "Studio", [] { return 3650; }, "UTC");
    std::string text;
    const std::string wanted = Uuid::random().string();
    for (int i = 0; i < 5000; ++i) {
        // Every tenth entry carries the wanted id, 500 in all with the last at i = 4990; the
        // others get a random id each.
        MacroRunEntry e{MacroRunLog::format(p.clock.now() - i, "UTC"), "m", i % 10 ? Uuid::random().string() : wanted,
                        "キー", "ok", std::nullopt, std::nullopt};
        text += e.line() + "\n";
    }
    writeFileAtomically(log.file(), text);
    for (auto _ : state) {
        std::vector<MacroRunEntry> shown;
        // Parsing the lines found is timed along with the read, and a line that does not parse is
        // left out.
        for (const std::string& line : log.last(wanted, 8))
            if (auto e = MacroRunEntry::parse(line)) shown.push_back(*e);
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(RecentRunsOfAFullLog)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
