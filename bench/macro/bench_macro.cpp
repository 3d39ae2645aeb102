// Macros at size: loading and saving 1,000 macros of 10 steps and 2 triggers, one edit of a step
// field through the model's whole change handling, an append to a 5,000-line run log, and the
// interpreter's own cost over 1,000 repeat passes on the virtual clock.

#include "support/Counted.h"
#include "support/ModelDesk.h"
#include "app/AppModel.h"
#include "app/Core.h"
#include "base/Files.h"
#include "base/VirtualClock.h"
#include "keyboard/FeatureSwitch.h"
#include "macro/MacroCenter.h"
#include "macro/MacroRunLog.h"
#include "macro/MacrosFile.h"
#include "macro/MacrosText.h"
#include "base/Json.h"
#include "platform/qt/DesktopUserDefaults.h"
#include "platform/virtual/VirtualPlatform.h"
#include "store/Store.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace {

using namespace varnok;
namespace fs = std::filesystem;
using K = MacroStep::Kind;

std::vector<Macro> sample(int count) {
    std::vector<Macro> list;
    for (int i = 0; i < count; ++i) {
        Macro m = Macro::make("マクロ " + std::to_string(i));
        for (int j = 0; j < 10; ++j) {
            MacroStep s = MacroStep::make(static_cast<K>(j * 2));
            s.text = "手順 {日時:yyyy-MM-dd} " + std::to_string(j);
            m.steps.push_back(std::move(s));
        }
        m.triggers = {MacroTrigger::make(MacroTrigger::Kind::time, ""), MacroTrigger::make(MacroTrigger::Kind::abbr, "MAC")};
        list.push_back(std::move(m));
    }
    return list;
}

struct Desk : bench::ModelDesk {
    Desk() : ModelDesk("varnok-bench-macro") { start(); }
};

void BM_SaveMacros(benchmark::State& state) {
    Desk d;
    const auto list = sample(1000);
    const fs::path file = d.root / "macros.json";
    for (auto _ : state) saveMacros(d.core->engines().store, list, file);
}
BENCHMARK(BM_SaveMacros)->Unit(benchmark::kMillisecond);

void BM_LoadMacros(benchmark::State& state) {
    Desk d;
    const fs::path file = d.root / "macros.json";
    saveMacros(d.core->engines().store, sample(1000), file);
    for (auto _ : state) benchmark::DoNotOptimize(loadMacros(d.core->engines().store, file));
}
BENCHMARK(BM_LoadMacros)->Unit(benchmark::kMillisecond);

// The start's reading of the cached list (its compact text in the user defaults), and the same
// through the JSON library's document, the way every list was read before.
void BM_DecodeMacrosCache(benchmark::State& state) {
    const std::string text = writeJson(sample(1000)).dump();
    for (auto _ : state) benchmark::DoNotOptimize(decodeMacros(text));
}
BENCHMARK(BM_DecodeMacrosCache)->Unit(benchmark::kMillisecond);

void BM_DecodeMacrosCacheThroughLibrary(benchmark::State& state) {
    const std::string text = writeJson(sample(1000)).dump();
    for (auto _ : state) benchmark::DoNotOptimize(decodeJson<std::vector<Macro>>(text));
}
BENCHMARK(BM_DecodeMacrosCacheThroughLibrary)->Unit(benchmark::kMillisecond);

// The file's bytes through the JSON library's document, the way every save made them before.
void BM_EncodeMacrosThroughLibrary(benchmark::State& state) {
    const auto list = sample(1000);
    for (auto _ : state) benchmark::DoNotOptimize(Store::encode(encodeMacros(list)));
}
BENCHMARK(BM_EncodeMacrosThroughLibrary)->Unit(benchmark::kMillisecond);

void BM_EncodeMacrosDirect(benchmark::State& state) {
    const auto list = sample(1000);
    for (auto _ : state) benchmark::DoNotOptimize(macrosText(list));
}
BENCHMARK(BM_EncodeMacrosDirect)->Unit(benchmark::kMillisecond);

