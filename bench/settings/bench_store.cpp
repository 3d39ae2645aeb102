// Loading and saving the launcher and rules files at a size far beyond a real user's.

#include "support/BenchFolder.h"
#include "platform/virtual/VirtualServices.h"
#include "remap/RulesFile.h"
#include "store/Store.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace varnok;
namespace fs = std::filesystem;

// Measures the store's save and load with 1,000 launch entries and 1,000 remap rules. Each
// benchmark has its own Fixture, a store over virtual services with a folder that is deleted at
// the end. The save benchmarks build their list first and write it repeatedly to the same place;
// the load benchmarks write the file once, untimed, and then read it back in the loop.
constexpr int kCount = 1000;

struct Fixture {
    // Members are built in this order, and each of the next three needs the one before it.
    fs::path root;
    platform::VirtualServices services;
    platform::Platform platform;
    Store store;

    Fixture() : root(bench::freshFolder("varnok-bench")), services(root), platform(services.platform()), store(platform) {
        // Set before a benchmark first asks for a file, and points below root so that the
        // destructor's clean-up covers it.
        services.env.set("VARNOK_CONFIG_DIR", (root / "cfg").string());
    }
    ~Fixture() {
        // With an error code a failed removal is ignored instead of thrown; an exception leaving a
        // destructor would end the program.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

std::vector<LaunchEntry> entries() {
    std::vector<LaunchEntry> out;
    for (int i = 0; i < kCount; ++i) {
        auto e = LaunchEntry::make("項目 " + std::to_string(i), "/Applications/App" + std::to_string(i) + ".app",
                                   "com.example.app" + std::to_string(i));
        // Key codes repeat after 50 entries, so 20 entries share each shortcut: 0, 50, 100 and so
        // on up to 950.
        e.key = KeyCombo{static_cast<std::uint32_t>(i % 50), KeyCombo::command | KeyCombo::option};
        e.excludedBundleIDs = {"com.example.term"};
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<RemapRule> rules() {
    std::vector<RemapRule> out;
    for (int i = 0; i < kCount; ++i) {
        // Ten rules share each key code, such as 5, 105 and 205, but each is limited to an
        // application of its own.
        auto r = RemapRule::make(true, static_cast<std::uint32_t>(i % 100), 0, RemapTrigger::press);
        r.appScope = AppScope::only;
        r.apps = {"com.example.app" + std::to_string(i)};
        out.push_back(std::move(r));
    }
    return out;
}

void BM_SaveEntries(benchmark::State& state) {
    Fixture f;
    const auto list = entries();
    for (auto _ : state) f.store.save(list, f.store.file());
}

void BM_LoadEntries(benchmark::State& state) {
    Fixture f;
    f.store.save(entries(), f.store.file());
    for (auto _ : state) {
        // The path is asked for in each iteration, so that call is timed along with the load.
        auto r = f.store.load(f.store.file());
        if (!r.isLoaded()) state.SkipWithError(r.message.c_str());
        benchmark::DoNotOptimize(r);
    }
}

void BM_SaveRules(benchmark::State& state) {
    Fixture f;
    const auto list = rules();
    for (auto _ : state) saveRules(f.store, list);
}

void BM_LoadRules(benchmark::State& state) {
    Fixture f;
    saveRules(f.store, rules());
    for (auto _ : state) {
        auto r = loadRules(f.store);
        if (!r.isLoaded()) state.SkipWithError(r.message.c_str());
        benchmark::DoNotOptimize(r);
    }
}

BENCHMARK(BM_SaveEntries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadEntries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveRules)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadRules)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
