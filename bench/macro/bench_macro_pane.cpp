// The macro page at size, off-screen: the page over 1,000 and 10,000 macros in 30 groups built and
// laid out, the page opened on a trash of 100 and 1,000 macros, one search keystroke's refresh at
// 1,000 and 10,000 macros (and the first keystroke after the page opened), one step edit (the model's assignment with the page's
// list and editor following it, the same assignment without a page for comparison, and the same
// over a model that keeps undo, its cache and its file), and the editor's
// refresh over an unchanged run log of 5,000 lines, and one paint of the page and of the trash with
// a macro named with 100 bytes and with 10 MB (the bound: under 50 ms at either size). Run with
// --benchmark_repetitions for medians.

#include "support/Counted.h"
#include "support/ModelDesk.h"
#include "support/SampleMacros.h"
#include "app/AppModel.h"
#include "app/Core.h"
#include "app/Engines.h"
#include "base/VirtualClock.h"
#include "macro/MacroModel.h"
#include "macro/MacroRunLog.h"
#include "macro/MacroTrash.h"
#include "macro/views/MacroEditor.h"
#include "macro/views/MacroList.h"
#include "macro/views/MacroPane.h"
#include "macro/views/MacroTrashView.h"
#include "macro/MacrosFile.h"
#include "platform/qt/DesktopUserDefaults.h"
#include "platform/virtual/VirtualPlatform.h"

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

using namespace varnok;
namespace fs = std::filesystem;

struct Desk : bench::ModelDesk {
    platform::DesktopUserDefaults defaults{root / "defaults", "app.varnok.Varnok", "app.varnok.Varnok", simulated.services.log};
    AppModel* model = nullptr;
    MacroPaneStandIns standIns;

    // loaded: the model reads a macros file and keeps its undo, its cache and its writes, over the
    // program's own defaults store; else the sample mode, in which nothing is written.
    explicit Desk(int macros = 1000, bool loaded = false) : ModelDesk("varnok-bench-macro-pane") {
        simulated.services.defaults.set("syncMode", std::string("local"));
        if (!loaded) {
            model = &start().remakeModel();
            MacroSamples::Library sample;
            sample.macros = bench::macroLibrary(macros, 30);
            model->loadSample({}, sample);
            return;
        }
        defaults.set("syncMode", std::string("local"));
        defaults.coalesceOn(clock);
        simulated.platform.defaults = &defaults;
        Store& store = start().engines().store;
        saveMacros(store, bench::macroLibrary(macros, 30), store.folder() / macrosFileName);
        model = &core->remakeModel();
        model->load();
        clock.runPending();
    }
    PaneServices services() { return PaneServices{*model, core->engines().prefs, simulated.platform}; }
    std::unique_ptr<MacroPane> pane() { return pane(standIns.links()); }
    std::unique_ptr<MacroPane> pane(MacroPaneLinks links) {
        auto p = std::make_unique<MacroPane>(services(), std::move(links));
        p->resize(1100, 760);
        p->show();
        QApplication::processEvents();
        return p;
    }
};

