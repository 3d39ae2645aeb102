// A macro edit and a typed character over the real scheduler: the Qt event loop on the main thread
// and a worker thread per background queue, as the program runs. The main thread's own CPU time is
// what is measured (the thread's CPU clock from the assignment until the event loop has run what
// the edit posted and what the queues handed back), so the queues' work on their threads stays out.
// The model keeps undo, its cache and its file over the program's defaults store; the write of
// "macros.json" waits its 0.6 s and is timed as a case of its own. At 1,000 and 10,000 macros.

#include "support/ModelDesk.h"
#include "support/SampleMacros.h"
#include "app/AppModel.h"
#include "app/Core.h"
#include "app/Engines.h"
#include "macro/MacrosFile.h"
#include "macro/views/MacroPane.h"
#include "platform/qt/DesktopUserDefaults.h"
#include "platform/qt/QtScheduler.h"
#include "platform/virtual/VirtualPlatform.h"
#include "support/BenchFolder.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace varnok;
namespace fs = std::filesystem;

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The event loop for a while of wall time: what is posted runs, what the queues hand back arrives.
void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct RealDesk {
    platform::QtScheduler scheduler;
    fs::path root = bench::freshFolder("varnok-bench-real-threads");
    platform::VirtualPlatform simulated{scheduler, root};
    platform::DesktopUserDefaults defaults{root / "defaults", "app.varnok.Varnok", "app.varnok.Varnok", simulated.services.log};
    std::unique_ptr<Core> core;
    AppModel* model = nullptr;
    MacroPaneStandIns standIns;
    std::unique_ptr<MacroPane> pane;

    RealDesk(int macros, bool withPane) {
        defaults.set("syncMode", std::string("local"));
        defaults.coalesceOn(scheduler);
        simulated.platform.defaults = &defaults;
        core = std::make_unique<Core>(simulated.platform, Core::Options());
        Store& store = core->engines().store;
        saveMacros(store, bench::macroLibrary(macros, 30), store.folder() / macrosFileName);
        model = &core->remakeModel();
        model->load();
        settle(200);
        if (withPane) {
            pane = std::make_unique<MacroPane>(PaneServices{*model, core->engines().prefs, simulated.platform}, standIns.links());
            pane->resize(1100, 760);
            pane->show();
            settle(200);
        }
    }
    RealDesk(const RealDesk&) = delete;
    RealDesk& operator=(const RealDesk&) = delete;
    ~RealDesk() {
        pane.reset();
        core.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

// waitMs: how long the loop runs after each edit; under the 0.6 s of the write, the write never
// comes (a typed character), over it, every edit is followed by its write.
void MainThread(benchmark::State& state, bool withPane, int waitMs) {
    RealDesk desk(static_cast<int>(state.range(0)), withPane);
    const Uuid id = desk.model->macros.get()[desk.model->macros.get().size() / 2].id;
    int n = 0;
    for (auto _ : state) {
        const double from = threadSeconds();
        desk.model->updateMacro(id, [&](Macro& m) { m.steps[1].text = "手順の文字 " + std::to_string(++n); });
        settle(waitMs);
        state.SetIterationTime(threadSeconds() - from);
    }
    // A write still waiting goes before the desk.
    desk.model->flushWrites();
}
BENCHMARK_CAPTURE(MainThread, Edit, false, 30)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MainThread, TypedCharacterWithPage, true, 30)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MainThread, EditAndItsWrite, false, 700)->Arg(1000)->Arg(10000)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
