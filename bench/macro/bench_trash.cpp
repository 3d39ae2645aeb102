// The macro trash at size: taking a macro out and putting it back among 1,000 rules and 50
// palettes of 100 items (one click's work), and the read, merge and write of a trash of 500
// entries of 20-step macros (every deletion, and the poll after another Mac wrote), and of 50 for
// the growth. Run with --benchmark_repetitions to get medians.

#include "support/BenchFolder.h"
#include "base/VirtualClock.h"
#include "macro/MacroTrash.h"
#include "platform/virtual/VirtualPlatform.h"
#include "store/Store.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

using namespace varnok;
namespace fs = std::filesystem;

struct Lists {
    std::vector<Macro> macros;
    std::vector<RemapRule> rules;
    std::vector<KeyPalette> palettes;
    Uuid target;
    Lists() {
        for (int i = 0; i < 200; ++i) macros.push_back(Macro::make("マクロ " + std::to_string(i)));
        target = macros[100].id;
        for (int i = 0; i < 1000; ++i) {
            RemapRule r = RemapRule::make(true, std::uint32_t(i % 120), 0, RemapTrigger::press);
            r.target = RemapTarget::make(RemapTargetKind::macro);
            r.target.macro = macros[std::size_t(i % 200)].id;
            rules.push_back(r);
        }
        for (int p = 0; p < 50; ++p) {
            KeyPalette k = KeyPalette::make("パレット " + std::to_string(p));
            for (int i = 0; i < 100; ++i) {
                PaletteItem item = PaletteItem::make(PaletteItem::Kind::macro, "項目");
                item.macro = macros[std::size_t((p * 100 + i) % 200)].id;
                k.items.push_back(item);
            }
            palettes.push_back(k);
        }
    }
};

void TakeAndPutBack(benchmark::State& state) {
    const Lists start;
    for (auto _ : state) {
        // The fresh copy of the lists is the benchmark's own work, not the click's.
        state.PauseTiming();
        Lists l = start;
        state.ResumeTiming();
        auto e = MacroTrash::take(l.target, l.macros, l.rules, l.palettes, "Studio", 1000);
        MacroTrash::putBack(*e, l.macros, l.rules, l.palettes, 100);
        benchmark::DoNotOptimize(l.palettes);
    }
}
BENCHMARK(TakeAndPutBack)->Unit(benchmark::kMillisecond);

// The copies alone: what the pause keeps out of the figure above.
void CopyOfTheLists(benchmark::State& state) {
    const Lists start;
    for (auto _ : state) {
        Lists l = start;
        benchmark::DoNotOptimize(l.palettes);
    }
}
BENCHMARK(CopyOfTheLists)->Unit(benchmark::kMillisecond);

std::vector<TrashedMacro> trash(int count, TimePoint at) {
    std::vector<TrashedMacro> out;
    for (int i = 0; i < count; ++i) {
        TrashedMacro e;
        std::vector<MacroStep> steps;
        for (int j = 0; j < 20; ++j) {
            MacroStep s = MacroStep::make(j % 2 ? MacroStep::Kind::text : MacroStep::Kind::wait);
            s.text = "手順 " + std::to_string(j);
            steps.push_back(s);
        }
        e.macro = Macro::make("消した " + std::to_string(i), steps);
        e.deletedAt = at - i;
        e.machine = "Studio";
        out.push_back(std::move(e));
    }
    return out;
}

// cold: every entry is encoded again, as on the first write after a start (the trash keeps the
// text of what it last wrote, and a write of nothing else lets it go).
void readMergeWrite(benchmark::State& state, int count, bool cold) {
    VirtualClock clock;
    const fs::path root = bench::freshFolder("varnok-bench-trash");
    platform::VirtualPlatform simulated{clock, root};
    simulated.services.defaults.set("syncMode", std::string("local"));
    Store store{simulated.platform};
    const fs::path file = MacroTrash::file(store);
    const auto base = trash(count, 2'000'000'000);
    MacroTrash::save(store, TrashContent{base, {}}, file);
    auto mine = base;
    mine.erase(mine.begin() + 10);
    for (auto _ : state) {
        if (cold) benchmark::DoNotOptimize(MacroTrash::encode(TrashContent{{}, {"{}"}}));
        const auto theirs = MacroTrash::load(store, file, nullptr);
        const auto merged = MacroTrash::merge(base, mine, theirs.value.entries);
        MacroTrash::save(store, merged, {}, file);
        benchmark::DoNotOptimize(merged);
    }
    std::error_code ec;
    fs::remove_all(root, ec);
}
void ReadMergeWriteFiveHundred(benchmark::State& state) { readMergeWrite(state, 500, false); }
BENCHMARK(ReadMergeWriteFiveHundred)->Unit(benchmark::kMillisecond);

void ReadMergeWriteFiveHundredCold(benchmark::State& state) { readMergeWrite(state, 500, true); }
BENCHMARK(ReadMergeWriteFiveHundredCold)->Unit(benchmark::kMillisecond);

void ReadMergeWriteFifty(benchmark::State& state) { readMergeWrite(state, 50, false); }
BENCHMARK(ReadMergeWriteFifty)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