void PaneOverAThousandMacros(benchmark::State& state) {
    Desk desk(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::unique_ptr<MacroPane> pane;
        bench::countedPart([&] { pane = desk.pane(); });
        benchmark::DoNotOptimize(pane.get());
        state.PauseTiming();
        pane.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(PaneOverAThousandMacros)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The page opened while it shows the trash, over ten macros: the trash's rows are most of it.
void PaneOnItsTrash(benchmark::State& state) {
    Desk desk(10);
    const int count = static_cast<int>(state.range(0));
    std::vector<TrashedMacro> trash;
    const TimePoint now = desk.clock.now();
    for (int i = 0; i < count; ++i) {
        TrashedMacro e;
        e.macro = bench::macroLibrary(1, 1).front();
        e.macro.name = "消したマクロ " + std::to_string(i);
        e.deletedAt = std::floor(now - 60.0 * i);
        e.machine = "Studio";
        if (i % 3 == 0) {
            RemapRule r = RemapRule::make(true, std::uint32_t(i), 0, RemapTrigger::press);
            r.target = RemapTarget::make(RemapTargetKind::macro);
            r.target.macro = e.macro.id;
            e.rules.push_back(r);
        }
        trash.push_back(std::move(e));
    }
    desk.model->macroTrash.set(std::move(trash));
    desk.model->showMacroTrash.set(true);
    // The trash page itself, as the program's macro feature links it.
    MacroPaneLinks links = desk.standIns.links();
    links.showTrash = &desk.model->showMacroTrash;
    links.trashCount = [&desk] { return desk.model->macroTrash->size(); };
    links.trashView = [services = desk.services()](QWidget* parent) -> QWidget* { return new MacroTrashView(services, parent); };
    for (auto _ : state) {
        std::unique_ptr<MacroPane> pane;
        bench::countedPart([&] { pane = desk.pane(links); });
        benchmark::DoNotOptimize(pane.get());
        state.PauseTiming();
        pane.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(PaneOnItsTrash)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void SearchKeystroke(benchmark::State& state) {
    Desk desk(static_cast<int>(state.range(0)));
    auto pane = desk.pane();
    bool longer = false;
    for (auto _ : state) {
        // One letter more or less, as typing and deleting do.
        pane->list()->setQuery(longer ? "マクロ 12" : "マクロ 1");
        QApplication::processEvents();
        longer = !longer;
    }
}
BENCHMARK(SearchKeystroke)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The first letter typed after the page opened: nothing searched before it.
void FirstSearchKeystroke(benchmark::State& state) {
    Desk desk(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto pane = desk.pane();
        state.ResumeTiming();
        pane->list()->setQuery("1");
        QApplication::processEvents();
        state.PauseTiming();
        pane.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(FirstSearchKeystroke)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void StepEdit(benchmark::State& state, bool withPane, bool loaded) {
    Desk desk(static_cast<int>(state.range(0)), loaded);
    std::unique_ptr<MacroPane> pane;
    if (withPane) pane = desk.pane();
    const Uuid id = desk.model->macros.get().front().id;
    int n = 0;
    for (auto _ : state) {
        bench::countedPart([&] {
            desk.model->updateMacro(id, [&](Macro& m) { m.steps[1].text = "手順の文字 " + std::to_string(++n); });
            if (withPane) QApplication::processEvents();
            desk.clock.runPending();
        });
    }
}
BENCHMARK_CAPTURE(StepEdit, PageFollowing, true, false)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StepEdit, ModelAlone, false, false)->Arg(1000)->Unit(benchmark::kMillisecond);
// The same keystroke over a model that keeps undo, its cache and its file: everything a
// keystroke costs the main thread, at two sizes for the growth.
BENCHMARK_CAPTURE(StepEdit, PageOverTheWholeModel, true, true)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void StoppedRowOverAnUnchangedLog(benchmark::State& state) {
    Desk desk(10);
    const Macro m = desk.model->macros.get().front();
    const fs::path file = desk.model->runLog().file();
    fs::create_directories(file.parent_path());
    {
        std::ofstream out(file);
        for (int i = 0; i < 5000; ++i) {
            MacroRunEntry e;
            e.at = "2026-12-07T10:00:00+09:00";
            e.macro = i % 2 ? m.name : "ほか";
            e.id = i % 2 ? m.id.string() : Uuid::random().string();
            e.trigger = "キー";
            e.result = i == 4999 ? "failed" : "ok";
            e.message = "ここで止まりました";
            out << e.line() << "\n";
        }
    }
    auto pane = desk.pane();
    MacroEditor* editor = pane->editor();
    editor->refresh();
    for (auto _ : state) {
        editor->refresh();
        benchmark::DoNotOptimize(editor->logReads());
    }
    state.counters["logReads"] = editor->logReads();
}
BENCHMARK(StoppedRowOverAnUnchangedLog)->Unit(benchmark::kMicrosecond);

// The page showing the macro in its list, its editor and its run history, and the trash showing
// another of the same name, painted once.
void PaintAHugeName(benchmark::State& state) {
    Desk desk(10);
    std::string name;
    while (name.size() < static_cast<std::size_t>(state.range(0))) name += "とても長い名前 ";
    Macro shown = desk.model->macros.get()[0], gone = desk.model->macros.get()[1];
    shown.name = gone.name = name;
    desk.model->macros.set({shown, gone});
    desk.model->deleteMacro(gone.id);
    desk.model->macroSelection.set(shown.id);
    const fs::path file = desk.model->runLog().file();
    fs::create_directories(file.parent_path());
    {
        MacroRunEntry e;
        e.at = "2026-12-07T10:00:00+09:00";
        e.macro = name;
        e.id = shown.id.string();
        e.trigger = "キー";
        e.result = "failed";
        e.message = "「" + name + "」を最後まで動かせませんでした";
        std::ofstream(file) << e.line() << "\n";
    }
    auto pane = desk.pane();
    MacroTrashView trash(PaneServices{*desk.model, desk.core->engines().prefs, desk.simulated.platform});
    trash.resize(700, 500);
    trash.show();
    QApplication::processEvents();
    for (auto _ : state) {
        QPixmap page = pane->grab();
        QPixmap bin = trash.grab();
        benchmark::DoNotOptimize(page.cacheKey() + bin.cacheKey());
    }
}
BENCHMARK(PaintAHugeName)->Arg(100)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

} // namespace
