// Opening the main window over a large configuration: N launcher entries and N rules, with 1,000
// macros and 200 palettes beside them, loaded first as at a start. Timed from the request to the
// window shown and its posted events handled, on the page the user left open (launcher, remap).
// The clipboard page over a full history and the macro page over a first macro with many triggers
// measure their lists too.

#include "support/ModelDesk.h"
#include "LargeConfig.h"
#include "app/AppModel.h"
#include "app/Core.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/FrontApp.h"
#include "app/shell/StandIns.h"
#include "app/views/main/WindowWiring.h"
#include "base/Files.h"
#include "base/VirtualClock.h"
#include "clipboard/ClipItem.h"
#include "clipboard/ClipboardHistory.h"
#include "platform/virtual/VirtualPlatform.h"
#include "store/Store.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

using namespace varnok;

// The windows as the process wires them, the shell's stand-ins first, as AppProcess does.
struct OpenDesk : bench::ModelDesk {
    StandIns standIns;
    std::unique_ptr<FrontApp> front;
    std::unique_ptr<AppDelegate> delegate;

    // Run with the large configuration written, before the launch; and after it, before the timing.
    using Step = std::function<void(OpenDesk&)>;

    OpenDesk(int count, const std::string& feature, const Step& written = {}, const Step& launched = {})
        : ModelDesk("varnok-bench-open") {
        auto& defaults = simulated.services.defaults;
        defaults.set("onboardingShown", true);
        defaults.set("onboardingFreshApplied", true);
        defaults.set("feature", feature);
        simulated.platform.statusBar = nullptr;
        Core::Options options;
        FeatureMaker shell;
        shell.name = "shell";
        shell.make = [this](Core&) {
            FeaturePlug plug;
            plug.shell = standIns.links([] {});
            return plug;
        };
        options.features.push_back(std::move(shell));
        for (FeatureMaker& f : WindowWiring::features()) options.features.push_back(std::move(f));
        Store& store = start(std::move(options)).engines().store;
        bench::writeLargeConfig(store, store.folder(), count, 1000, 200);
        if (written) written(*this);
        front = std::make_unique<FrontApp>(simulated.desktop.workspace, clock, simulated.desktop.workspace.own().info.pid);
        delegate = std::make_unique<AppDelegate>(*core, *front);
        delegate->applicationWillFinishLaunching(false);
        delegate->applicationDidFinishLaunching();
        settle();
        if (launched) {
            launched(*this);
            settle();
        }
    }
    ~OpenDesk() {
        delegate.reset();
        front.reset();
        core.reset();
        settle();
    }
    static void settle() {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
};

// Apart, so that a profiler can count this alone (callgrind --toggle-collect='*openAndSettle*').
[[gnu::noinline]] void openAndSettle(OpenDesk& desk) {
    desk.delegate->showMainWindow();
    OpenDesk::settle();
}

void openWindow(benchmark::State& state, const std::string& feature, const OpenDesk::Step& written = {},
                const OpenDesk::Step& launched = {}, int count = -1) {
    if (count < 0) count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto desk = std::make_unique<OpenDesk>(count, feature, written, launched);
        state.ResumeTiming();
        openAndSettle(*desk);
        state.PauseTiming();
        desk.reset();
        state.ResumeTiming();
    }
}

void BM_OpenOnLauncher(benchmark::State& state) { openWindow(state, "launcher"); }
BENCHMARK(BM_OpenOnLauncher)->Arg(1000)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_OpenOnRemap(benchmark::State& state) { openWindow(state, "remap"); }
BENCHMARK(BM_OpenOnRemap)->Arg(1000)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_OpenOnSwap(benchmark::State& state) { openWindow(state, "swap"); }
BENCHMARK(BM_OpenOnSwap)->Arg(1000)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_OpenOnPalettes(benchmark::State& state) { openWindow(state, "palette"); }
BENCHMARK(BM_OpenOnPalettes)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_OpenOnMacros(benchmark::State& state) { openWindow(state, "macro"); }
BENCHMARK(BM_OpenOnMacros)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_OpenOnClipboard(benchmark::State& state) { openWindow(state, "clipboard"); }
BENCHMARK(BM_OpenOnClipboard)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);

// The history as long as the page's count choice keeps at most, with 1,000 entries and rules.
void BM_OpenOnClipboardHistory(benchmark::State& state) {
    const int clips = static_cast<int>(state.range(0));
    openWindow(
        state, "clipboard",
        [clips](OpenDesk& desk) {
            const Store& store = desk.core->engines().store;
            std::vector<ClipItem> list;
            for (int i = 0; i < clips; ++i) {
                ClipItem item;
                item.at = desk.clock.now() - i * 60;
                item.text = "コピーした文 " + std::to_string(i);
                item.digest = ClipItem::textDigest(item.text);
                list.push_back(std::move(item));
            }
            writeFileAtomically(store.localFolder() / "クリップボード" / ClipboardHistory::fileName,
                                ClipHistoryFile::encode(list));
        },
        [clips](OpenDesk& desk) {
            auto& history = *dynamic_cast<ClipboardHistory*>(desk.core->modelLinks().clipboard);
            history.settings.modify([clips](ClipboardSettings& s) { s.maxCount = clips; });
            history.update();
        },
        1000);
}
BENCHMARK(BM_OpenOnClipboardHistory)->Arg(200)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);

// The macro page on its first macro, which has N triggers, beside 1,000 macros.
void BM_OpenOnMacroTriggers(benchmark::State& state) {
    const int triggers = static_cast<int>(state.range(0));
    openWindow(
        state, "macro",
        [triggers](OpenDesk& desk) {
            const Store& store = desk.core->engines().store;
            std::vector<Macro> macros = bench::largeMacros(1000);
            macros.front().triggers.clear();
            for (int i = 0; i < triggers; ++i) {
                MacroTrigger t = MacroTrigger::make(MacroTrigger::Kind::abbr, "");
                t.abbr = ";r" + std::to_string(i);
                macros.front().triggers.push_back(std::move(t));
            }
            saveMacros(store, macros, store.folder() / macrosFileName);
        },
        {}, 1000);
}
BENCHMARK(BM_OpenOnMacroTriggers)->Arg(100)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