// What a write of 1,000 macros costs the main thread now that the encoding, the write and the
// history's snapshot after it run on the background queue: the copy of the list handed over.
void BM_MacroWriteMainThreadShare(benchmark::State& state) {
    const auto list = sample(1000);
    for (auto _ : state) benchmark::DoNotOptimize(std::make_shared<const std::vector<Macro>>(list));
}
BENCHMARK(BM_MacroWriteMainThreadShare)->Unit(benchmark::kMillisecond);

// The program's own user-defaults store, one write per turn as the program has it.
struct DesktopDefaultsDesk : bench::ModelDesk {
    platform::DesktopUserDefaults defaults{root / "defaults", "app.varnok.Varnok", "app.varnok.Varnok", simulated.services.log};
    DesktopDefaultsDesk() : ModelDesk("varnok-bench-macro") {
        defaults.coalesceOn(clock);
        simulated.platform.defaults = &defaults;
        start();
    }
};

// One keystroke in a step field of the middle macro: undo, the cache, the hand-over; the write
// waits its 0.6 s, and the end of the turn (the defaults' share) is part of the keystroke. What a
// real scheduler runs on its background queues is left out of the instruction count. At three
// sizes, for the growth.
void BM_EditOneStepField(benchmark::State& state) {
    DesktopDefaultsDesk d;
    const int count = static_cast<int>(state.range(0));
    saveMacros(d.core->engines().store, sample(count), d.core->engines().store.folder() / "macros.json");
    AppModel& m = d.core->model();
    m.load();
    d.clock.runPending();
    const Uuid id = m.macros.get()[count / 2].id;
    int n = 0;
    for (auto _ : state) {
        bench::countedPart([&] {
            m.updateMacro(id, [&](Macro& macro) { macro.steps[3].text = "x" + std::to_string(++n); });
            d.clock.runPending();
        });
    }
}
BENCHMARK(BM_EditOneStepField)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_AppendToALongLog(benchmark::State& state) {
    Desk d;
    MacroRunLog log(d.core->engines().store, d.clock, "BENCH", [] { return 365; }, "UTC");
    std::string text;
    const MacroRunEntry e{log.now(), "m", "ID", "キー", "ok", std::nullopt, std::nullopt};
    for (int i = 0; i < 5000; ++i) text += e.line() + "\n";
    writeFileAtomically(log.file(), text);
    for (auto _ : state) {
        log.append(e);
        d.clock.runPending();
    }
}
BENCHMARK(BM_AppendToALongLog)->Unit(benchmark::kMillisecond);

// 1,000 passes over setVar, editText and an ifThen on a variable.
void BM_InterpreterRepeat(benchmark::State& state) {
    VirtualClock clock;
    FeatureSwitch switches(nullptr, nullptr, nullptr);
    MacroServices s;
    s.scheduler = &clock;
    s.switches = &switches;
    s.machine = "BENCH";
    MacroCenter center(s);
    MacroStep repeat = MacroStep::make(K::repeatSteps);
    repeat.count = 1000;
    MacroStep set = MacroStep::make(K::setVar);
    set.varName = "v";
    set.text = "a{回目}b";
    MacroStep edit = MacroStep::make(K::editText);
    edit.varName = "v";
    edit.mode = "upper";
    MacroStep branch = MacroStep::make(K::ifThen);
    branch.mode = "var";
    branch.varName = "v";
    branch.find = "A5";
    branch.then = {MacroStep::make(K::setVar)};
    branch.then[0].varName = "hit";
    repeat.then = {set, edit, branch};
    const Macro m = Macro::make("bench", {repeat});
    for (auto _ : state) {
        bool done = false;
        center.run(m, "キー", [&](auto&&...) { done = true; });
        while (!done) clock.advance(0.01);
    }
}
BENCHMARK(BM_InterpreterRepeat)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
