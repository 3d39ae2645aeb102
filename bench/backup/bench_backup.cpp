// The settings backup at size: encode and decode of 1,000 launcher entries, rules and macros with
// 50 images of 200 KB (the import runs on the main thread), and the pruning of 200 safety copies.
// Run with --benchmark_repetitions to get medians.

#include "support/BenchFolder.h"
#include "backup/SettingsBackup.h"
#include "base/Files.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

using namespace varnok;
namespace fs = std::filesystem;

// Everything is derived from the counter, so Encode and Decode work on the same content in every
// run.
SettingsBackup::Content large() {
    SettingsBackup::Content c;
    c.version = "0.38.1";
    c.madeAt = 2'000'000'000;
    c.mac = "Studio";
    for (int i = 0; i < 1000; ++i) {
        const std::string n = std::to_string(i);
        c.entries.push_back(LaunchEntry::make("アプリ " + n, "/Applications/App" + n + ".app", "com.example.app" + n));
        // Only 120 different key numbers occur, as the modifier argument stays 0: rule 120 has the
        // same number as rule 0.
        c.rules.push_back(RemapRule::make(true, std::uint32_t(i % 120), 0, RemapTrigger::press));
        c.macros.push_back(Macro::make("マクロ " + n, {MacroStep::make(MacroStep::Kind::wait), MacroStep::make(MacroStep::Kind::text)}));
    }
    std::string image(200 * 1024, '\0');
    // As 31 is odd, each run of 256 bytes holds every byte value once: bytes 0, 1 and 9 become 0,
    // 31 and 23. All 50 images carry these same bytes under different names.
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = char((i * 31) & 0xFF);
    for (int i = 0; i < 50; ++i) c.images["画像 " + std::to_string(i) + ".png"] = image;
    return c;
}

void Encode(benchmark::State& state) {
    const auto c = large();
    for (auto _ : state) benchmark::DoNotOptimize(SettingsBackup::encode(c));
}
BENCHMARK(Encode)->Unit(benchmark::kMillisecond);

void Decode(benchmark::State& state) {
    // Encoding happens once, ahead of the loop, so only the decoding is timed.
    const std::string text = SettingsBackup::encode(large());
    for (auto _ : state) benchmark::DoNotOptimize(SettingsBackup::decode(text));
}
BENCHMARK(Decode)->Unit(benchmark::kMillisecond);

void PruneTwoHundred(benchmark::State& state) {
    const fs::path folder = bench::freshFolder("varnok-bench-backup");
    // Starting at 100000 keeps the number six digits long, so sorting by name gives the order of
    // i, from 100000 to 100199.
    for (int i = 0; i < 200; ++i) writeFileAtomically(folder / ("読み込む前 2026" + std::to_string(100000 + i) + ".varnokbackup"), "{}");
    // The callback leaves alone whatever path it is given, so it takes no file away between
    // iterations.
    for (auto _ : state) SettingsBackup::prune(folder, [](const fs::path&) {});
    std::error_code ec;
    // The overload with an error code keeps a failed cleanup from throwing out of the benchmark.
    fs::remove_all(folder, ec);
}
BENCHMARK(PruneTwoHundred)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
